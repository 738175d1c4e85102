#!/usr/bin/env bash
# Builds the launcher and starts it.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-deps.sh
bash scripts/build.sh build -DCMAKE_BUILD_TYPE=RelWithDebInfo
if [ ! -x build/src/app/zarn-launcher ]; then
  echo "The launcher's window is not built yet: the libraries and tests were built."
  exit 0
fi
exec build/src/app/zarn-launcher
