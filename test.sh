#!/usr/bin/env bash
# Builds the stack and runs every test: a plain build, an ASan+UBSan build,
# and a ThreadSanitizer build (clang) for the tests labelled "threads".
# Each configuration's build runs at low priority beside the tests of the
# one before, so a core a test leaves idle (waiting for a device or a
# timeout) compiles instead.
# Exits non-zero when anything fails.
set -uo pipefail
cd "$(dirname "$0")"
scripts/install-deps.sh || exit 1

jobs=$(nproc)
failed=()
mkdir -p build

# now: seconds since the epoch, for the time lines printed at the end.
now() { date +%s; }

# build <name> <target> <cmake args...>: configures and builds build/<name>;
# writes its time line to build/<name>.time.
build() {
  local name=$1 target=$2; shift 2
  local start=$(now) rc=0
  cmake -S . -B "build/$name" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo "$@" >/dev/null &&
    cmake --build "build/$name" -j "$jobs" --target "$target" || rc=1
  printf '%-6s build %5d s%s\n' "$name" $(($(now) - start)) \
    "$([[ $rc == 0 ]] || echo ' (failed)')" > "build/$name.time"
  return $rc
}

# start_build <name> <target> <cmake args...>: build in the background, at
# low priority and in a process group of its own (stopped with the run),
# its output kept in build/<name>.log until finish_build.
background=""
background_pid=""
start_build() {
  background=$1
  setsid bash -c "$(declare -f now build); jobs=$jobs"'; renice -n 10 $$ >/dev/null; build "$@"' \
    build "$@" > "build/$1.log" 2>&1 &
  background_pid=$!
}
stop_background() {
  [[ -z $background_pid ]] || kill -TERM -- "-$background_pid" 2>/dev/null
}
trap 'stop_background; exit 130' INT TERM

# finish_build: waits for the background build and shows its output.
# Fails when the build failed.
finish_build() {
  local name=$background rc=0
  wait "$background_pid" || rc=1
  background_pid=""
  echo "=== $name: configure and build"
  cat "build/$name.log"
  [[ $rc == 0 ]] || failed+=("$name (build)")
  return $rc
}

# run_tests <name> <ctest args...>
run_tests() {
  local name=$1; shift
  echo "=== $name: test"
  local start=$(now)
  ctest --test-dir "build/$name" -j "$jobs" --output-on-failure "$@" ||
    failed+=("$name (tests)")
  printf '%-6s test  %5d s\n' "$name" $(($(now) - start)) > "build/$name.test-time"
}

total_start=$(now)
rm -f build/{plain,asan,tsan}.{time,test-time}

# Every build: test programs share one precompiled GoogleTest header.
common=(-DQTX_TEST_PCH=ON)

echo "=== plain: configure and build"
build plain all -DQTX_LINE_TABLES=ON "${common[@]}"
plain_built=$?
[[ $plain_built == 0 ]] || failed+=("plain (build)")

start_build asan all -DQTX_SANITIZE=address "${common[@]}"
[[ $plain_built != 0 ]] || run_tests plain --no-tests=error
finish_build
asan_built=$?

# Only what the "threads" tests run is built under ThreadSanitizer, and with
# clang: GCC lets through sources clang refuses (the fuzz targets build
# with clang), and this build compiles the libraries either way.
start_build tsan qtx_threads_tests -DQTX_SANITIZE=thread "${common[@]}" \
  -DCMAKE_C_COMPILER="$(command -v clang)" -DCMAKE_CXX_COMPILER="$(command -v clang++)"
[[ $asan_built != 0 ]] || run_tests asan --no-tests=error
finish_build && run_tests tsan --no-tests=ignore -L threads

echo "=== wall time ($jobs jobs; a build overlaps the tests before it)"
for name in plain asan tsan; do
  cat "build/$name.time" "build/$name.test-time" 2>/dev/null
done
printf 'total        %5d s\n' $(($(now) - total_start))

if [[ ${#failed[@]} -gt 0 ]]; then
  echo "FAILED: ${failed[*]}"
  exit 1
fi
echo "All tests passed."
