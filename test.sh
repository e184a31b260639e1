#!/usr/bin/env bash
# Builds the stack and runs every test: a plain build, an ASan+UBSan build,
# and a ThreadSanitizer build for the tests labelled "threads".
# Exits non-zero when anything fails.
set -uo pipefail
cd "$(dirname "$0")"
scripts/install-deps.sh || exit 1

jobs=$(nproc)
failed=()
times=()

# now: seconds since the epoch, for the time lines printed at the end.
now() { date +%s; }

run_config() { # run_config <name> <build target> <ctest args> -- <cmake args>
  local name=$1 target=$2; shift 2
  local ctest_args=()
  while [[ $1 != -- ]]; do ctest_args+=("$1"); shift; done
  shift
  echo "=== $name: configure and build"
  local start=$(now)
  if ! cmake -S . -B "build/$name" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo "$@" >/dev/null ||
     ! cmake --build "build/$name" -j "$jobs" --target "$target"; then
    times+=("$(printf '%-6s build %5d s (failed)' "$name" $(($(now) - start)))")
    failed+=("$name (build)"); return
  fi
  times+=("$(printf '%-6s build %5d s' "$name" $(($(now) - start)))")
  echo "=== $name: test"
  start=$(now)
  ctest --test-dir "build/$name" -j "$jobs" --output-on-failure "${ctest_args[@]}" ||
    failed+=("$name (tests)")
  times+=("$(printf '%-6s test  %5d s' "$name" $(($(now) - start)))")
}

total_start=$(now)

run_config plain all --no-tests=error -- -DQTX_LINE_TABLES=ON
run_config asan all --no-tests=error -- -DQTX_SANITIZE=address
# Only what the "threads" tests run is built under ThreadSanitizer.
run_config tsan qtx_threads_tests --no-tests=ignore -L threads -- -DQTX_SANITIZE=thread

echo "=== wall time ($jobs jobs)"
printf '%s\n' "${times[@]}"
printf 'total        %5d s\n' $(($(now) - total_start))

if [[ ${#failed[@]} -gt 0 ]]; then
  echo "FAILED: ${failed[*]}"
  exit 1
fi
echo "All tests passed."
