#!/bin/sh
# Operational dashboard benchmark (payroll by month, voucher journal). Usage: bench/ops/run.sh [BUILD_DIR]
set -eu
here=$(cd "$(dirname "$0")" && pwd)
root=$(cd "$here/../.." && pwd)
build=${1:-$root/build}
cmake --build "$build" --target bench_ops >/dev/null
"$build/bench/ops/bench_ops" 5000 200000 3
