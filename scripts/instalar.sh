#!/usr/bin/env bash
# Installs what the agent, every one of its tests and its benchmarks need.
#
#   instalar.sh                    the Debian packages of the build (with the Linux desktop
#                                  backend and the snapshot picture) and of every test: a private
#                                  X server, a window manager, the accessibility bus, the GTK
#                                  and Qt applications and the browsers the real-desktop tests
#                                  drive; then the MCP clients of tests/mcp (`npm ci`, pinned by
#                                  its lock file)
#   instalar.sh herramientas       and what CI adds on top: clang with libFuzzer for the fuzz
#                                  targets, clang-format and clang-tidy for the style check
#   instalar.sh --escritorio-real  accepted for older instructions: the same as without it
set -euo pipefail
paquetes=(g++ cmake ninja-build nlohmann-json3-dev libutf8proc-dev libgtest-dev libgmock-dev
          libbenchmark-dev
          # the Linux desktop backend
          pkgconf libdbus-1-dev libatspi2.0-dev libx11-dev libxtst-dev libxrandr-dev
          libxres-dev libxkbcommon-x11-dev
          # the snapshot picture: drawing and its font
          libcairo2-dev libpng-dev zlib1g-dev fonts-dejavu-core
          # the real-desktop tests: the private desktop and what runs on it
          xvfb openbox at-spi2-core dbus-daemon dbus-bin x11-utils procps libgtk-3-dev
          gtk-3-examples gnome-calculator chromium firefox-esr python3-pyqt5 python3-pyqt6
          python3-pyatspi python3-dbus python3-gi gir1.2-gtk-3.0 libreoffice-writer
          libreoffice-calc libreoffice-gtk3 gedit gnome-text-editor)
for arg in "$@"; do
  case "$arg" in
    herramientas) paquetes+=(clang libclang-rt-dev clang-format clang-tidy) ;;
    --escritorio-real) ;;
    *) echo "uso: $0 [herramientas] [--escritorio-real]" >&2; exit 2 ;;
  esac
done
faltan=()
# Installed means installed: a package removed but not purged still answers `dpkg -s`.
instalado() { dpkg-query -W -f='${Status}' "$1" 2>/dev/null | grep -q 'install ok installed'; }
for p in "${paquetes[@]}"; do instalado "$p" || faltan+=("$p"); done
# npm installs the MCP clients of tests/mcp (`npm ci` there), which bring their own pinned Node;
# any npm will do, so one already on the machine is left alone.
command -v npm >/dev/null 2>&1 || faltan+=(nodejs npm)
if [ ${#faltan[@]} -gt 0 ]; then
  sudo_si_hace_falta() { if [ "$(id -u)" -eq 0 ]; then "$@"; else sudo "$@"; fi; }
  export DEBIAN_FRONTEND=noninteractive
  sudo_si_hace_falta apt-get update -qq
  sudo_si_hace_falta apt-get install -y -qq "${faltan[@]}"
fi
# The MCP clients, again only when the lock file is newer than what is installed.
mcp="$(dirname "$0")/../tests/mcp"
if [ ! -f "$mcp/node_modules/.package-lock.json" ] ||
   [ "$mcp/package-lock.json" -nt "$mcp/node_modules/.package-lock.json" ]; then
  (cd "$mcp" && npm ci --no-audit --no-fund --silent)
fi
