#!/usr/bin/env bash
# Single pages through the stock scanimage and the whole stack, each
# checked against the picture the virtual scanner drew: grey pattern
# levels, colours through the backend's default tone curve, line-art as 1-bit
# black and white, pages sent in end-of-file parts, 75 dpi scanned at the
# device's 100 dpi minimum and reduced, and 600 dpi (with
# QTX_FRONTEND_PAGES=grey the grey page alone).
#   scanimage-pages.sh <ns-run> <backend-dir> <vscan-dir> <driver-library> <image-library> <print-tone-tables>
set -euo pipefail
source "$(dirname "$0")/frontend-env.sh"
frontend_setup "${@:1:5}"
require_driver_export KWStartScan

"$6" > "$WORK/tone"
/usr/bin/python3 "$(dirname "$0")/pagecheck.py" picture "$WORK/picture.pnm"
one_sheet=$'[scanner]\nsheets = 1\n'
# Sheet 2 carries colour patches of mid-tones.
patch_sheet=$'[scanner]\nsheets = 2\n[sheet 2]\nfront = '"$WORK/picture.pnm"$'\n'
feeder=(--source "ADF Front")
ends="Document feeder out of documents"

scan_case "grey page" "$one_sheet" 0 "$ends" "${feeder[@]}" --mode Gray --resolution 100 -x 70 -y 60 -- \
  --mode gray --size 70x60@100 --sides pattern:1F
# A build that another build's run already covers needs only the one page.
if [[ ${QTX_FRONTEND_PAGES:-all} == grey ]]; then
  echo "scanimage's grey page matches the virtual scanner's picture"
  exit 0
fi
scan_case "colour pages" "$patch_sheet" 0 "$ends" "${feeder[@]}" --mode Color --resolution 100 -x 50 -y 50 -- \
  --mode color --size 50x50@100 --sides pattern:1F,patches --tone "$WORK/tone"
scan_case "line-art page" "$one_sheet" 0 "$ends" "${feeder[@]}" --mode LineArt --resolution 100 -x 70 -y 60 -- \
  --mode lineart --size 70x60@100 --sides pattern:1F
# The scanner sends the page in three parts, each its own stream, across
# the bands: the parts follow each other on the page.
parts_sheet=$'[scanner]\nsheets = 1\n[sheet 1]\nfront.eof = 60 120\n'
scan_case "grey page in parts" "$parts_sheet" 0 "$ends" "${feeder[@]}" --mode Gray --resolution 100 -x 50 -y 50 -- \
  --mode gray --size 50x50@100 --sides pattern:1F
scan_case "colour page in parts" "$parts_sheet" 0 "$ends" "${feeder[@]}" --mode Color --resolution 100 -x 50 -y 50 -- \
  --mode color --size 50x50@100 --sides pattern:1F --tone "$WORK/tone"
# A whole A4 page: its stream spans several transfers.
scan_case "A4 colour page" "$one_sheet" 0 "$ends" "${feeder[@]}" --mode Color --resolution 300 -x 210 -y 297 -- \
  --mode color --size 210x297@300 --sides pattern:1F --tone "$WORK/tone"
# Pages of a few pixels, where the compressed stream is larger than the
# page itself.
for mode in Color Gray LineArt; do
  scan_case "tiny $mode page" "$one_sheet" 0 "$ends" "${feeder[@]}" --mode "$mode" --resolution 100 -x 3 -y 3 -- \
    --mode "${mode,,}" --size 3x3@100 --sides any
done
# The device scans at its minimum and the backend reduces the page.
scan_case "75 dpi page" "$one_sheet" 0 "$ends" "${feeder[@]}" --mode Gray --resolution 75 -x 50 -y 50 -- \
  --mode gray --size 50x50@75 --sides pattern --windows "$WORK/transcript" --window-dpi 100
# Its reduced geometry is announced at the start of the page; TIFF and PNG
# output (PNG needs the height before the first line) hold the same page.
cp "$WORK/pages/page1.pnm" "$WORK/reduced.pnm"
for format in tiff png; do
  (cd "$WORK" && run_frontend timeout 120 scanimage -d mardosk_qtxseries:libusb:001:005 "${feeder[@]}" --mode Gray \
     --resolution 75 -x 50 -y 50 --format=$format >"$WORK/reduced.$format" 2>"$WORK/stderr") ||
    fail "75 dpi page as $format: exit $?"
  /usr/bin/python3 -c '
import sys
from PIL import Image
pnm, other = (Image.open(name) for name in sys.argv[1:])
sys.exit(0 if other.size == pnm.size and other.convert("L").tobytes() == pnm.tobytes() else 1)' \
    "$WORK/reduced.pnm" "$WORK/reduced.$format" || fail "75 dpi page as $format differs from the PNM page"
  echo "ok: 75 dpi page as $format"
done
scan_case "600 dpi page" "$one_sheet" 0 "$ends" "${feeder[@]}" --mode Gray --resolution 600 -x 20 -y 15 -- \
  --mode gray --size 20x15@600 --sides pattern:1F --windows "$WORK/transcript" --window-dpi 600
scan_case "600 dpi colour page" "$one_sheet" 0 "$ends" "${feeder[@]}" --mode Color --resolution 600 -x 20 -y 15 -- \
  --mode color --size 20x15@600 --sides pattern:1F --tone "$WORK/tone"
echo "scanimage pages match the virtual scanner's pictures"
