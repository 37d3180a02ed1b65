#!/usr/bin/env bash
# Parses every file of the macOS backend, and the Quartz canvas of src/dibujo/macos/, with
# warnings as errors. On a Mac the files are checked against the SDK; elsewhere against their own
# declarations (declaraciones_sistema.h, declaraciones_dibujo.h), since they are only built on
# Apple. Exits non-zero on the first file that does not parse.
#
# C++ files are parsed twice: as Objective-C++ (what the SDK-less check sees of every file) and
# as plain C++ (how they are built), so that no Objective-C slips into them. Without the SDK the
# Objective-C++ files are parsed once more as if against an SDK before macOS 14, which lacks
# the cooperative activation call.
#
# Without the SDK it then builds the C++ files against the stand-in services of sin_sdk/ and runs
# their tests: conversions, the release of every Create and Copy, and the job queue's order.
set -euo pipefail

raiz="$(cd "$(dirname "${BASH_SOURCE[0]}")/../../.." && pwd)"
cd "$raiz"

compilador="${CLANGXX:-}"
if [[ -z "$compilador" ]]; then
  for candidato in clang++ clang++-14; do
    if command -v "$candidato" >/dev/null 2>&1; then
      compilador="$candidato"
      break
    fi
  done
fi
if [[ -z "$compilador" ]]; then
  echo "comprobar-sintaxis: no clang++ found" >&2
  exit 1
fi

# A definition without an earlier declaration is an error: it is how a factory or service whose
# signature drifted from its header would show, since nothing here links.
opciones=(-std=c++20 -fsyntax-only -Wall -Wextra -Wmissing-prototypes -Werror -I src)
if [[ "$(uname)" == "Darwin" ]]; then
  # The host's own architecture, as the build defaults to.
  opciones+=(-mmacosx-version-min=12.0)
  if command -v brew >/dev/null 2>&1; then
    opciones+=(-I "$(brew --prefix)/include")
  fi
else
  # Automatic reference counting needs the modern Objective-C runtime, which a Mac target
  # implies and another target must name.
  opciones+=(-fobjc-runtime=macosx-12.0)
fi
objc=(-x objective-c++ -fobjc-arc)

shopt -s nullglob
cpp=(src/platform/macos/*.cpp)
mm=(src/platform/macos/*.mm)
dibujo=(src/dibujo/macos/*.cpp)
if (( ${#cpp[@]} + ${#mm[@]} == 0 || ${#dibujo[@]} == 0 )); then
  echo "comprobar-sintaxis: no backend files found" >&2
  exit 1
fi

for archivo in "${cpp[@]}" "${dibujo[@]}"; do
  "$compilador" "${objc[@]}" "${opciones[@]}" "$archivo"
  "$compilador" -x c++ "${opciones[@]}" "$archivo"
done
for archivo in "${mm[@]}"; do
  "$compilador" "${objc[@]}" "${opciones[@]}" "$archivo"
  if [[ "$(uname)" != "Darwin" ]]; then
    "$compilador" "${objc[@]}" "${opciones[@]}" -D__MAC_OS_X_VERSION_MAX_ALLOWED=130000 "$archivo"
  fi
done
echo "comprobar-sintaxis: $(( ${#cpp[@]} + ${#mm[@]} + ${#dibujo[@]} )) files parse"

if [[ "$(uname)" != "Darwin" ]]; then
  trabajo="$(mktemp -d)"
  trap 'rm -rf "$trabajo"' EXIT
  # The sanitizers where this clang has their run-time libraries.
  sanear=("-fsanitize=address,undefined" -fno-sanitize-recover=undefined)
  echo 'int main() { return 0; }' >"$trabajo/vacio.cpp"
  if ! "$compilador" "${sanear[@]}" "$trabajo/vacio.cpp" -o "$trabajo/vacio" 2>/dev/null; then
    sanear=()
  fi
  "$compilador" -std=c++20 -g -Wall -Wextra -Wmissing-prototypes -Werror "${sanear[@]}" -I src \
    src/platform/macos/sin_sdk/*.cpp "${cpp[@]}" -lgtest -lgtest_main -pthread \
    -o "$trabajo/prueba"
  # The stand-in never frees what it hands out, so that a use after release can be caught.
  ASAN_OPTIONS=detect_leaks=0 "$trabajo/prueba" --gtest_brief=1
fi
