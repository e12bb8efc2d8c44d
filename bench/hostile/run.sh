#!/bin/sh
# Times `--inspect` on every hostile reproducer: wall seconds, CPU seconds and peak memory
# each. The generated files come from the hostile-files test, which keeps them in a
# folder of ours when asked. Usage: bench/hostile/run.sh [BUILD_DIR]
set -eu
here=$(cd "$(dirname "$0")" && pwd)
root=$(cd "$here/../.." && pwd)
build=${1:-$root/build}
cmake --build "$build" --target hengjian test_intake >/dev/null
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
HJ_KEEP_HOSTILE="$work" "$build/tests/test_intake" --gtest_filter='HostileFiles.ReadWithinOneGigabyteAndTheGuard' >/dev/null
cp "$root"/tests/fixtures/hostile/*.xlsx "$work"/
echo "load average: $(cut -d' ' -f1-3 /proc/loadavg)"
printf '%-50s %8s %8s %9s\n' file wall_s cpu_s peak_MB
for f in "$work"/*; do
    case "$f" in *.xls|*.xlsx) ;; *) continue ;; esac
    /usr/bin/time -f '%e %U %S %M' -o "$work/.t" "$build/hengjian" --inspect "$f" >/dev/null 2>&1 || true
    read -r wall user sys kb <<EOT
$(tail -n 1 "$work/.t")
EOT
    printf '%-50s %8s %8.2f %9.0f\n' "$(basename "$f")" "$wall" "$(echo "$user + $sys" | bc)" "$(echo "$kb / 1024" | bc)"
done
f="$work/xlsx_30mb_shared_string_in_33_cells.xlsx"
/usr/bin/time -f '%e %U %S %M' -o "$work/.t" "$build/hengjian" --dump "$f" >/dev/null 2>&1 || true
read -r wall user sys kb <<EOT
$(tail -n 1 "$work/.t")
EOT
printf '%-50s %8s %8.2f %9.0f\n' "--dump $(basename "$f")" "$wall" "$(echo "$user + $sys" | bc)" "$(echo "$kb / 1024" | bc)"
