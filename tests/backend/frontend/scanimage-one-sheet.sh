#!/usr/bin/env bash
# One sheet a page: a single scan (scanimage without --batch) takes one
# sheet from a full feeder, --batch-count=N feeds N, python3-sane's scan()
# repeated gives one page per sheet, and a second start while a page is
# unread is refused without losing the page (python-one-sheet.py). A page
# that fails on an I/O error in its middle stops the job at that sheet.
# The sheets fed are counted in the virtual scanner's transcript.
#   scanimage-one-sheet.sh <ns-run> <backend-dir> <vscan-dir> <driver-library> <image-library>
set -euo pipefail
source "$(dirname "$0")/frontend-env.sh"
frontend_setup "$@"
require_driver_export KWStartScan

page=(--mode Gray --resolution 100 -x 50 -y 50)
check=(--mode gray --size 50x50@100)

sheets_fed() {
  grep -cE "\[sheet [0-9]+ fed" "$WORK/transcript" || true
}
expect_fed() { # expect_fed <name> <count>
  local fed
  fed=$(sheets_fed)
  [[ $fed == "$2" ]] || fail "$1: $fed sheets fed, expected $2"
  grep -qF "[job ends]" "$WORK/transcript" || fail "$1: the job was not ended"
}

# scanimage -o: one page, one sheet, whatever the pace.
single_scan() { # single_scan <name> <profile> <source> <side>
  write_profile "$(printf 'transcript = %s\n%s' "$WORK/transcript" "$2")"
  rm -rf "$WORK/pages" "$WORK/transcript"
  mkdir "$WORK/pages"
  set +e
  (cd "$WORK" && run_frontend timeout 120 scanimage -d mardosk_qtxseries:libusb:001:005 --source "$3" "${page[@]}" \
     --format=pnm -o "$WORK/pages/page1.pnm") >"$WORK/stdout" 2>"$WORK/stderr"
  local rc=$?
  set -e
  [[ $rc != 77 ]] || { echo "no mount namespace here"; exit 77; }
  [[ $rc == 0 ]] || fail "$1: scanimage exit code $rc"
  check_pages "${check[@]}" --sides "pattern:1$4" || fail "$1"
  expect_fed "$1" 1
  echo "ok: $1"
}
single_scan "single scan, front" $'[scanner]\nsheets = 10\n' "ADF Front" F
single_scan "single scan, rear, paced" $'rate = 150000\n[scanner]\nsheets = 10\n' "ADF Rear" R

scan_batch $'[scanner]\nsheets = 10\n' --source "ADF Front" "${page[@]}" --batch-count=3
[[ $SCAN_RC == 0 ]] || fail "batch of three: scanimage exit code $SCAN_RC"
check_pages "${check[@]}" --sides pattern:1F,pattern:2F,pattern:3F || fail "batch of three"
expect_fed "batch of three" 3
echo "ok: batch of three"

# An unexpected end in the middle of sheet 2's page: the batch ends there
# with an I/O error, and the sheets behind it stay in the feeder.
for end in end-of-file blank-page; do
  scan_case "$end in the page" "$(printf '[scanner]\nsheets = 20\n[sheet 2]\nevent = front 1 %s\n' "$end")" 9 \
    "sane_read: Error during device I/O" --source "ADF Front" "${page[@]}" -- "${check[@]}" --sides pattern:1F
  expect_fed "$end in the page" 2
done

/usr/bin/python3 -c 'import sane, PIL.Image' 2>/dev/null || { echo "python3-sane or PIL is missing"; exit 77; }
write_profile "$(printf 'transcript = %s\n[scanner]\nsheets = 4\n' "$WORK/transcript")"
rm -rf "$WORK/pages" "$WORK/transcript"
mkdir "$WORK/pages"
set +e
(cd "$WORK" && run_python "$(dirname "$(realpath "$0")")/python-one-sheet.py" "$WORK/pages") 2>"$WORK/stderr"
rc=$?
set -e
[[ $rc == 0 ]] || fail "python-one-sheet.py: $rc"
check_pages "${check[@]}" --sides pattern:1F,pattern:2F,pattern:3F,pattern:4F || fail "python3-sane scans"
expect_fed "python3-sane scans" 4
echo "ok: python3-sane scans"
echo "each page takes one sheet"
