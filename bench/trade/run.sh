#!/bin/sh
# Trade dashboards benchmark. Usage: bench/trade/run.sh [BUILD_DIR]
set -eu
here=$(cd "$(dirname "$0")" && pwd)
root=$(cd "$here/../.." && pwd)
build=${1:-$root/build}
cmake --build "$build" --target bench_trade >/dev/null
"$build/bench/trade/bench_trade" 200000 3
