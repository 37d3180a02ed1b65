#!/usr/bin/env bash
# Configures, builds and runs every test. Extra arguments go to ctest.
set -euo pipefail
cd "$(dirname "$0")/.."
dir=${TULMA_BUILD:-build}
werror=OFF
[ "${CI:-}" = "true" ] && werror=ON
cmake -S . -B "$dir" -G Ninja -DCMAKE_BUILD_TYPE="${TULMA_TIPO:-RelWithDebInfo}" \
      -DTULMA_WERROR=$werror -DTULMA_BENCH="${TULMA_BENCH:-ON}" \
      -DCMAKE_CXX_FLAGS="${TULMA_FLAGS:-}" >/dev/null
cmake --build "$dir"
nucleos=$(getconf _NPROCESSORS_ONLN 2>/dev/null || echo 2)
ctest --test-dir "$dir" --output-on-failure -j"$nucleos" "$@"
