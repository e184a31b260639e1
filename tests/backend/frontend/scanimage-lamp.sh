#!/usr/bin/env bash
# A lamp that is off or still warming up when a batch starts, or when a
# sheet is fed in its middle: the driver switches it on and says so, the
# request or the feed is repeated until it is ready, and the batch scans as
# with a lit lamp.
#   scanimage-lamp.sh <ns-run> <backend-dir> <vscan-dir> <driver-library> <image-library>
set -euo pipefail
source "$(dirname "$0")/frontend-env.sh"
frontend_setup "$@"
require_driver_export KWStartScan

page=(--source "ADF Front" --mode Gray --resolution 100 -x 50 -y 50)
check=(--mode gray --size 50x50@100 --sides pattern:1F,pattern:2F)
ends="Document feeder out of documents"

# inquiry[88] bit 5: the scanner takes the switch-on block.
scan_case "lamp off, switched on" $'[scanner]\nsheets = 2\nlamp = off\ninquiry[88] = 0x20\n' 0 "$ends" \
  "${page[@]}" -- "${check[@]}"
grep -qF "lamp switched on" "$WORK/transcript" || fail "the lamp was not switched on"
scan_case "lamp ready after 2 s" $'[scanner]\nsheets = 2\nlamp = not-ready\nlamp-ready-after-ms = 2000\n' 0 "$ends" \
  "${page[@]}" -- "${check[@]}"
# The scanner answers a sheet's feed in the middle of the batch with a
# warming-up sense: the feed is repeated and the batch goes on.
scan_case "warming up at a sheet's feed" $'[scanner]\nsheets = 3\n[sheet 2]\nevent = reserve warming-up\n' 0 "$ends" \
  "${page[@]}" -- "${check[@]}" --sides pattern:1F,pattern:2F,pattern:3F
grep -qF "sheet 2 not fed" "$WORK/transcript" || fail "the scanner was not warming up at sheet 2"
echo "scanimage waits for the lamp and scans"
