#!/usr/bin/env bash
# Regenerates nothing in the tree: installs the generation fonts, configures
# build/regen with QTX_REGEN (a missing generation font fails the
# configure) and runs the tests labelled regen, which measure the tables
# (and write the JPEG decoder's fuzz seeds) into temporary folders and
# compare them with the committed sources.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install-deps.sh --generation-fonts
launcher=()
if command -v ccache >/dev/null; then
  launcher=(-DCMAKE_CXX_COMPILER_LAUNCHER=ccache -DCMAKE_C_COMPILER_LAUNCHER=ccache)
fi
cmake -S . -B build/regen -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DQTX_REGEN=ON "${launcher[@]}"
cmake --build build/regen -j4
ctest --test-dir build/regen -L regen --output-on-failure
