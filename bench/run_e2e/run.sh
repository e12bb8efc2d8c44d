#!/bin/sh
# End-to-end figures of one batch run over 100,000 invoice lines (about 2,000 purchase
# batches for the control-testing sample) and a voucher journal of 100,000 lines: wall time of
# `hengjian --run` (read, recognise, ingest, compute, verify, render both views) with the
# share of each stage, and, from the same run, the time an independent reader (openpyxl,
# read-only) takes merely to read the same workbook.
# Usage: bench/run_e2e/run.sh [BUILD_DIR]   (default: build)
set -eu
here=$(cd "$(dirname "$0")" && pwd)
root=$(cd "$here/../.." && pwd)
build=${1:-$root/build}
data=$build/bench_run_e2e
exe=$build/hengjian
[ -x "$exe" ] || { echo "build $exe first (cmake --build $build --target hengjian)" >&2; exit 1; }
if [ ! -f "$data/case_bench.json" ] || [ ! -f "$data/凭证序时簿_2023-2024.xlsx" ]; then
    echo "generating inputs in $data ..." >&2
    /usr/bin/python3 "$here/generate.py" "$data"
fi
xlsx="$data/发票明细_2023-2024.xlsx"
journal="$data/凭证序时簿_2023-2024.xlsx"
out=$(mktemp -d)
trap 'rm -rf "$out"' EXIT

now() { date +%s.%N; }
echo "== hengjian --run (3 runs) =="
for i in 1 2 3; do
    t0=$(now)
    "$exe" --run --timings --case "$data/case_bench.json" --out "$out" "$xlsx" "$journal" >"$out/run.json" 2>"$out/err.txt"
    t1=$(now)
    echo "run $i: $(awk "BEGIN{printf \"%.3f\", $t1 - $t0}") s wall"
done
grep -A12 '耗时分布' "$out/err.txt"
/usr/bin/python3 - "$out/run.json" <<'PY'
import json, sys
r = json.load(open(sys.argv[1], encoding="utf-8"))
m = r["metrics"]
print("ledger:", [(e["sheet"], e["type"], e["rows"]) for e in r["ledger"]])
print("panels:", {k: v["status"] for k, v in r["panels"].items()})
print("采购发票行数 %s  销售发票行数 %s  关联方采购占比 %.4f" % (m.get("采购发票行数"), m.get("销售发票行数"), m.get("关联方采购占比") or 0))
print("K04批次总体数 %s  K04样本批次数 %s  C01匹配行数 %s  进项税额转出率 %s" % (m.get("K04批次总体数"), m.get("K04样本批次数"), m.get("C01匹配行数"), m.get("进项税额转出率")))
PY
ls -l "$out"/view_*.html | awk '{print $5, $NF}'

echo "== peer: openpyxl read-only, values only, same files =="
/usr/bin/python3 - "$xlsx" "$journal" <<'PY'
import sys, time
from openpyxl import load_workbook
t = time.perf_counter()
n = 0
for path in sys.argv[1:]:
    wb = load_workbook(path, read_only=True, data_only=True)
    n += sum(1 for ws in wb.worksheets for _ in ws.iter_rows(values_only=True))
print("openpyxl: %d rows in %.3f s" % (n, time.perf_counter() - t))
PY
