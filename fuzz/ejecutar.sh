#!/usr/bin/env bash
# Builds the fuzz targets with clang (libFuzzer, AddressSanitizer, UndefinedBehaviorSanitizer)
# and runs each for a bounded time. Usage: fuzz/ejecutar.sh [SECONDS per target, default 60]
# Every input kept in fuzz/hallazgos/TARGET/ is run first, so a finding kept there fails the run
# until it is fixed. New findings are written to fuzz/salida/TARGET/; keep each one in
# fuzz/hallazgos/TARGET/ once it is fixed.
set -euo pipefail
cd "$(dirname "$0")/.."
segundos=${1:-60}
dir=${TULMA_BUILD_FUZZ:-build-fuzz}
objetivos=(peticion escena hostil mcp)
cmake -S . -B "$dir" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
      -DCMAKE_CXX_COMPILER=clang++ -DTULMA_FUZZ=ON -DTULMA_PRUEBAS=OFF -DTULMA_BENCH=OFF \
      -DCMAKE_CXX_FLAGS="-fsanitize=fuzzer-no-link,address,undefined -fno-sanitize-recover=undefined" \
      >/dev/null
cmake --build "$dir" -j8 --target "${objetivos[@]/#/fuzz_}"

# Seeds: the project's request examples for peticion, every scene fixture for escena, and the
# kept findings of each target.
semillas_escena=$(mktemp -d)
trap 'rm -rf "$semillas_escena"' EXIT
find escenas tests -name '*.json' -exec cp {} "$semillas_escena"/ \; 2>/dev/null || true
declare -A semillas=([peticion]=fuzz/semillas/peticiones [escena]="$semillas_escena" [hostil]=fuzz/semillas/hostil
                   [mcp]=fuzz/semillas/mcp)
declare -A largo=([peticion]=4096 [escena]=65536 [hostil]=4096 [mcp]=8192)

estado=0
for o in "${objetivos[@]}"; do
  mkdir -p "fuzz/salida/$o" "fuzz/hallazgos/$o" "${semillas[$o]}"
  echo "== fuzz_$o, $segundos s"
  "$dir/fuzz/fuzz_$o" -max_total_time="$segundos" -max_len="${largo[$o]}" -timeout=10 \
      -artifact_prefix="fuzz/salida/$o/" "fuzz/salida/$o" "${semillas[$o]}" "fuzz/hallazgos/$o" \
      || estado=1
done
exit $estado
