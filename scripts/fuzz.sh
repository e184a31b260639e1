#!/usr/bin/env bash
# Builds the fuzz targets as libFuzzer programs (clang, ASan+UBSan) in
# build/fuzz and runs each of them for a given time, all at once.
#
#   scripts/fuzz.sh [-t seconds] [target...]
#
# Each target starts from its committed corpus (tests/fuzz/corpus/<target>)
# and keeps what it finds in build/fuzz/work/<target>; an input that fails
# a check lands in build/fuzz/findings/<target>/. Add a fixed finding to the
# committed corpus, so every build's replay test checks it again. Without
# targets every one is run; the driver targets also on the second build
# line (<target>_line2, from the same corpus). Wrap the call in taskset to
# keep cores free.
set -euo pipefail

seconds=600
while getopts t: opt; do
  case $opt in
    t) seconds=$OPTARG ;;
    *) echo "usage: fuzz.sh [-t seconds] [target...]" >&2; exit 2 ;;
  esac
done
shift $((OPTIND - 1))

root=$(cd "$(dirname "$0")/.." && pwd)
build=$root/build/fuzz
if ! command -v clang++ >/dev/null; then
  echo "fuzz.sh: clang++ is needed (apt-get install clang)" >&2
  exit 1
fi
launcher=()
command -v ccache >/dev/null && launcher=(-DCMAKE_CXX_COMPILER_LAUNCHER=ccache -DCMAKE_C_COMPILER_LAUNCHER=ccache)
CC=clang CXX=clang++ cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DQTX_SANITIZE=address -DQTX_FUZZ=ON "${launcher[@]}" >/dev/null

targets=("$@")
if [[ ${#targets[@]} -eq 0 ]]; then
  for dir in "$root"/tests/fuzz/corpus/*/; do
    targets+=("$(basename "$dir")")
    if [[ $(basename "$dir") == driver_* ]]; then
      targets+=("$(basename "$dir")_line2")
    fi
  done
fi
ninja -C "$build" -j "${QTX_FUZZ_JOBS:-4}" "${targets[@]}"

pids=()
for t in "${targets[@]}"; do
  program=$(find "$build/tests" -type f -name "$t" -perm -u+x | head -n 1)
  mkdir -p "$build/work/$t" "$build/findings/$t"
  "$program" -max_total_time="$seconds" -timeout=20 -rss_limit_mb=2048 -print_final_stats=1 \
    -artifact_prefix="$build/findings/$t/" "$build/work/$t" "$root/tests/fuzz/corpus/${t%_line2}" \
    >"$build/findings/$t.log" 2>&1 &
  pids+=($!)
  echo "fuzz.sh: $t running for $seconds s (log build/fuzz/findings/$t.log)"
done
status=0
for i in "${!pids[@]}"; do
  if ! wait "${pids[$i]}"; then
    echo "fuzz.sh: ${targets[$i]} found a failing input (build/fuzz/findings/${targets[$i]}/)"
    status=1
  fi
done
exit $status
