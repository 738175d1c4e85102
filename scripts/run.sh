#!/usr/bin/env bash
# Builds the launcher and starts it: the launcher as it is when a launcher_config.json has been put beside it,
# otherwise the local demo (tools/demo), which needs no credentials and no update server of one's own.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-deps.sh
# Only what this command starts: the launcher, and the demo with the programs it runs (scripts/test.sh builds the
# tests and benchmarks).
bash scripts/build.sh build -DCMAKE_BUILD_TYPE=RelWithDebInfo -- zarn-launcher zarn_demo
if [ -f build/src/app/launcher_config.json ]; then
  exec build/src/app/zarn-launcher
fi
exec build/tools/demo/zarn-demo "$@"
