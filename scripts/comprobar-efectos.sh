#!/usr/bin/env bash
# Fails when anything outside the effect gate (src/actions/efectos.cpp) calls a platform member
# that changes the desktop: posting an event, performing an action, writing an attribute,
# activating an application. The backends themselves (src/platform/) implement those members. An
# optional argument names another tree to check (the tests of this script use it).
set -euo pipefail
cd "${1:-"$(dirname "$0")/../src"}"
miembros='publicarEvento|realizarAccion|ponerAtributo|activarAplicacion'
fuera=$(grep -rnE "(\.|->)[[:space:]]*($miembros)[[:space:]]*\(" --include='*.h' --include='*.cpp' \
          --include='*.mm' . | sed 's|^\./||' | grep -vE '^(platform/|actions/efectos\.cpp:)' || true)
if [ -n "$fuera" ]; then
  echo "Llamadas a efectos de la plataforma fuera de src/actions/efectos.cpp:"
  echo "$fuera"
  exit 1
fi
