#!/usr/bin/env bash
# Manual check of the agent on a real Mac, for a first run after a change to the macOS backend.
# It checks what no test without a Mac can: the binary ships alone, the permission and its
# prompt (naming the application responsible for the agent, this terminal), bringing an
# application forward from a terminal in front (from macOS 14 on the system refuses activation
# asked by a third process, and the application must come forward all the same), the picture's
# PNG and its colours, a snapshot with its texts, the memory of a long session (autorelease
# pools), a click, and typing into a field of an application that is behind the terminal. It
# prints every reply and a verdict per check, and lists what to look at by hand (the screens'
# coordinates among them). It acts on your desktop: keep your hands off the mouse while it runs.
#
#   tests/macos/prueba-real.sh [agent binary] [application name]
#
# The application that runs this script (Terminal, iTerm…) needs the Accessibility permission:
# macOS grants it to the application responsible for the agent, its child.
set -euo pipefail

binario="${1:-build/tulma-manos}"
programa="${2:-}"
aqui="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
if [[ ! -x "$binario" ]]; then
  echo "No encuentro el agente en $binario (constrúyelo o pásalo como primer argumento)." >&2
  exit 1
fi
if ! command -v python3 >/dev/null 2>&1; then
  echo "Hace falta python3 (viene con las herramientas de línea de órdenes de Xcode)." >&2
  exit 1
fi
if [[ -z "$programa" ]]; then
  read -r -p "Abre una aplicación con un botón y un campo de texto, y escribe su nombre: " programa
fi

fallos=0
veredicto() {  # veredicto OK|FALLO texto
  echo "[$1] $2"
  if [[ "$1" != "OK" ]]; then fallos=$((fallos + 1)); fi
}
# A field of a JSON reply, by a path of keys ("programa.nombre"); empty when absent.
campo() {
  python3 -c 'import json,sys
v = json.loads(sys.argv[1])
for k in sys.argv[2].split("."):
    v = v.get(k) if isinstance(v, dict) else None
print("" if v is None else (json.dumps(v) if isinstance(v, (bool, list, dict)) else v))' "$1" "$2"
}
# A bash string as a JSON string literal.
cadena_json() { python3 -c 'import json,sys; print(json.dumps(sys.argv[1]))' "$1"; }

echo "--- el binario"
if bash "$aqui/dependencias.sh" "$binario" "$(uname -m)" 12.0; then
  veredicto OK "solo bibliotecas del sistema, arquitectura $(uname -m), macOS 12 en adelante"
else
  veredicto FALLO "el binario no se puede llevar solo dentro de una aplicación"
fi

# The agent talks through two named pipes (the bash that macOS ships has no coproc).
canal="$(mktemp -d)"
mkfifo "$canal/entrada" "$canal/salida"
"$binario" <"$canal/entrada" >"$canal/salida" 2>"$canal/errores" &
agente=$!
trap 'kill "$agente" 2>/dev/null || true; rm -rf "$canal"' EXIT
exec 3>"$canal/entrada" 4<"$canal/salida"

n=0
respuesta=""
# Sends one request (without its id) and keeps the reply line in $respuesta.
pedir() {
  n=$((n + 1))
  echo "{\"id\":$n,$1}" >&3
  if ! IFS= read -r -t 30 respuesta <&4; then
    echo "El agente no ha respondido a: $1" >&2
    cat "$canal/errores" >&2
    exit 1
  fi
}
memoria() { ps -o rss= -p "$agente" | tr -d ' '; }

echo "--- version"
pedir '"orden":"version"'
echo "$respuesta"
if [[ "$(campo "$respuesta" arquitectura)" == "$(uname -m)" ]]; then
  veredicto OK "arquitectura $(uname -m), macOS $(campo "$respuesta" macos)"
else
  veredicto FALLO "arquitectura $(campo "$respuesta" arquitectura) en una máquina $(uname -m)"
fi

echo "--- permiso"
pedir '"orden":"permiso"'
echo "$respuesta"
if [[ "$(campo "$respuesta" accesibilidad)" != "true" ]]; then
  echo "Sin permiso: pido al sistema que muestre su aviso."
  pedir '"orden":"permiso","pedir":true'
  echo "$respuesta"
  read -r -p "¿Ha aparecido el aviso de Accesibilidad y nombra a esta terminal (no a tulma-manos)? (s/n) " visto
  if [[ "$visto" == s* ]]; then veredicto OK "el aviso del permiso nombra a la terminal"; else veredicto FALLO "el aviso del permiso"; fi
  echo "Da el permiso a esta terminal, reiníciala y vuelve a lanzar la prueba." >&2
  exit 1
fi
veredicto OK "permiso de Accesibilidad"

# The terminal that runs this script, to put it back in front (Terminal and iTerm set it).
terminal="${__CFBundleIdentifier:-com.apple.Terminal}"
terminal_delante() { osascript -e "tell application id \"$terminal\" to activate" >/dev/null; sleep 1; }

echo "--- enfocar $programa con la terminal delante"
terminal_delante
pedir "\"orden\":\"enfocar\",\"programa\":$(cadena_json "$programa")"
echo "$respuesta"
# From macOS 14 on the system refuses activation asked by a third process; the application
# comes forward by its AXFrontmost and the window's AXRaise, and the answer must say so.
if [[ "$(campo "$respuesta" hecho)" == "true" ]]; then
  veredicto OK "enfocar contesta hecho: el programa delante según la accesibilidad y el sistema"
else
  veredicto FALLO "enfocar contesta hecho false: $(campo "$respuesta" aviso)"
fi
sleep 1
pedir '"orden":"estado","max_elementos":5'
delante="$(campo "$respuesta" programa.nombre)"
if [[ "$delante" == "$programa" ]]; then
  veredicto OK "enfocar pone $programa delante"
else
  veredicto FALLO "enfocar: delante está «$delante», no «$programa»"
fi

echo "--- la imagen (--ver)"
if python3 "$aqui/png.py" "$binario"; then
  veredicto OK "PNG RGB sin filtro, con los colores de la escena de demostración"
else
  veredicto FALLO "el PNG de --ver"
fi
imagen="$canal/ver.png"
if "$binario" --ver "$imagen" 2>>"$canal/errores"; then
  open "$imagen"
  read -r -p "¿La imagen que se ha abierto muestra la ventana de delante, con sus colores? (s/n) " bien
  if [[ "$bien" == s* ]]; then veredicto OK "imagen del escritorio real"; else veredicto FALLO "imagen del escritorio real"; fi
else
  veredicto FALLO "--ver en el escritorio real"
fi

echo "--- estado de $programa"
pedir "\"orden\":\"estado\",\"programa\":$(cadena_json "$programa")"
estado_resp="$respuesta"
echo "$estado_resp"
estado="$(campo "$estado_resp" estado)"
if [[ -z "$estado" ]]; then
  veredicto FALLO "estado: $(campo "$estado_resp" codigo)"
  exit 1
fi
python3 -c 'import json,sys
for e in json.loads(sys.argv[1]).get("elementos", []):
    print(e.get("n"), e.get("rol"), repr(e.get("nombre", "")))' "$estado_resp"
read -r -p "¿Los nombres de arriba son los de la ventana, con sus acentos bien? (s/n) " bien
if [[ "$bien" == s* ]]; then veredicto OK "textos del estado"; else veredicto FALLO "textos del estado"; fi

echo "--- memoria en 200 estados seguidos"
antes="$(memoria)"
for _ in $(seq 200); do pedir "\"orden\":\"estado\",\"programa\":$(cadena_json "$programa")"; done
despues="$(memoria)"
echo "memoria residente: $antes KiB antes, $despues KiB después"
# Whatever a job autoreleases is drained at its end; growth of a few MiB is the allocator's.
if (( despues - antes < 8192 )); then
  veredicto OK "la memoria no crece con las órdenes"
else
  veredicto FALLO "la memoria crece $(( (despues - antes) / 1024 )) MiB en 200 estados"
fi

pedir "\"orden\":\"estado\",\"programa\":$(cadena_json "$programa")"
estado="$(campo "$respuesta" estado)"
read -r -p "Número (n) de un botón que se pueda pulsar sin riesgo: " boton
echo "--- clic en $boton"
pedir "\"orden\":\"clic\",\"estado\":\"$estado\",\"n\":$boton"
echo "$respuesta"
if [[ "$(campo "$respuesta" hecho)" == "true" ]]; then veredicto OK "clic"; else veredicto FALLO "clic"; fi

echo "--- estado de nuevo (el clic puede haber cambiado la ventana)"
pedir "\"orden\":\"estado\",\"programa\":$(cadena_json "$programa")"
echo "$respuesta"
estado="$(campo "$respuesta" estado)"

read -r -p "Número (n) de un campo de texto: " campo_n
read -r -p "Texto que escribir (prueba con acentos y un emoji): " texto
echo "--- escribir en $campo_n, con la terminal delante"
terminal_delante
pedir "\"orden\":\"escribir\",\"estado\":\"$estado\",\"n\":$campo_n,\"texto\":$(cadena_json "$texto")"
echo "$respuesta"
if [[ "$(campo "$respuesta" hecho)" == "true" && "$(campo "$respuesta" valor_leido)" == *"$texto"* ]]; then
  veredicto OK "escribir (el campo lee lo escrito)"
else
  veredicto FALLO "escribir: $(campo "$respuesta" codigo) $(campo "$respuesta" valor_leido)"
fi

echo "--- salir"
echo '{"orden":"salir"}' >&3
estado_salida=0
wait "$agente" || estado_salida=$?
if [[ "$estado_salida" == 0 ]]; then veredicto OK "salir termina con 0"; else veredicto FALLO "salir: $estado_salida"; fi
if [[ -s "$canal/errores" ]]; then
  echo "--- salida de error del agente"
  cat "$canal/errores"
fi

echo
echo "No lo comprueba este guion; míralo a mano en una primera prueba:"
echo "  - las pantallas: con una segunda pantalla colocada encima o a la izquierda de la principal"
echo "    (Ajustes → Pantallas → Organizar), una ventana en ella sale en «ventanas» con x o y"
echo "    negativas, y su estado y su clic funcionan (las coordenadas de las pantallas son las de"
echo "    las ventanas: origen arriba a la izquierda de la principal);"
echo "  - con el permiso de Grabación de pantalla y sin él: los nombres de las ventanas de otros"
echo "    programas (en «encima» del estado) aparecen solo con él; lo demás, igual;"
echo "  - un programa que niega AXChildren en la lectura en lote (algunos de Java o de Electron):"
echo "    su estado debe traer los hijos por la lectura por tramos;"
echo "  - un agente universal (-DCMAKE_OSX_ARCHITECTURES=\"arm64;x86_64\") en un Mac de cada clase."
if (( fallos > 0 )); then
  echo "$fallos comprobaciones fallidas." >&2
  exit 1
fi
echo "Todo bien."
