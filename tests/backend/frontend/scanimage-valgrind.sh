#!/usr/bin/env bash
# scanimage under valgrind's memcheck with the whole stack behind it: two
# small colour duplex sheets through --batch. Any memory error, and any
# block definitely lost, fails the run; valgrind.supp names the one block
# the test stand-in keeps on purpose.
#   scanimage-valgrind.sh <ns-run> <backend-dir> <vscan-dir> <driver-library> <image-library>
set -euo pipefail
source "$(dirname "$0")/frontend-env.sh"
frontend_setup "$@"
require_driver_export KWStartScan
command -v valgrind >/dev/null || { echo "valgrind is not installed"; exit 77; }

printf '[scanner]\nsheets = 2\nduplex-arrangement = 4\n' > "$QTX_VSCAN_PROFILE"
set +e
# --keep-debuginfo: libsane unloads the backend before the leak check, and
# its frames must still have names.
(cd "$WORK" && run_frontend valgrind --error-exitcode=99 --leak-check=full \
   --errors-for-leak-kinds=definite --keep-debuginfo=yes --num-callers=40 --track-origins=yes \
   --suppressions="$(realpath "$(dirname "$0")")/valgrind.supp" \
   scanimage -d mardosk_qtxseries:libusb:001:005 --source "ADF Duplex" --mode Color \
   --resolution 100 -x 50 -y 50 --format=pnm --batch="$WORK/page%d.pnm") >"$WORK/stdout" 2>"$WORK/stderr"
rc=$?
set -e
[[ $rc != 77 ]] || { echo "no mount namespace here"; exit 77; }
[[ $rc != 99 ]] || fail "memcheck found errors"
[[ $rc == 0 ]] || fail "scanimage under valgrind: $rc"
grep -q "Batch terminated, 4 pages scanned" "$WORK/stderr" || fail "pages: $(grep -v '^==' "$WORK/stderr")"
grep -q "ERROR SUMMARY: 0 errors" "$WORK/stderr" || fail "memcheck summary"
for n in 1 2 3 4; do
  # 50 mm at 100 dpi, colour.
  head -c 2 "$WORK/page$n.pnm" | grep -q P6 || fail "page $n is not a colour picture"
done
grep -E "ERROR SUMMARY|definitely lost|suppressed:" "$WORK/stderr"
echo "scanimage is clean under memcheck"
