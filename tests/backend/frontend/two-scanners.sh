#!/usr/bin/env bash
# Two identical scanners: opening the second one through python3-sane opens
# the second device on the bus, told apart by its serial number; when the
# serials are equal the driver cannot tell them apart and the open fails.
#   two-scanners.sh <ns-run> <backend-dir> <vscan-dir> <driver-library> <image-library>
set -euo pipefail
source "$(dirname "$0")/frontend-env.sh"
frontend_setup "$@"
require_driver_export KWGetDeviceAbility

two_scanners() { # two_scanners <serial> <serial>
  cat > "$QTX_VSCAN_PROFILE" <<PROFILE
transcript = $WORK/transcript
[scanner]
device = 005
serial = $1
[scanner]
device = 006
serial = $2
PROFILE
  : > "$WORK/transcript"
}

# NVM record reads (READ, data type 0x69) happen only when a device opens.
opened_devices() {
  awk '$3 == "A8" && $7 == "69" { print $2 }' "$WORK/transcript" | sort -u
}

two_scanners SN0001 SN0002
set +e
out=$(run_python "$(dirname "$0")/open-chosen.py" 1 2>"$WORK/stderr")
rc=$?
set -e
[[ $rc != 77 ]] || { echo "no mount namespace here"; exit 77; }
[[ $rc == 0 ]] || fail "python: $rc"
echo "$out"
[[ $out == "opened mardosk_qtxseries:libusb:001:006" ]] || fail "$out"
[[ $(opened_devices) == "001:006" ]] || fail "opened: $(opened_devices)"

two_scanners SN0001 SN0002
out=$(run_python "$(dirname "$0")/open-chosen.py" 0 2>"$WORK/stderr")
[[ $out == "opened mardosk_qtxseries:libusb:001:005" ]] || fail "$out"
[[ $(opened_devices) == "001:005" ]] || fail "opened: $(opened_devices)"

two_scanners SN0001 SN0001
out=$(run_python "$(dirname "$0")/open-chosen.py" 1 2>"$WORK/stderr")
echo "$out"
[[ $out == "refused mardosk_qtxseries:libusb:001:006: "* ]] || fail "$out"
[[ -z $(opened_devices) ]] || fail "opened: $(opened_devices)"
echo "the chosen one of two scanners is opened, or none"
