#!/usr/bin/env bash
# Builds and runs every test: a normal build, then AddressSanitizer with UndefinedBehaviorSanitizer, then
# ThreadSanitizer. Each build has its own folder.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-deps.sh
jobs=$(nproc)

run_tests() {
  local folder=$1
  shift
  ctest --test-dir "$folder" --output-on-failure --timeout 300 -j "$jobs" "$@"
}

echo "== normal build"
bash scripts/build.sh build -DCMAKE_BUILD_TYPE=RelWithDebInfo
run_tests build

echo "== AddressSanitizer + UndefinedBehaviorSanitizer build"
bash scripts/build.sh build-asan -DCMAKE_BUILD_TYPE=Debug -DZARN_SANITIZE=address,undefined -DZARN_BUILD_BENCH=OFF
ASAN_OPTIONS=detect_leaks=1 UBSAN_OPTIONS=print_stacktrace=1 run_tests build-asan -LE nosanitizer

echo "== ThreadSanitizer build"
bash scripts/build.sh build-tsan -DCMAKE_BUILD_TYPE=RelWithDebInfo -DZARN_SANITIZE=thread -DZARN_BUILD_BENCH=OFF
TSAN_OPTIONS=halt_on_error=1 run_tests build-tsan -LE nosanitizer
