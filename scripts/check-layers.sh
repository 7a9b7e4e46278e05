#!/usr/bin/env bash
# Fails when a file under src/ includes against the layer order
#   core < data < io < ui < map | people | admin | demo < app
# (a folder includes only from itself and the folders before it; the feature folders not from
# each other). The one edge back: a feature may include app/TFMain.h, the hub.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
cd "$root/src"
rank() {
  case "$1" in
    core) echo 0 ;; data) echo 1 ;; io) echo 2 ;; ui) echo 3 ;;
    map | people | admin | demo) echo 4 ;; app) echo 5 ;;
    *) echo -1 ;;
  esac
}
bad=0
while IFS=: read -r file line text; do
  from=${file%%/*}
  target=$(sed -E 's/^[[:space:]]*#[[:space:]]*include[[:space:]]*"([^"]*)".*/\1/' <<<"$text")
  to=${target%%/*}
  [ "$to" = "$target" ] && continue  # same-folder or generated file
  [ "$from" = "$to" ] && continue
  rf=$(rank "$from")
  rt=$(rank "$to")
  if [ "$rf" -lt 0 ] || [ "$rt" -lt 0 ]; then
    echo "src/$file:$line: folder not in the layer order: $target" >&2
    bad=1
  elif [ "$rt" -lt "$rf" ]; then
    continue
  elif [ "$rf" -eq 4 ] && [ "$target" = "app/TFMain.h" ]; then
    continue
  else
    echo "src/$file:$line: $from must not include $target" >&2
    bad=1
  fi
done < <(grep -rnE '^[[:space:]]*#[[:space:]]*include[[:space:]]*"' --include='*.h' --include='*.cpp' */)
if [ "$bad" -ne 0 ]; then
  echo "Includes against the layer order (see HACKING.md)." >&2
  exit 1
fi
echo "Layer order: every include of src/ is allowed."
