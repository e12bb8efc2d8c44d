#!/bin/sh
# Builds and runs the page-rendering benchmark: bench/pages/run.sh [build-dir]
set -e
build=${1:-build}
cmake --build "$build" -j2 --target bench_pages
"$build/bench/pages/bench_pages"
