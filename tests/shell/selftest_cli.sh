#!/usr/bin/env bash
# The self-test as a user starts it: no display, --selftest after other arguments, the
# report on standard output equal to selftest.txt, exit status 0 even for a failed check.
set -euo pipefail
exe="$1"; src="$2"
tmp="$(mktemp -d)"; trap 'rm -rf "$tmp"' EXIT
export TMPDIR="$tmp"
unset DISPLAY WAYLAND_DISPLAY

out="$(env -u DISPLAY "$exe" --case "$src/tests/selftest_case.json" --selftest)"
[ "$out" = "$(cat "$tmp/hengjian/selftest.txt")" ] || { echo "stdout and selftest.txt differ"; exit 1; }
case "$out" in *✗*) echo "$out"; echo "not a clean run"; exit 1;; esac
[ "$(printf '%s\n' "$out" | tail -n 1)" = "自检完成。" ] || { echo "$out"; exit 1; }
printf '%s\n' "$out" | grep -q '^✓ 案卷载入: 指定案卷' || { echo "$out"; exit 1; }

set +e
out="$("$exe" --selftest --case "$tmp/missing.json")"; rc=$?
set -e
[ $rc -eq 0 ] || { echo "exit status $rc for a failed check"; exit 1; }
printf '%s\n' "$out" | grep -q '^✗ 自检失败: ' || { echo "$out"; exit 1; }
echo ok
