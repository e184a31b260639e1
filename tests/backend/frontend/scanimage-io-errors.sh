#!/usr/bin/env bash
# I/O errors in a page at debug level 1: a stalled transfer, a sense the
# driver has no name for and a blank end each fail the scan with an I/O
# error and leave one level-1 line saying what failed (the driver's status
# and what it means; the sense code is in the driver's log).
#   scanimage-io-errors.sh <ns-run> <backend-dir> <vscan-dir> <driver-library> <image-library>
set -euo pipefail
source "$(dirname "$0")/frontend-env.sh"
frontend_setup "$@"
require_driver_export KWStartScan

io_error_case() { # io_error_case <name> <sheet event> <words of the line>
  write_profile "$(printf '[scanner]\nsheets = 2\n[sheet 1]\nevent = %s\n' "$2")"
  set +e
  (cd "$WORK" && run_frontend env SANE_DEBUG_MARDOSK_QTXSERIES=1 timeout 120 scanimage \
     -d mardosk_qtxseries:libusb:001:005 --source "ADF Front" --mode Gray --resolution 100 -x 50 -y 50 \
     --format=pnm >/dev/null 2>"$WORK/stderr")
  local rc=$?
  set -e
  [[ $rc != 77 ]] || { echo "no mount namespace here"; exit 77; }
  grep -qF "scanimage: sane_read: Error during device I/O" "$WORK/stderr" || fail "$1: exit $rc, no I/O error"
  local lines
  lines=$(grep -cF "[mardosk_qtxseries] I/O error: driver status " "$WORK/stderr" || true)
  [[ $lines == 1 ]] || fail "$1: $lines level-1 lines on the I/O error"
  grep -F "[mardosk_qtxseries] I/O error: driver status " "$WORK/stderr" | grep -qF -- "$3" || fail "$1: no '$3'"
  echo "ok: $1: $(grep -F "I/O error: driver status " "$WORK/stderr")"
}
io_error_case "stalled page data" "front 1 stall" "-2023, no answer in time"
io_error_case "sense during the page" "front 1 sense 4 0x4400" "driver status -"
io_error_case "blank end of the page" "front 1 blank-page" "driver status -"
echo "each I/O error of a page has its level-1 line"
