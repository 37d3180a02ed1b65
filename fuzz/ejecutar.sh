#!/usr/bin/env bash
# Builds the fuzz targets with clang (libFuzzer, AddressSanitizer, UndefinedBehaviorSanitizer)
# and runs each for a bounded time. Usage: fuzz/ejecutar.sh [SECONDS per target, default 60]
# Findings are written to fuzz/salida/; keep each one as a regression input in fuzz/hallazgos/.
set -euo pipefail
cd "$(dirname "$0")/.."
segundos=${1:-60}
dir=build-fuzz
cmake -S . -B "$dir" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCMAKE_CXX_COMPILER=clang++ \
      -DTULMA_FUZZ=ON -DTULMA_PRUEBAS=OFF -DTULMA_BENCH=OFF \
      -DCMAKE_CXX_FLAGS="-fsanitize=fuzzer-no-link,address,undefined -fno-sanitize-recover=undefined" \
      >/dev/null
cmake --build "$dir" --target fuzz_peticion fuzz_escena
mkdir -p fuzz/salida/peticion fuzz/salida/escena
# Seeds: the project's request examples and every scene fixture.
semillas_escena=$(mktemp -d)
find escenas tests -name '*.json' -exec cp {} "$semillas_escena"/ \; 2>/dev/null || true
estado=0
"$dir/fuzz/fuzz_peticion" -max_total_time="$segundos" -max_len=4096 -timeout=10 \
    -artifact_prefix=fuzz/salida/peticion/ fuzz/salida/peticion fuzz/semillas/peticiones \
    fuzz/hallazgos || estado=1
"$dir/fuzz/fuzz_escena" -max_total_time="$segundos" -max_len=65536 -timeout=10 \
    -artifact_prefix=fuzz/salida/escena/ fuzz/salida/escena "$semillas_escena" || estado=1
rm -rf "$semillas_escena"
exit $estado
