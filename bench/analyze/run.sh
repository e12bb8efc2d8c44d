#!/bin/sh
# The dashboard benchmark: generates the four inputs once (seeded) and times
# `hengjian --analyze` per stage and the pre-check. Usage: bench/analyze/run.sh [BUILD_DIR] [DATA_DIR]
set -e
here=$(cd "$(dirname "$0")" && pwd)
build=${1:-$here/../../build}
data=${2:-/tmp/hj-bench-analyze}
cmake --build "$build" --target hengjian >/dev/null
/usr/bin/python3 "$here/generate.py" "$data"
/usr/bin/python3 "$here/measure.py" "$build/hengjian" "$data"
