#!/usr/bin/env bash
# Fails when a file under src/ includes a header of a layer that docs/arquitectura.md does not let
# its own layer see. The stack, bottom to top: platform, core, access, snapshot, checks, actions,
# commands; each of these sees the ones below it. Beside the stack: channel sees only core (it
# knows commands through the table type), mcp sees channel and core, dibujo sees only platform
# (and is seen only by commands and main.cpp); main.cpp sees everything. A folder may always
# include its own headers. An optional argument names another tree to check (the tests of this
# script use it).
set -euo pipefail
raiz=${1:-"$(dirname "$0")/../src"}
cd "$raiz"

declare -A permitidas=(
  [platform]="platform"
  [core]="platform core"
  [access]="platform core access"
  [snapshot]="platform core access snapshot"
  [checks]="platform core access snapshot checks"
  [actions]="platform core access snapshot checks actions"
  [commands]="platform core access snapshot checks actions commands dibujo"
  [channel]="platform core channel"
  [mcp]="platform core channel mcp"
  [dibujo]="platform dibujo"
  [main.cpp]="platform core access snapshot checks actions commands channel mcp dibujo"
)

fallos=0
while IFS= read -r archivo; do
  propia=${archivo%%/*}
  if [ -z "${permitidas[$propia]+x}" ]; then
    echo "$archivo: la carpeta src/$propia no tiene capa en scripts/comprobar-capas.sh"
    fallos=1
    continue
  fi
  while IFS=: read -r linea destino; do
    carpeta=${destino%%/*}
    [ "$carpeta" = "$destino" ] && continue  # a header beside the file itself
    [ -n "${permitidas[$carpeta]+x}" ] || continue  # not one of the project's folders
    if [[ " ${permitidas[$propia]} " != *" $carpeta "* ]]; then
      echo "$archivo:$linea: incluye $destino, y $propia no puede ver $carpeta"
      fallos=1
    fi
  done < <(grep -nE '^[[:space:]]*#[[:space:]]*(include|import)[[:space:]]*"' "$archivo" |
           sed -E 's/^([0-9]+):[^"]*"([^"]*)".*/\1:\2/')
done < <(find . -type f \( -name '*.h' -o -name '*.cpp' -o -name '*.mm' \) | sed 's|^\./||' | sort)
exit $fallos
