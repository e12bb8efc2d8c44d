#!/bin/sh
# The whole-ledger benchmark: `--analyze` and `--precheck` of a generated sales ledger of
# 1,000,000 lines (every line is read), each timed with its peak memory, median of the
# runs. Usage: bench/analyze/run_1m.sh [BUILD_DIR] [DATA_DIR] [RUNS]
set -eu
here=$(cd "$(dirname "$0")" && pwd)
build=${1:-$here/../../build}
data=${2:-/tmp/hj-bench-1m}
runs=${3:-3}
cmake --build "$build" --target hengjian >/dev/null
mkdir -p "$data"
ledger="$data/销售明细_衡测公司_1m.xlsx"
/usr/bin/python3 "$here/ledger_1m.py" "$ledger"
echo "load average: $(cut -d' ' -f1-3 /proc/loadavg)"
measure() {
    label=$1
    shift
    : >"$data/.runs"
    i=0
    while [ "$i" -lt "$runs" ]; do
        TMPDIR="$data" /usr/bin/time -f '%e %M' -o "$data/.t" "$build/hengjian" "$@" >/dev/null 2>"$data/.err" || {
            cat "$data/.err" >&2
            exit 1
        }
        tail -n 1 "$data/.t" >>"$data/.runs"
        i=$((i + 1))
    done
    sort -n "$data/.runs" | awk -v label="$label" '{ w[NR] = $1; m[NR] = $2 } END {
        k = int((NR + 1) / 2); printf "%-10s median wall %6.2f s   peak %6.0f MB   (runs: %d)\n", label, w[k], m[k] / 1024, NR }'
}
measure analyze --analyze --out "$data/out" "$ledger"
measure precheck --precheck "$ledger"
TMPDIR="$data" "$build/hengjian" --precheck "$ledger" | tr ',' '\n' | grep -E '"(rows|note|verdict)"'
