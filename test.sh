#!/usr/bin/env bash
# Installs what is missing, builds, and runs every test: the Release build with its
# unit, page and window tests and the installed package's self-test, then a clang build under AddressSanitizer/UBSan that
# runs the unit tests again and the fuzz targets briefly on their seed corpora.
set -euo pipefail
cd "$(dirname "$0")"
scripts/install-deps.sh
jobs=$(nproc)

cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=Release
cmake --build build -j "$jobs"
ctest --test-dir build --output-on-failure -j "$jobs"
scripts/package-check.sh

cmake -S . -B build-asan -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ \
  -DHJ_SANITIZE=ON -DHJ_FUZZ=ON -DHJ_WITH_GUI=OFF
cmake --build build-asan -j "$jobs"
ASAN_OPTIONS=detect_leaks=1:abort_on_error=1 UBSAN_OPTIONS=halt_on_error=1:print_stacktrace=1 \
  ctest --test-dir build-asan --output-on-failure -j "$jobs" -LE 'browser|gui'
