#!/bin/sh
# Writes what the program makes of every workbook among the test fixtures and the
# benchmark inputs into one folder, so two builds can be compared with `diff -r`:
# per file the --inspect, --precheck, --run and --analyze outputs (the report page and
# its summary), one --run over the five audit fixtures together, and --analyze and
# --precheck over three sets of files at once. The minute stamp of the summary is masked;
# everything else is kept as written.
# Usage: bench/analyze/snapshot.sh HENGJIAN OUT_DIR [DATA_DIR]
#   DATA_DIR holds the benchmark inputs (generated there when missing).
#   HJ_SNAP_SCRATCH names the scratch folder, so snapshots taken at the same time by
#   different people do not write into each other's; keep it the same for two snapshots
#   that are compared, since paths inside the outputs name it.
set -u
exe=$(realpath "$1")
out=$2
here=$(cd "$(dirname "$0")" && pwd)
root=$(cd "$here/../.." && pwd)
data=${3:-/tmp/hj-snapshot-data}
case=$root/tests/selftest_case.json
# Paths inside the outputs must not depend on where the snapshot goes.
scratch=${HJ_SNAP_SCRATCH:-/tmp/hj-snapshot-scratch}

[ -f "$data/analyze/库存表_上海衡测制造有限公司_2024.xlsx" ] || /usr/bin/python3 "$here/generate.py" "$data/analyze" >/dev/null
mkdir -p "$data/ops"
[ -f "$data/ops/工资表_2024.xlsx" ] || /usr/bin/python3 "$root/bench/ops/make_files.py" "$data/ops" >/dev/null
[ -f "$data/e2e/case_bench.json" ] || /usr/bin/python3 "$root/bench/run_e2e/generate.py" "$data/e2e" >/dev/null

rm -rf "$out" "$scratch"
mkdir -p "$out" "$scratch/tmp"
export TMPDIR=$scratch/tmp

files=$( (cd "$root" && find tests/fixture tests/fixtures -type f ! -path '*fuzz_seeds*' \
            \( -name '*.xlsx' -o -name '*.xls' -o -name '*.xml' -o -name '*.html' -o -name '*.csv' -o -name '*.docx' \) |
          sed "s|^|$root/|"; find "$data" -type f \( -name '*.xlsx' -o -name '*.xls' \)) | LC_ALL=C sort)

# Copies the reports of the last --analyze into folder $1, the minute stamp masked.
keep_reports() {
    for r in "$scratch/analyze"/*; do
        [ -f "$r" ] || continue
        case $r in
            *.summary.json) sed 's/"at": "[^"]*"/"at": "MASKED"/' "$r" >"$1/$(basename "$r")" ;;
            *) cp "$r" "$1/" ;;
        esac
    done
}

n=0
for f in $files; do
    n=$((n + 1))
    id=$(printf '%03d' "$n")_$(basename "$f" | tr ' /' '__')
    d=$out/$id
    mkdir -p "$d"
    echo "$f" | sed "s|^$root/||; s|^$data/|DATA/|" >"$d/path"
    "$exe" --inspect "$f" >"$d/inspect.out" 2>"$d/inspect.err"
    echo "rc $?" >>"$d/inspect.err"
    "$exe" --precheck "$f" >"$d/precheck.out" 2>"$d/precheck.err"
    echo "rc $?" >>"$d/precheck.err"
    rm -rf "$scratch/run"
    "$exe" --run --case "$case" --out "$scratch/run" "$f" >"$d/run.out" 2>"$d/run.err"
    echo "rc $?" >>"$d/run.err"
    rm -rf "$scratch/analyze"
    "$exe" --analyze --out "$scratch/analyze" "$f" >"$d/analyze.out" 2>"$d/analyze.err"
    echo "rc $?" >>"$d/analyze.err"
    keep_reports "$d"
done

rm -rf "$scratch/run"
"$exe" --run --case "$case" --out "$scratch/run" "$root"/tests/fixture/*.xls* >"$out/run_fixture.out" 2>"$out/run_fixture.err"
echo "rc $?" >>"$out/run_fixture.err"

# Several files at once: sheets named after their file, one report over all of them.
together() {
    d=$out/together_$1
    shift
    mkdir -p "$d"
    rm -rf "$scratch/analyze"
    "$exe" --analyze --out "$scratch/analyze" "$@" >"$d/analyze.out" 2>"$d/analyze.err"
    echo "rc $?" >>"$d/analyze.err"
    keep_reports "$d"
    "$exe" --precheck "$@" >"$d/precheck.out" 2>"$d/precheck.err"
}
together fixture "$root"/tests/fixture/*.xls*
together analyze "$data"/analyze/*.xlsx
together trade "$root"/tests/fixtures/dashboards/*.xlsx
echo "$n files" >"$out/COUNT"
