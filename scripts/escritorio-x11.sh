#!/usr/bin/env bash
# A private X11 desktop with its own accessibility bus, for the real-desktop tests and benchmarks.
#
#   escritorio-x11.sh start [APP…]   start Xvfb, a session bus, the accessibility bus and its
#                                    registry, openbox, then each APP (one command line per
#                                    argument); wait until every APP shows a window and is listed
#                                    by the registry
#   escritorio-x11.sh env            print the environment of the running desktop (for eval)
#   escritorio-x11.sh stop           end exactly the processes `start` started, children first
#
# Everything lives in one state folder, $TULMA_ESCRITORIO_DIR (default
# /tmp/tulma-escritorio-$UID), so several desktops can run side by side. Nothing listens on TCP,
# and the runtime and config folders are private to the desktop: the applications started here
# never see the user's own session or settings.
set -euo pipefail

dir="${TULMA_ESCRITORIO_DIR:-/tmp/tulma-escritorio-$(id -u)}"
libexec=/usr/libexec
[ -x "$libexec/at-spi-bus-launcher" ] || libexec=/usr/lib/at-spi2-core

uso() { echo "uso: $0 start [APP…] | stop | env" >&2; exit 2; }
fallo() { echo "escritorio-x11: $*" >&2; exit 1; }

# Records a started pid with a short label; `stop` reads the file bottom up.
anotar() { echo "$1 $2" >>"$dir/pids"; }

# The descendants of a pid, deepest first (a launcher's own children die before it).
descendientes() {
  local hijo
  for hijo in $(ps -o pid= --ppid "$1" 2>/dev/null); do
    descendientes "$hijo"
    echo "$hijo"
  done
}

# Alive and not a zombie (an orphan's zombie stays until its new parent reaps it).
vivo() {
  local estado
  estado=$(ps -o stat= -p "$1" 2>/dev/null) || return 1
  [ -n "$estado" ] && [ "${estado:0:1}" != Z ]
}

parar() {
  [ -f "$dir/pids" ] || return 0
  local pid etiqueta h todos=() i vivos
  # Last started first (applications, openbox, the registry, the buses, the X server), and each
  # one's descendants before it.
  while read -r pid etiqueta; do
    for h in $(descendientes "$pid"); do todos+=("$h"); done
    todos+=("$pid")
  done < <(tac "$dir/pids")
  for pid in "${todos[@]}"; do kill -TERM "$pid" 2>/dev/null || true; done
  for i in $(seq 1 100); do
    vivos=0
    for pid in "${todos[@]}"; do vivo "$pid" && vivos=1 && break; done
    [ "$vivos" -eq 0 ] && break
    sleep 0.02
  done
  for pid in "${todos[@]}"; do kill -KILL "$pid" 2>/dev/null || true; done
  rm -f "$dir/pids" "$dir/entorno"
}

entorno() {
  [ -f "$dir/entorno" ] || fallo "no hay ningún escritorio en marcha en $dir"
  cat "$dir/entorno"
}

# Waits up to $1 tenths of a second for the command in the other arguments to succeed.
esperar() {
  local decimas=$1 i
  shift
  for i in $(seq 1 "$decimas"); do "$@" >/dev/null 2>&1 && return 0; sleep 0.1; done
  return 1
}

ventanas_cliente() {
  xprop -root _NET_CLIENT_LIST 2>/dev/null | grep -o '0x[0-9a-f]*' | wc -l
}

aplicaciones_registro() {
  dbus-send --bus="$bus_a11y" --print-reply --dest=org.a11y.atspi.Registry \
    /org/a11y/atspi/accessible/root org.freedesktop.DBus.Properties.Get \
    string:org.a11y.atspi.Accessible string:ChildCount 2>/dev/null | awk '/int32/ {print $3}'
}

# How many of the started applications' processes the registry lists (other processes, such as
# the session bus's portal, may join it too and must not count).
registradas() {
  local nombre pid n=0
  for nombre in $(dbus-send --bus="$bus_a11y" --print-reply --dest=org.a11y.atspi.Registry \
      /org/a11y/atspi/accessible/root org.a11y.atspi.Accessible.GetChildren 2>/dev/null |
      awk -F'"' '/string/ {print $2}'); do
    pid=$(dbus-send --bus="$bus_a11y" --print-reply --dest=org.freedesktop.DBus / \
      org.freedesktop.DBus.GetConnectionUnixProcessID "string:$nombre" 2>/dev/null |
      awk '/uint32/ {print $2}')
    [ -n "$pid" ] && grep -q "^$pid app-" "$dir/pids" && n=$((n + 1))
  done
  echo "$n"
}

hay_al_menos() { [ "$("$1")" -ge "$2" ] 2>/dev/null; }

arrancar() {
  [ -f "$dir/pids" ] && fallo "ya hay un escritorio en marcha en $dir (páralo antes)"
  for orden in Xvfb openbox dbus-daemon dbus-send xprop; do
    command -v "$orden" >/dev/null || fallo "falta $orden (scripts/instalar.sh)"
  done
  [ -x "$libexec/at-spi-bus-launcher" ] || fallo "falta at-spi-bus-launcher (at-spi2-core)"
  mkdir -p "$dir"
  chmod 700 "$dir"
  mkdir -p "$dir/runtime" "$dir/config/glib-2.0/settings" "$dir/cache" "$dir/datos"
  chmod 700 "$dir/runtime"
  : >"$dir/pids"
  # Whatever fails from here on ends what was started so far.
  trap 'parar' EXIT
  trap 'exit 1' INT TERM

  # The calculator would fetch currency rates from the internet at start.
  printf '[org/gnome/calculator]\nrefresh-interval=0\n' >"$dir/config/glib-2.0/settings/keyfile"

  # Xvfb picks a free display itself and writes its number to the descriptor.
  Xvfb -displayfd 3 -nolisten tcp -screen 0 1600x1000x24 >"$dir/xvfb.log" 2>&1 3>"$dir/display" &
  anotar $! xvfb
  esperar 100 test -s "$dir/display" || fallo "Xvfb no ha arrancado (mira $dir/xvfb.log)"
  export DISPLAY=":$(head -n1 "$dir/display")"

  export XDG_RUNTIME_DIR="$dir/runtime" XDG_CONFIG_HOME="$dir/config" XDG_CACHE_HOME="$dir/cache"
  export XDG_DATA_HOME="$dir/datos" GSETTINGS_BACKEND=keyfile
  export GDK_BACKEND=x11 GSK_RENDERER=cairo GTK_A11Y=atspi
  unset NO_AT_BRIDGE WAYLAND_DISPLAY

  # A session bus of its own that starts no service on demand: activated services (the desktop
  # portals, for one) detach from the bus that started them, so no stop could find them, and the
  # tests need none.
  cat >"$dir/sesion.conf" <<FIN
<!DOCTYPE busconfig PUBLIC "-//freedesktop//DTD D-BUS Bus Configuration 1.0//EN"
 "http://www.freedesktop.org/standards/dbus/1.0/busconfig.dtd">
<busconfig>
  <type>session</type>
  <listen>unix:dir=$dir/runtime</listen>
  <auth>EXTERNAL</auth>
  <policy context="default">
    <allow send_destination="*" eavesdrop="true"/>
    <allow eavesdrop="true"/>
    <allow own="*"/>
  </policy>
</busconfig>
FIN
  local salida
  salida=$(dbus-daemon --config-file="$dir/sesion.conf" --fork --print-address=1 --print-pid=1)
  export DBUS_SESSION_BUS_ADDRESS=$(echo "$salida" | sed -n 1p)
  anotar "$(echo "$salida" | sed -n 2p)" bus-sesion

  "$libexec/at-spi-bus-launcher" --launch-immediately >"$dir/atspi.log" 2>&1 &
  anotar $! bus-accesibilidad
  bus_a11y=""
  for _ in $(seq 1 100); do
    bus_a11y=$(dbus-send --session --print-reply --dest=org.a11y.Bus /org/a11y/bus \
      org.a11y.Bus.GetAddress 2>/dev/null | awk -F'"' '/string/ {print $2}') || true
    [ -n "$bus_a11y" ] && break
    sleep 0.1
  done
  [ -n "$bus_a11y" ] || fallo "el bus de accesibilidad no contesta (mira $dir/atspi.log)"

  "$libexec/at-spi2-registryd" >>"$dir/atspi.log" 2>&1 &
  anotar $! registro
  esperar 100 aplicaciones_registro || fallo "el registro de accesibilidad no ha arrancado"

  openbox --sm-disable >"$dir/openbox.log" 2>&1 &
  anotar $! openbox
  esperar 100 sh -c 'xprop -root _NET_SUPPORTING_WM_CHECK | grep -q window' ||
    fallo "openbox no ha arrancado"

  # What a real session sets for the toolkits that look before they join: Qt 5 looks for the
  # bus on the X root window, Qt 6 (and Chromium, Electron) join only when the session's
  # accessibility status says enabled as they start. The property is set once openbox holds
  # the X server: with no client left, Xvfb resets and drops the root window's properties.
  xprop -root -f AT_SPI_BUS 8s -set AT_SPI_BUS "$bus_a11y" ||
    fallo "no puedo poner AT_SPI_BUS en la ventana raíz"
  dbus-send --session --print-reply --dest=org.a11y.Bus /org/a11y/bus \
    org.freedesktop.DBus.Properties.Set string:org.a11y.Status string:IsEnabled \
    variant:boolean:true >/dev/null || fallo "no puedo encender la accesibilidad de la sesión"

  {
    echo "export DISPLAY='$DISPLAY'"
    echo "export DBUS_SESSION_BUS_ADDRESS='$DBUS_SESSION_BUS_ADDRESS'"
    echo "export TULMA_BUS_ACCESIBILIDAD='$bus_a11y'"
    echo "export XDG_RUNTIME_DIR='$XDG_RUNTIME_DIR' XDG_CONFIG_HOME='$XDG_CONFIG_HOME'"
    echo "export XDG_CACHE_HOME='$XDG_CACHE_HOME' XDG_DATA_HOME='$XDG_DATA_HOME'"
    echo "export GSETTINGS_BACKEND=keyfile GDK_BACKEND=x11 GSK_RENDERER=cairo GTK_A11Y=atspi"
    echo "unset NO_AT_BRIDGE WAYLAND_DISPLAY"
  } >"$dir/entorno"

  local n=0 app
  for app in "$@"; do
    # shellcheck disable=SC2086  # each argument is one command line
    $app >"$dir/app-$n.log" 2>&1 </dev/null &
    anotar $! "app-$n"
    n=$((n + 1))
  done
  if [ "$n" -gt 0 ]; then
    hay() { hay_al_menos ventanas_cliente "$n" && hay_al_menos registradas "$n"; }
    esperar 300 hay || fallo "no todos los programas han abierto su ventana (mira $dir/app-*.log)"
  fi
  trap - EXIT INT TERM
  echo "$DISPLAY"
}

case "${1:-}" in
  start) shift; arrancar "$@" ;;
  stop) parar ;;
  env) entorno ;;
  *) uso ;;
esac
