#!/usr/bin/env bash
# Builds and runs every test: a normal build, then AddressSanitizer with UndefinedBehaviorSanitizer, then
# ThreadSanitizer. Each build has its own folder. One build's tests run at a time (a test that starts an editor
# locks the others out only within its own ctest), while the next build compiles beside them at a lower priority:
# much of the tests' time is spent waiting on processes, windows and sockets, which leaves the CPU idle.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-deps.sh
jobs=$(nproc)
# A build that compiles beside tests is waited for however the script ends, so that none is left running.
trap wait EXIT

run_tests() {
  local folder=$1
  shift
  ctest --test-dir "$folder" --output-on-failure --timeout 300 -j "$jobs" "$@"
}

# Starts a build (scripts/build.sh arguments) in the background, in a process group of its own; its output is
# shown by finish_build.
start_build() {
  build_log=$(mktemp)
  nice -n 10 setsid bash scripts/build.sh "$@" >"$build_log" 2>&1 &
  build_pid=$!
}

finish_build() {
  local status=0
  # With the tests done the build gives way to nothing of ours, and left at the lower priority any other work on
  # the machine would starve it; only root may raise a priority again, so elsewhere it stays as it was.
  renice -n 0 -g "$build_pid" >/dev/null 2>&1 || true
  wait "$build_pid" || status=$?
  cat "$build_log"
  rm -f "$build_log"
  return "$status"
}

echo "== normal build"
bash scripts/build.sh build -DCMAKE_BUILD_TYPE=RelWithDebInfo
start_build build-asan -DCMAKE_BUILD_TYPE=Debug -DZARN_SANITIZE=address,undefined -DZARN_BUILD_BENCH=OFF
run_tests build

echo "== AddressSanitizer + UndefinedBehaviorSanitizer build"
finish_build
start_build build-tsan -DCMAKE_BUILD_TYPE=RelWithDebInfo -DZARN_SANITIZE=thread -DZARN_BUILD_BENCH=OFF
ASAN_OPTIONS=detect_leaks=1 UBSAN_OPTIONS=print_stacktrace=1 run_tests build-asan

echo "== ThreadSanitizer build"
finish_build
TSAN_OPTIONS=halt_on_error=1 run_tests build-tsan
