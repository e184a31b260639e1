#!/usr/bin/env bash
# The four driver builds side by side, as installed: the build's own
# DeviceList.conf and every build in /usr/local/lib/sane, one virtual
# scanner per product id of the list. scanimage -L lists each scanner with
# its build's model token, and scanimage -A on a second-line device loads
# the build the list names for it.
#   four-builds.sh <ns-run> <backend-dir> <vscan-dir> <image-library> <device-list> <driver-library>...
set -euo pipefail
source "$(dirname "$0")/frontend-env.sh"
ns_run=$1 backend_dir=$2 vscan_dir=$3 image_library=$4 device_list=$5
shift 5
drivers=("$@")
frontend_setup "$ns_run" "$backend_dir" "$vscan_dir" "${drivers[0]}" "$image_library"
require_driver_export KWGetDeviceAbility
for driver in "${drivers[@]:1}"; do
  ln -s "$driver" "$WORK/usr-local/lib/sane/$(basename "$driver")"
done
cp "$device_list" "$WORK/usr-local/etc/sane.d/DeviceList.conf"

# One scanner per list line, at devices 005, 006, ... in list order.
declare -A device_of
position=5
: > "$QTX_VSCAN_PROFILE"
while read -r token vendor product _; do
  [[ -n $token && $token != \#* ]] || continue
  device=$(printf '%03d' "$position")
  printf '[scanner]\ndevice = %s\nvendor = %s\nproduct = %s\nserial = SN%04d\n' \
    "$device" "$vendor" "$product" "$position" >> "$QTX_VSCAN_PROFILE"
  device_of[$token]=$device
  position=$((position + 1))
done < "$device_list"
for driver in "${drivers[@]}"; do
  [[ -n ${device_of[$(basename "$driver" .so)]:-} ]] || fail "the device list does not name $(basename "$driver")"
done

set +e
out=$(run_frontend scanimage -L 2>"$WORK/stderr")
rc=$?
set -e
[[ $rc != 77 ]] || { echo "no mount namespace here"; exit 77; }
[[ $rc == 0 ]] || fail "scanimage -L: $rc"
echo "$out"
[[ $(grep -c '^device ' <<<"$out") == "${#drivers[@]}" ]] || fail "not ${#drivers[@]} devices"
for driver in "${drivers[@]}"; do
  token=$(basename "$driver" .so)
  expected="device \`mardosk_qtxseries:libusb:001:${device_of[$token]}' is a Unknown $token Sheetfed scanner"
  grep -qxF "$expected" <<<"$out" || fail "missing: $expected"
done

for token in Falk-0.9.2015.415 Gorm-0.9.2015.415; do
  set +e
  out=$(run_frontend env SANE_DEBUG_MARDOSK_QTXSERIES=2 \
          scanimage -A -d "mardosk_qtxseries:libusb:001:${device_of[$token]}" 2>"$WORK/stderr")
  rc=$?
  set -e
  [[ $rc == 0 ]] || fail "scanimage -A on $token: $rc"
  grep -qE '^    --mode ' <<<"$out" && grep -qE '^    --resolution ' <<<"$out" ||
    fail "no options on $token: $out"
  grep -qF "LLD Path = /usr/local/lib/sane/$token.so" "$WORK/stderr" || fail "$token.so not loaded"
  ! grep 'LLD Path = ' "$WORK/stderr" | grep -vqF "/$token.so" || fail "another build loaded for $token"
  echo "ok: $token"
done
echo "four builds, four scanners, each served by its own build"
