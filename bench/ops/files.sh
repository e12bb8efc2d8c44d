#!/bin/sh
# The operational benchmark through the program as a user runs it: `hengjian --analyze`
# on the voucher journal and on the payroll workbook written by make_files.py (read,
# recognise, tab, write), three runs each with CPU time and peak memory.
# Usage: bench/ops/files.sh [BUILD_DIR] [DATA_DIR]
set -eu
here=$(cd "$(dirname "$0")" && pwd)
root=$(cd "$here/../.." && pwd)
build=${1:-$root/build}
data=${2:-/tmp/hj-bench-ops}
mkdir -p "$data"
[ -f "$data/工资表_2024.xlsx" ] || /usr/bin/python3 "$here/make_files.py" "$data"
cmake --build "$build" --target hengjian >/dev/null
echo "load $(cut -d' ' -f1-3 /proc/loadavg) on $(nproc) cores (target: under 1 s each)"
for f in 凭证序时簿_2024.xlsx 工资表_2024.xlsx; do
    for i in 1 2 3; do
        rm -rf "$data/out"
        TMPDIR=$data /usr/bin/time -f "$f: %e s wall, %U s user, %S s sys, peak %M KB" \
            "$build/hengjian" --analyze --out "$data/out" "$data/$f" 2>&1 >/dev/null | tail -1
    done
done
