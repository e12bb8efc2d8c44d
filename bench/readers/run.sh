#!/bin/sh
# Reader benchmark: read_all_sheets on a 200,000-row x 10-column invoice list (.xlsx) and
# on a sheet that declares the whole grid but holds 30 rows, with openpyxl (read-only)
# and SheetJS (dense) timed on the same files in the same run.
#
# usage: bench/readers/run.sh [BUILD_DIR]   (default ./build, a Release build)
# SheetJS is taken from bench/node_modules (npm ci --prefix bench); without it that peer
# is skipped.
#
# This host's speed wanders by a factor of two within minutes, so the script times a
# fixed arithmetic loop before and after, and compares the peers with the median of
# seven reads, each in a new process (as the program meets a file), printing all seven.
set -eu
HERE=$(cd "$(dirname "$0")" && pwd)
ROOT=$(cd "$HERE/../.." && pwd)
BUILD=${1:-$ROOT/build}
OUT=$ROOT/bench/out/readers
mkdir -p "$OUT"
RUNS=7

cmake --build "$BUILD" --target bench_read bench_sheet_paths bench_gen_invoices bench_spin >/dev/null
B=$BUILD/bench/readers
[ -f "$OUT/invoices_200k.xlsx" ] || "$B/bench_gen_invoices" "$OUT"

field() { echo "$1" | tr ' ' '\n' | sed -n "s/^$2=//p"; }
ratio() { awk -v a="$1" -v b="$2" 'BEGIN { if (b > 0) printf "%.1f", a / b; else print "-" }'; }
median() { tr ' ' '\n' | grep . | sort -g | awk '{ v[NR] = $1 } END { print v[int((NR + 1) / 2)] }'; }

echo "machine: $(nproc) cores, load $(cut -d' ' -f1-3 /proc/loadavg)"
echo "fixed loop before: $("$B/bench_spin") s"
for f in invoices_200k.xlsx declared_full_30_rows.xlsx; do
    echo "== $f ($(du -h "$OUT/$f" | cut -f1))"
    times=""
    for i in $(seq $RUNS); do
        line=$("$B/bench_read" "$OUT/$f" 1)
        times="$times $(field "$line" seconds)"
    done
    ours=$(echo "$times" | median)
    echo "hengjian   median=$ours of$times (new process each)"
    echo "           last: $line"
    "$B/bench_read" "$OUT/$f" 3 | sed 's/^/hengjian   3 reads in one process: /'
    "$B/bench_sheet_paths" "$OUT/$f" 3 | sed 's/^/  sheets by /'
    py=$(/usr/bin/python3 "$HERE/peer_openpyxl.py" "$OUT/$f" 1)
    echo "openpyxl   $py"
    echo "ratio openpyxl/hengjian (median): $(ratio "$(field "$py" seconds)" "$ours")x"
    if [ -d "$ROOT/bench/node_modules/xlsx" ]; then
        js=$(NODE_PATH="$ROOT/bench/node_modules" node --max-old-space-size=4096 "$HERE/peer_sheetjs.js" "$OUT/$f" 1)
        echo "sheetjs    $js"
        echo "ratio sheetjs/hengjian (median): $(ratio "$(field "$js" seconds)" "$ours")x"
    fi
done
echo "fixed loop after: $("$B/bench_spin") s"
