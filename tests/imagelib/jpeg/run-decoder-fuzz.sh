#!/bin/sh
# run-decoder-fuzz.sh <seed-writer> <fuzzer> [libFuzzer options...]
# Fills a fresh folder with seed streams and runs the fuzzer on it.
seeds=$1 fuzzer=$2
shift 2
dir=$(mktemp -d) || exit 1
trap 'rm -rf "$dir"' EXIT
"$seeds" "$dir" || exit 1
"$fuzzer" "$@" "$dir"
