#!/usr/bin/env bash
# Whole stack through python3-sane (Debian's /usr/bin/python3): listing,
# options, a grey page checked against the virtual scanner's picture, a
# page cancelled part-way and the next scan on the same handle, and the
# duplex feeder through the module's multi-scan iterator (python-scan.py).
#   python-scan.sh <ns-run> <backend-dir> <vscan-dir> <driver-library> <image-library>
set -euo pipefail
source "$(dirname "$0")/frontend-env.sh"
frontend_setup "$@"
require_driver_export KWStartScan
/usr/bin/python3 -c 'import sane, PIL.Image' 2>/dev/null || { echo "python3-sane or PIL is missing"; exit 77; }

write_profile $'[scanner]\nsheets = 5\nduplex-arrangement = 4\n'
set +e
(cd "$WORK" && run_python "$(dirname "$(realpath "$0")")/python-scan.py") 2>"$WORK/stderr"
rc=$?
set -e
[[ $rc != 77 ]] || { echo "no mount namespace here"; exit 77; }
[[ $rc == 0 ]] || fail "python-scan.py: $rc"
