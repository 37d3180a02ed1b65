#!/usr/bin/env bash
# Manual check of the agent on a real Mac: takes a snapshot of an application you open, clicks a
# button you choose, types into a field you choose, and prints every reply. It acts on your
# desktop, so keep the application in front and your hands off the mouse while it runs.
#
#   tests/macos/prueba-real.sh [agent binary] [application name]
#
# The application that runs this script (Terminal, iTerm…) needs the Accessibility permission:
# the agent, its child, acts under it.
set -euo pipefail

binario="${1:-build/tulma-manos}"
programa="${2:-}"
if [[ ! -x "$binario" ]]; then
  echo "No encuentro el agente en $binario (constrúyelo o pásalo como primer argumento)." >&2
  exit 1
fi
if [[ -z "$programa" ]]; then
  read -r -p "Abre una aplicación con un botón y un campo de texto, y escribe su nombre: " programa
fi

# The agent talks through two named pipes (the bash that macOS ships has no coproc).
canal="$(mktemp -d)"
mkfifo "$canal/entrada" "$canal/salida"
"$binario" <"$canal/entrada" >"$canal/salida" &
agente=$!
trap 'kill "$agente" 2>/dev/null || true; rm -rf "$canal"' EXIT
exec 3>"$canal/entrada" 4<"$canal/salida"

# Sends one request line and prints the reply line it gets back.
pedir() {
  echo "$1" >&3
  local respuesta
  if ! IFS= read -r -t 30 respuesta <&4; then
    echo "El agente no ha respondido a: $1" >&2
    exit 1
  fi
  echo "$respuesta"
}

# A bash string as a JSON string literal (enough for what a person types here).
cadena_json() {
  local s="$1"
  s="${s//\\/\\\\}"
  s="${s//\"/\\\"}"
  printf '"%s"' "$s"
}

echo "--- version";  pedir '{"id":1,"orden":"version"}'
echo "--- permiso";  pedir '{"id":2,"orden":"permiso"}'
echo "--- estado de $programa"
estado_resp="$(pedir "{\"id\":3,\"orden\":\"estado\",\"programa\":$(cadena_json "$programa")}")"
echo "$estado_resp"
estado="$(grep -o '"estado":"e[0-9]*"' <<<"$estado_resp" | head -n 1 | cut -d'"' -f4 || true)"
if [[ -z "$estado" ]]; then
  echo "El estado ha fallado; mira el código de error de arriba." >&2
  exit 1
fi
if command -v python3 >/dev/null 2>&1; then
  python3 -c 'import json,sys
for e in json.loads(sys.argv[1]).get("elementos", []):
    print(e.get("n"), e.get("rol"), repr(e.get("nombre", "")))' "$estado_resp"
fi

read -r -p "Número (n) de un botón que se pueda pulsar sin riesgo: " boton
echo "--- clic en $boton"
pedir "{\"id\":4,\"orden\":\"clic\",\"estado\":\"$estado\",\"n\":$boton}"

echo "--- estado de nuevo (el clic puede haber cambiado la ventana)"
estado_resp="$(pedir "{\"id\":5,\"orden\":\"estado\",\"programa\":$(cadena_json "$programa")}")"
echo "$estado_resp"
estado="$(grep -o '"estado":"e[0-9]*"' <<<"$estado_resp" | head -n 1 | cut -d'"' -f4 || true)"

read -r -p "Número (n) de un campo de texto: " campo
read -r -p "Texto que escribir: " texto
echo "--- escribir en $campo"
pedir "{\"id\":6,\"orden\":\"escribir\",\"estado\":\"$estado\",\"n\":$campo,\"texto\":$(cadena_json "$texto")}"

echo "--- salir"
echo '{"id":7,"orden":"salir"}' >&3
wait "$agente" 2>/dev/null || true
echo "Hecho."
