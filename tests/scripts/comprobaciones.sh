#!/usr/bin/env bash
# The two checks of the tree's structure, each against the real tree (which must pass) and a small
# tree holding one fault at a time (which must fail, naming the file): the layer check refuses
# every include the architecture forbids, the effect check every call of a platform effect
# member outside the gate.
set -uo pipefail
raiz="$(cd "$(dirname "$0")/../.." && pwd)"
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
mal=0

debe() {  # debe pasar|fallar SCRIPT DIR DESCRIPTION
  local esperado=$1 script=$2 dir=$3 que=$4 salida rc
  salida=$("$raiz/scripts/$script" "$dir" 2>&1)
  rc=$?
  if [ "$esperado" = pasar ] && [ $rc -ne 0 ]; then
    echo "FALLO: $script rechaza $que:"; echo "$salida"; mal=1
  elif [ "$esperado" = fallar ] && [ $rc -eq 0 ]; then
    echo "FALLO: $script acepta $que"; mal=1
  fi
}

debe pasar comprobar-capas.sh "$raiz/src" "el árbol del proyecto"
debe pasar comprobar-efectos.sh "$raiz/src" "el árbol del proyecto"

# One forbidden edge per tree, then an allowed one.
caso() {  # caso pasar|fallar FILE INCLUDE
  local d="$tmp/capas$RANDOM"
  mkdir -p "$d/$(dirname "$2")"
  printf '#include "%s"\n' "$3" > "$d/$2"
  debe "$1" comprobar-capas.sh "$d" "$2 incluyendo $3"
}
caso fallar channel/canal.cpp commands/tabla.h
caso fallar dibujo/vista.cpp snapshot/registros.h
caso fallar mcp/servidor.cpp actions/efectos.h
caso fallar core/orden.cpp access/lectores.h
caso fallar checks/huella.cpp actions/eventos.h
caso fallar nueva/x.cpp core/json.h
caso pasar commands/ver.cpp dibujo/vista.h
caso pasar mcp/servidor.cpp channel/canal.h
caso pasar main.cpp mcp/canal.h

efecto() {  # efecto pasar|fallar FILE LINE
  local d="$tmp/efectos$RANDOM"
  mkdir -p "$d/$(dirname "$2")"
  printf '%s\n' "$3" > "$d/$2"
  debe "$1" comprobar-efectos.sh "$d" "$2: $3"
}
efecto fallar commands/clic.cpp 'agente.plataforma.publicarEvento(e);'
efecto fallar actions/eventos.cpp 'p->realizarAccion(el, "AXPress");'
efecto fallar actions/web.cpp 'agente.plataforma.ponerAtributo(app, "AXFrontmost", v);'
efecto fallar actions/foco.cpp 'agente.plataforma.activarAplicacion(pid, o);'
efecto pasar actions/efectos.cpp 'agente.plataforma.publicarEvento(e);'
efecto pasar platform/simulado/eventos.cpp 'mundo.publicarEvento(e);'
exit $mal
