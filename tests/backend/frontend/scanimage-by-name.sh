#!/usr/bin/env bash
# scanimage -d NAME opens the device without listing first (libsane's
# loader calls sane_open directly): the backend walks the bus itself. A
# name the bus does not have is refused.
#   scanimage-by-name.sh <ns-run> <backend-dir> <vscan-dir> <driver-library> <image-library>
set -euo pipefail
source "$(dirname "$0")/frontend-env.sh"
frontend_setup "$@"
require_driver_export KWGetDeviceAbility

set +e
out=$(run_frontend scanimage -d mardosk_qtxseries:libusb:001:005 -A 2>&1)
rc=$?
set -e
[[ $rc != 77 ]] || { echo "no mount namespace here"; exit 77; }
[[ $rc == 0 ]] || fail "scanimage -d ... -A: $rc"
grep -qF 'All options specific to device `mardosk_qtxseries:libusb:001:005' <<<"$out" || fail "options: $out"

set +e
run_frontend scanimage -d mardosk_qtxseries:libusb:009:009 -A >/dev/null 2>"$WORK/stderr"
rc=$?
set -e
[[ $rc != 0 ]] || fail "an unknown name was opened"
grep -qi "invalid argument" "$WORK/stderr" || fail "unknown name: $(cat "$WORK/stderr")"
echo "scanimage opens the virtual scanner by name without a device list"
