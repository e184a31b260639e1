#!/usr/bin/env bash
# scanimage -L through libsane's loader lists the virtual scanner with the
# vendor of usb.ids and the model token and type of DeviceList.conf, named
# by its place on the bus; devices the list does not name stay unlisted.
#   scanimage-list.sh <ns-run> <backend-dir> <vscan-dir>
set -euo pipefail
source "$(dirname "$0")/frontend-env.sh"
frontend_setup "$@"

cat > "$WORK/usr-local/etc/sane.d/DeviceList.conf" <<'LIST'
# test list
qtx-lld-a 0x3F1D 0x0A01 Sheetfed scanner
LIST
printf '3f1c  Neighbour\n3f1d  Test Vendor\n\t0a01  A device\n' > "$WORK/usr-share/usb.ids"
cat > "$WORK/profile" <<'PROFILE'
[scanner]
bus = 001
device = 005
serial = SN0001
[scanner]
bus = 001
device = 006
product = 0x0B0B
serial = SN0002
PROFILE
export QTX_VSCAN_PROFILE=$WORK/profile

set +e
out=$(run_frontend scanimage -L 2>"$WORK/stderr")
rc=$?
set -e
[[ $rc != 77 ]] || { echo "no mount namespace here"; exit 77; }
[[ $rc == 0 ]] || { cat "$WORK/stderr"; echo "scanimage -L failed: $rc"; exit 1; }
echo "$out"
expected="device \`mardosk_qtxseries:libusb:001:005' is a Test Vendor qtx-lld-a Sheetfed scanner"
grep -qxF "$expected" <<<"$out" || { echo "missing: $expected"; cat "$WORK/stderr"; exit 1; }
# The second device's ids are not in the list.
[[ $(grep -c '^device ' <<<"$out") == 1 ]] || { echo "unexpected devices"; exit 1; }

# Without usb.ids the vendor is "Unknown"; without a list nothing is found.
rm "$WORK/usr-share/usb.ids"
out=$(run_frontend scanimage -L 2>"$WORK/stderr")
grep -qxF "device \`mardosk_qtxseries:libusb:001:005' is a Unknown qtx-lld-a Sheetfed scanner" <<<"$out" ||
  { echo "$out"; cat "$WORK/stderr"; exit 1; }
rm "$WORK/usr-local/etc/sane.d/DeviceList.conf"
out=$(run_frontend scanimage -L 2>"$WORK/stderr")
! grep -q '^device ' <<<"$out" || { echo "$out"; exit 1; }
echo "scanimage -L lists the virtual scanner"
