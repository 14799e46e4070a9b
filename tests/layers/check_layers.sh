#!/usr/bin/env bash
# Each source folder includes only the folders below it (docs/ARCHITECTURE.md):
# an include that points up, or sideways between features, fails here.
# Usage: check_layers.sh SOURCE_DIR
set -euo pipefail
cd "$1/src"
declare -A allowed=(
  [base]=""
  [storage]=""
  [files]=""
  [ui]="storage files"
  [context]="storage ui"
  [records]="context storage"
  [browse]="records context storage"
  [exchange]="records context files storage"
  [pack]="files"
  [snippet]="context files"
  [shell]="browse context exchange records snippet storage ui files"
  [qt]="context ui storage"
)
folder_of() {  # the layer a source file belongs to
  case "$1" in
    ui/qt/*) echo qt ;;
    exchange/pack/*) echo pack ;;
    *) echo "${1%%/*}" ;;
  esac
}
bad=0
while IFS= read -r file; do
  own=$(folder_of "$file")
  while IFS= read -r target; do
    to=$(folder_of "$target")
    [ "$to" = "$own" ] && continue
    [ "$to" = base ] && continue  # the vocabulary types below every layer
    [ "$own" = exchange ] && [ "$to" = pack ] && continue  # the backups use their container
    [ "$own" = shell ] && [ "$to" = pack ] && continue
    if [[ " ${allowed[$own]} " != *" $to "* ]]; then
      echo "$file includes $target: $own may not include $to"
      bad=1
    fi
  done < <(sed -n 's/^#include "\([a-z]*\/[^"]*\)".*/\1/p' "$file")
done < <(find . -name '*.h' -o -name '*.cpp' | sed 's|^\./||' | sort)
[ "$bad" -eq 0 ] && echo "every include points down"
exit "$bad"
