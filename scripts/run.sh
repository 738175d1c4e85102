#!/usr/bin/env bash
# Builds the launcher and starts it: the launcher as it is when a launcher_config.json has been put beside it,
# otherwise the local demo (tools/demo), which needs no credentials and no update server of one's own.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-deps.sh
bash scripts/build.sh build -DCMAKE_BUILD_TYPE=RelWithDebInfo
if [ -f build/src/app/launcher_config.json ]; then
  exec build/src/app/zarn-launcher
fi
exec build/tools/demo/zarn-demo "$@"
