#!/usr/bin/env bash
# A scanner that is there but cannot be opened: the user is told why (no
# permission, another program holds it, it does not answer), and only a
# name that matches no scanner is an invalid argument.
#   scanimage-open-failures.sh <ns-run> <backend-dir> <vscan-dir> <driver-library> <image-library>
set -euo pipefail
source "$(dirname "$0")/frontend-env.sh"
frontend_setup "$@"
require_driver_export KWInitializeDevice

open_case() { # open_case <name> <profile> <device> <message>
  printf '%s' "$2" > "$QTX_VSCAN_PROFILE"
  set +e
  run_frontend timeout 60 scanimage -d "$3" --format=pnm >/dev/null 2>"$WORK/stderr"
  local rc=$?
  set -e
  [[ $rc != 77 ]] || { echo "no mount namespace here"; exit 77; }
  [[ $rc == 1 ]] || fail "$1: scanimage exit code $rc, expected 1"
  grep -qF "open of device $3 failed: $4" "$WORK/stderr" || fail "$1: no '$4'"
  echo "ok: $1"
}

device=mardosk_qtxseries:libusb:001:005
open_case "interface held by another program" $'[scanner]\nfail = claim-interface:EBUSY\n' "$device" "Device busy"
open_case "no permission" $'[scanner]\nfail = open:EACCES\n' "$device" "Access to resource has been denied"
open_case "claim refused for permission" $'[scanner]\nfail = claim-interface:EPERM\n' "$device" \
  "Access to resource has been denied"
open_case "INQUIRY never answered" $'[scanner]\n[fault]\ncommand = INQUIRY\nnth = 0\nstall = yes\n' "$device" \
  "Error during device I/O"
open_case "no such scanner" $'[scanner]\n' mardosk_qtxseries:libusb:001:099 "Invalid argument"

# A driver build the device list names but the library folders lack (or
# hold broken): the device is still listed, the open fails, and level 1
# names the library, every folder tried (first the one the installation
# uses) and the loader's error for the administrator.
missing_build_case() { # missing_build_case <name> <token> <loader error>
  local list=$WORK/usr-local/etc/sane.d/DeviceList.conf
  cp "$list" "$WORK/DeviceList.saved"
  echo "$2 0x3F1D $FRONTEND_PRODUCT Sheetfed scanner" > "$list"
  printf '[scanner]\n' > "$QTX_VSCAN_PROFILE"
  set +e
  run_frontend env SANE_DEBUG_MARDOSK_QTXSERIES=1 timeout 60 scanimage -d "$device" --format=pnm \
    >/dev/null 2>"$WORK/stderr"
  local rc=$?
  set -e
  cp "$WORK/DeviceList.saved" "$list"
  [[ $rc == 1 ]] || fail "$1: scanimage exit code $rc, expected 1"
  grep -qF "open of device $device failed: Error during device I/O" "$WORK/stderr" || fail "$1: no I/O error"
  local line="cannot load the library $2.so (looked in /usr/local/lib/sane/, /usr/lib/sane/): "
  grep -qF "$line" "$WORK/stderr" || fail "$1: no level-1 line naming $2.so and both folders"
  grep -F "$line" "$WORK/stderr" | grep -qF "$3" || fail "$1: no '$3'"
  echo "ok: $1"
}
missing_build_case "driver build missing" Gorm-qtx-missing "cannot open shared object file"
# A file that is there but no library: its error, not "not found" from the
# other folder, is the one named.
printf 'not a library\n' > "$WORK/usr-local/lib/sane/Gorm-qtx-broken.so"
missing_build_case "driver build broken" Gorm-qtx-broken "Gorm-qtx-broken.so: "
grep -F "cannot load the library" "$WORK/stderr" | grep -qvF "cannot open shared object file" ||
  fail "driver build broken: the missing folder's error named instead of the broken file's"
echo "open failures say why"
