#!/usr/bin/env bash
# A preview through the stock scanimage, run again and again: each run
# returns with the first sheet's page, the scanner feeds no second sheet
# for it (one RESERVE UNIT 0 in the transcript) and the job ends cleanly.
#   scanimage-preview.sh <ns-run> <backend-dir> <vscan-dir> <driver-library> <image-library>
set -euo pipefail
source "$(dirname "$0")/frontend-env.sh"
frontend_setup "$@"
require_driver_export KWStartScan

# Twenty runs to catch a rare hang; a sanitizer build, several times
# slower a run, checks the same path for memory faults in a few.
runs=20
[[ -z $SANITIZER_RUNTIME ]] || runs=4
for run in $(seq "$runs"); do
  write_profile "$(printf 'transcript = %s\n[scanner]\nsheets = 3\n' "$WORK/transcript")"
  rm -rf "$WORK/pages" "$WORK/transcript"
  mkdir "$WORK/pages"
  set +e
  (cd "$WORK" && run_frontend timeout 60 scanimage -d mardosk_qtxseries:libusb:001:005 --source "ADF Front" \
     --preview=yes --mode Gray --resolution 100 -x 50 -y 50 --format=pnm) >"$WORK/pages/page1.pnm" 2>"$WORK/stderr"
  rc=$?
  set -e
  [[ $rc != 77 ]] || { echo "no mount namespace here"; exit 77; }
  [[ $rc == 0 ]] || fail "run $run: scanimage exit code $rc"
  check_pages --mode gray --size 50x50@100 --sides pattern:1F >/dev/null || fail "run $run: the page"
  # RESERVE UNIT (0xE6) with unit byte 0 feeds a sheet.
  feeds=$(awk '$3 == "E6" && $14 == "00"' "$WORK/transcript" | wc -l)
  [[ $feeds == 1 ]] || fail "run $run: $feeds sheets fed"
  grep -qF "[job ends]" "$WORK/transcript" || fail "run $run: the job was not ended"
  ! grep -F " ERROR " "$WORK/transcript" || fail "run $run: the scanner saw the errors above"
done
echo "$runs previews, each one page from one sheet"
