#!/usr/bin/env bash
# Installs what is missing, builds, writes the demo folder if there is none, starts the program.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
bash "$root/scripts/install-deps.sh"
bash "$root/scripts/build.sh" "$root/build" -DCMAKE_BUILD_TYPE=RelWithDebInfo
demo=${TESSALY_DEMO:-$root/demo}
if [ ! -f "$demo/vemra.udl" ]; then
  "$root/build/tessaly" --make-demo "$demo"
fi
exec "$root/build/tessaly" --home "$demo"
