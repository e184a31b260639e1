#!/usr/bin/env bash
# Whole stack through the stock scanimage: backend, driver, image library
# and the virtual scanner. Three duplex sheets give six pages, front and
# rear in turn, each of the requested size with the sheet's picture; an
# empty feeder ends the batch as out of documents.
#   scanimage-batch.sh <ns-run> <backend-dir> <vscan-dir> <driver-library> <image-library>
set -euo pipefail
source "$(dirname "$0")/frontend-env.sh"
frontend_setup "$@"
require_driver_export KWStartScan

printf '[scanner]\nsheets = 3\nduplex-arrangement = 4\n' > "$QTX_VSCAN_PROFILE"
set +e
(cd "$WORK" && run_frontend timeout 120 scanimage -d mardosk_qtxseries:libusb:001:005 \
   --source "ADF Duplex" --mode Gray --resolution 100 -x 100 -y 100 \
   --format=pnm --batch="$WORK/page%d.pnm") >"$WORK/stdout" 2>"$WORK/stderr"
rc=$?
set -e
[[ $rc != 77 ]] || { echo "no mount namespace here"; exit 77; }
[[ $rc == 0 ]] || fail "scanimage --batch: $rc"
grep -q "Batch terminated, 6 pages scanned" "$WORK/stderr" || fail "pages: $(cat "$WORK/stderr")"

# 100 mm at 100 dpi: 393 or 394 samples each way, 8-bit grey.
/usr/bin/python3 - "$WORK" <<'PY' || fail "page contents"
import sys
work = sys.argv[1]
for n in range(1, 7):
    data = open(f"{work}/page{n}.pnm", "rb").read()
    fields, rest = [], data
    while len(fields) < 4:
        line, rest = rest.split(b"\n", 1)
        if not line.startswith(b"#"):
            fields += line.split()
    magic, width, height, maxval = fields[0], int(fields[1]), int(fields[2]), int(fields[3])
    assert magic == b"P5" and maxval == 255, (n, fields)
    assert 390 <= width <= 396 and 390 <= height <= 396, (n, width, height)
    assert len(rest) == width * height, (n, len(rest))
    # The picture's corner mark is black, the paper around it white.
    assert rest[0] < 64, (n, rest[0])
    assert max(rest[:width]) > 192, n
print("six pages of the requested size")
PY

# Nothing in the feeder: out of documents, no page.
printf '[scanner]\nsheets = 0\n' > "$QTX_VSCAN_PROFILE"
set +e
run_frontend timeout 60 scanimage -d mardosk_qtxseries:libusb:001:005 --source "ADF Front" \
  --format=pnm >/dev/null 2>"$WORK/stderr"
rc=$?
set -e
[[ $rc == 7 ]] || fail "empty feeder: $rc"
grep -qi "out of documents" "$WORK/stderr" || fail "empty feeder: $(cat "$WORK/stderr")"
echo "scanimage scans duplex sheets through the whole stack"
