#!/usr/bin/env bash
# Whole stack through the stock scanimage: backend, driver, image library
# and the virtual scanner. Three duplex sheets give six pages, front and
# rear in turn, each of the requested size with the sheet's picture, in
# every duplex arrangement; an empty feeder ends the batch as out of
# documents.
#   scanimage-batch.sh <ns-run> <backend-dir> <vscan-dir> <driver-library> <image-library>
set -euo pipefail
source "$(dirname "$0")/frontend-env.sh"
frontend_setup "$@"
require_driver_export KWStartScan
ends="Document feeder out of documents"

scan_case "three duplex sheets" $'[scanner]\nsheets = 3\nduplex-arrangement = 4\n' 0 "$ends" \
  --source "ADF Duplex" --mode Gray --resolution 100 -x 100 -y 100 -- \
  --mode gray --size 100x100@100 --sides pattern:1F,pattern:1R,pattern:2F,pattern:2R,pattern:3F,pattern:3R
grep -q "Batch terminated, 6 pages scanned" "$WORK/stderr" || fail "pages: $(cat "$WORK/stderr")"

# Every way the scanner can send the two sides of a sheet: the arrangements
# in QTX_FRONTEND_ARRANGEMENTS. A driver build that takes some reported
# values as arrangement 0 (QTX_FRONTEND_AS_ARRANGEMENT_0) names them in its
# log and still gets whole pages, since the scanner sends 0 and 7 (and any
# value it has no arrangement for) with the same reads. (The pattern's
# colours are 0 and 255, which the default colour tone curve keeps.)
driver_log_on
for arrangement in ${QTX_FRONTEND_ARRANGEMENTS:-0 1 2 3 5 6 7}; do
  for mode in Gray Color; do
    rm -f "$DRVLOG_DIR/KWDrv.txt"
    scan_case "duplex arrangement $arrangement, $mode" \
      $'[scanner]\nsheets = 2\nduplex-arrangement = '"$arrangement"$'\n' 0 "$ends" --source "ADF Duplex" \
      --mode "$mode" --resolution 100 -x 50 -y 50 -- \
      --mode "${mode,,}" --size 50x50@100 --sides pattern:1F,pattern:1R,pattern:2F,pattern:2R
    [[ -s $DRVLOG_DIR/KWDrv.txt ]] || fail "arrangement $arrangement: no driver log"
    as_0=no
    grep -qF "Duplex mode $arrangement is scanned as mode 0" "$DRVLOG_DIR/KWDrv.txt" && as_0=yes
    expected=no
    [[ " ${QTX_FRONTEND_AS_ARRANGEMENT_0:-} " != *" $arrangement "* ]] || expected=yes
    [[ $as_0 == "$expected" ]] || fail "arrangement $arrangement scanned as 0: $as_0, expected $expected"
  done
done

# Nothing in the feeder: out of documents, no page.
write_profile $'[scanner]\nsheets = 0\n'
set +e
run_frontend timeout 60 scanimage -d mardosk_qtxseries:libusb:001:005 --source "ADF Front" \
  --format=pnm >/dev/null 2>"$WORK/stderr"
rc=$?
set -e
[[ $rc == 7 ]] || fail "empty feeder: $rc"
grep -qi "out of documents" "$WORK/stderr" || fail "empty feeder: $(cat "$WORK/stderr")"
echo "scanimage scans duplex sheets through the whole stack"
