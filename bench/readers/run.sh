#!/bin/sh
# Reader benchmark: read_all_sheets on a 200,000-row x 10-column invoice list (.xlsx) and
# on a sheet that declares the whole grid but holds 30 rows, with openpyxl (read-only)
# and SheetJS (dense) timed on the same files in the same run.
#
# usage: bench/readers/run.sh [BUILD_DIR]   (BUILD_DIR holds libhj.a; default ./build)
# SheetJS is taken from bench/node_modules (npm install --prefix bench xlsx); without it
# that peer is skipped.
set -eu
HERE=$(cd "$(dirname "$0")" && pwd)
ROOT=$(cd "$HERE/../.." && pwd)
BUILD=${1:-$ROOT/build}
OUT=$ROOT/bench/out/readers
mkdir -p "$OUT"

cmake --build "$BUILD" --target hj >/dev/null
CXX=${CXX:-g++}
$CXX -O2 -std=c++20 -o "$OUT/gen_invoices" "$HERE/gen_invoices.cpp" $(pkg-config --cflags --libs xlsxwriter)
$CXX -O2 -std=c++20 -I"$ROOT/src" -o "$OUT/bench_read" "$HERE/bench_read.cpp" "$BUILD/libhj.a" \
    $(pkg-config --libs libzip expat zlib) -lcrypto
$CXX -O2 -std=c++20 -I"$ROOT/src" -o "$OUT/bench_sheet_paths" "$HERE/bench_sheet_paths.cpp" "$BUILD/libhj.a" \
    $(pkg-config --libs libzip expat zlib) -lcrypto
[ -f "$OUT/invoices_200k.xlsx" ] || "$OUT/gen_invoices" "$OUT"

field() { echo "$1" | tr ' ' '\n' | sed -n "s/^$2=//p"; }
ratio() { awk -v a="$1" -v b="$2" 'BEGIN { if (b > 0) printf "%.1f", a / b; else print "-" }'; }

echo "machine: $(nproc) cores, load $(cut -d' ' -f1-3 /proc/loadavg)"
for f in invoices_200k.xlsx declared_full_30_rows.xlsx; do
    echo "== $f ($(du -h "$OUT/$f" | cut -f1))"
    ours=$("$OUT/bench_read" "$OUT/$f" 3)
    echo "hengjian   $ours"
    "$OUT/bench_sheet_paths" "$OUT/$f" 3 | sed 's/^/  sheets by /'
    py=$(/usr/bin/python3 "$HERE/peer_openpyxl.py" "$OUT/$f" 1)
    echo "openpyxl   $py"
    echo "ratio openpyxl/hengjian: $(ratio "$(field "$py" seconds)" "$(field "$ours" seconds)")x"
    if [ -d "$ROOT/bench/node_modules/xlsx" ]; then
        js=$(NODE_PATH="$ROOT/bench/node_modules" node --max-old-space-size=4096 "$HERE/peer_sheetjs.js" "$OUT/$f" 1)
        echo "sheetjs    $js"
        echo "ratio sheetjs/hengjian: $(ratio "$(field "$js" seconds)" "$(field "$ours" seconds)")x"
    fi
done
