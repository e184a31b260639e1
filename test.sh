#!/usr/bin/env bash
# Builds the stack and runs every test: a plain build, an ASan+UBSan build,
# and a ThreadSanitizer build for the tests labelled "threads".
# Exits non-zero when anything fails.
set -uo pipefail
cd "$(dirname "$0")"
scripts/install-deps.sh || exit 1

jobs=$(nproc)
failed=()

run_config() { # run_config <name> <build target> <ctest args> -- <cmake args>
  local name=$1 target=$2; shift 2
  local ctest_args=()
  while [[ $1 != -- ]]; do ctest_args+=("$1"); shift; done
  shift
  echo "=== $name: configure and build"
  if ! cmake -S . -B "build/$name" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo "$@" >/dev/null ||
     ! cmake --build "build/$name" -j "$jobs" --target "$target"; then
    failed+=("$name (build)"); return
  fi
  echo "=== $name: test"
  ctest --test-dir "build/$name" -j "$jobs" --output-on-failure "${ctest_args[@]}" ||
    failed+=("$name (tests)")
}

run_config plain all --no-tests=error --
run_config asan all --no-tests=error -- -DQTX_SANITIZE=address
# Only what the "threads" tests run is built under ThreadSanitizer.
run_config tsan qtx_threads_tests --no-tests=ignore -L threads -- -DQTX_SANITIZE=thread

if [[ ${#failed[@]} -gt 0 ]]; then
  echo "FAILED: ${failed[*]}"
  exit 1
fi
echo "All tests passed."
