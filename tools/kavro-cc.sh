#!/bin/sh
# An example build tool for "PB Modus": compiles the record text as C with the
# system compiler into an executable beside the source, named like the source
# without its extension (/tmp/PB_Run.pb -> /tmp/PB_Run). Compiler messages go
# to the terminal the program was started from.
#
# Register it once (the settings store of the "Software\Kavro" key):
#   mkdir -p "${XDG_CONFIG_HOME:-$HOME/.config}/Lorvik"
#   echo "EXE=$(realpath tools/kavro-cc.sh)" > "${XDG_CONFIG_HOME:-$HOME/.config}/Lorvik/Kavro.conf"
set -u
src=${1:?usage: kavro-cc.sh SOURCE-FILE}
base=$(basename -- "$src")
out="$(dirname -- "$src")/${base%.*}"
exec "${CC:-cc}" -x c "$src" -x none -o "$out" -lm
