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
echo "open failures say why"
