#!/usr/bin/env bash
# Configures and builds one build folder: scripts/build.sh FOLDER [CMake arguments...] [-- TARGET...]
# Without targets it builds everything, tests and benchmarks included.
set -euo pipefail
cd "$(dirname "$0")/.."
folder=$1
shift
cmake_arguments=()
while [ $# -gt 0 ] && [ "$1" != "--" ]; do
  cmake_arguments+=("$1")
  shift
done
[ $# -gt 0 ] && shift
targets=()
for target in "$@"; do
  targets+=(--target "$target")
done
cmake -S . -B "$folder" -G Ninja "${cmake_arguments[@]}" >/dev/null
cmake --build "$folder" "${targets[@]}"
