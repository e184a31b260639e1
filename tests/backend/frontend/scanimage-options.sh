#!/usr/bin/env bash
# scanimage -A with the real driver on the virtual scanner: the fifteen
# options under the four group titles, the sources the device announces,
# the intensity gamma vector inactive in the default colour mode.
#   scanimage-options.sh <ns-run> <backend-dir> <vscan-dir> <driver-library> <image-library>
set -euo pipefail
source "$(dirname "$0")/frontend-env.sh"
frontend_setup "$@"
require_driver_export KWGetDeviceAbility

# A feeder with duplex and no flatbed: DeviceType 0x0044.
cat > "$QTX_VSCAN_PROFILE" <<'PROFILE'
[scanner]
inquiry[54] = 0x00 0x44
PROFILE

set +e
out=$(run_frontend scanimage -A 2>"$WORK/stderr")
rc=$?
set -e
[[ $rc != 77 ]] || { echo "no mount namespace here"; exit 77; }
[[ $rc == 0 ]] || fail "scanimage -A: $rc"
echo "$out"

# Groups and options in order, descriptions left out.
shape=$(grep -E '^  [^ ]|^    -' <<<"$out" | sed -E 's/^(    -[-a-z]+).*/\1/')
expected='  Scan mode:
    --mode
    --resolution
    --preview
    --source
  Geometry:
    -l
    -t
    -x
    -y
  MultiFeed Detection:
    --ultrasonic
  Enhancement:
    --brightness
    --contrast
    --gamma-table
    --red-gamma-table
    --green-gamma-table
    --blue-gamma-table'
[[ $shape == "$expected" ]] || fail "options: $shape"
grep -qxF '    --source ADF Duplex|ADF Front|ADF Rear [ADF Duplex]' <<<"$out" || fail "sources"
grep -qxF '    --mode LineArt|Gray|Color [Color]' <<<"$out" || fail "modes"
grep -qxF '    --resolution 75..600dpi (in steps of 1) [300]' <<<"$out" || fail "resolution"
grep -qxF '    --gamma-table 0..255,... [inactive]' <<<"$out" || fail "intensity vector"
grep -qxF '    --red-gamma-table 0..255,...' <<<"$out" || fail "red vector"
grep -qE '^    --ultrasonic Disable\|Enable \[Disable\]' <<<"$out" || fail "ultrasonic"
echo "scanimage -A shows the options of the virtual scanner"
