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
ours=$("$build/bench/xls/bench_read_xls" "$work/invoices.xls" 5)
echo "$ours"
theirs=$(/usr/bin/python3 "$here/time_xlrd.py" "$work/invoices.xls" 3)
echo "$theirs"
/usr/bin/python3 - "$ours" "$theirs" <<'PY'
import re, sys
def times(line):
    return [float(re.search(k + r" ([0-9.]+)", line).group(1)) for k in ("best", "median")]
(ob, om), (tb, tm) = times(sys.argv[1]), times(sys.argv[2])
print(f"ratio xlrd/ours: best {tb / ob:.1f}x, median {tm / om:.1f}x (a shared machine inflates medians)")
PY
