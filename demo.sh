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
echo "Not there yet: the virtual scanner and the scan path through the backend;"
echo "until they land, the demo stops after the installation."
