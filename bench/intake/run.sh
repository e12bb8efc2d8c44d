#!/bin/sh
# Recognition and record-extraction benchmark. Usage: bench/intake/run.sh [BUILD_DIR]
set -eu
here=$(cd "$(dirname "$0")" && pwd)
root=$(cd "$here/../.." && pwd)
build=${1:-$root/build}
cmake --build "$build" --target bench_recog >/dev/null
"$build/bench/intake/bench_recog" 200000 5
