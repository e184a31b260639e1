#!/usr/bin/env bash
# Builds and installs the scanner stack, then scans pages from the virtual
# scanner through the stock scanimage and prints where the images are.
set -euo pipefail
cd "$(dirname "$0")"
scripts/install-deps.sh

build=build/demo
cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DBUILD_TESTING=OFF
cmake --build "$build" -j "$(nproc)"
cmake --install "$build"

echo
echo "Installed: the SANE backend, the driver builds, the image library and DeviceList.conf."

# The virtual scanner stands in for libusb 0.1; with its folder first in the
# library path, scanimage and the driver it loads talk to it instead of USB.
vscan="$PWD/$build/virtual-scanner"
export LD_LIBRARY_PATH="$vscan${LD_LIBRARY_PATH:+:$LD_LIBRARY_PATH}"
echo
echo "Scanners that scanimage finds (the virtual scanner):"
scanimage -L
device=$(scanimage -f '%d%n' | head -n 1)
if [ -z "$device" ]; then
  echo "scanimage found no scanner." >&2
  exit 1
fi

# Three sheets in the virtual scanner's feeder, scanned on both sides.
out="$PWD/$build/scans"
rm -rf "$out"
mkdir -p "$out"
profile="$out/three-sheets.profile"
printf '[scanner]\nsheets = 3\nduplex-arrangement = 4\n' > "$profile"
export QTX_VSCAN_PROFILE="$profile"
echo
echo "Scanning three duplex sheets from $device:"
scanimage -d "$device" --source "ADF Duplex" --mode Color --resolution 150 \
  --format=png --batch="$out/page%d.png"
echo
echo "Scanned pages:"
ls -1 "$out"/page*.png
