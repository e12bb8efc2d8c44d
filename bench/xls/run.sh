#!/bin/sh
# Benchmark of the .xls reader against python3-xlrd on the same file in one run:
# a 200,000-row x 10-column invoice list written as BIFF8 over sheets of at most
# 65,536 rows (by our own writer, no office suite needed). Prints both timings and
# the ratio. Usage: bench/xls/run.sh [BUILD_DIR]   (default: build)
set -eu
here=$(cd "$(dirname "$0")" && pwd)
root=$(cd "$here/../.." && pwd)
build=${1:-$root/build}
cmake --build "$build" --target bench_read_xls >/dev/null
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
/usr/bin/python3 "$here/make_invoices.py" "$work/invoices.xls"
ls -l "$work/invoices.xls" | awk '{printf "file: %.1f MB\n", $5 / 1048576}'
ours=$("$build/bench/xls/bench_read_xls" "$work/invoices.xls" 3)
echo "$ours"
theirs=$(/usr/bin/python3 "$here/time_xlrd.py" "$work/invoices.xls" 3)
echo "$theirs"
/usr/bin/python3 - "$ours" "$theirs" <<'PY'
import re, sys
o = float(re.search(r"median ([0-9.]+)", sys.argv[1]).group(1))
t = float(re.search(r"median ([0-9.]+)", sys.argv[2]).group(1))
print(f"ratio (xlrd median / ours median): {t / o:.1f}x")
PY
