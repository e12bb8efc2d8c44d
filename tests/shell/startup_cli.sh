#!/usr/bin/env bash
# Start-up as users meet it, without a display: the batch modes never need the window
# module, and a window start that cannot go on says why on standard error and ends with
# status 1 (a missing window module; no usable run folder).
# usage: startup_cli.sh HENGJIAN SOURCE_DIR
set -euo pipefail
exe="$1"; src="$2"
tmp="$(mktemp -d)"; trap 'rm -rf "$tmp"' EXIT
unset DISPLAY WAYLAND_DISPLAY
fail() { echo "FAIL: $*" >&2; exit 1; }

# The executable itself links no toolkit and no web view.
if ldd "$exe" | grep -Ei 'gtk|gdk|webkit|javascriptcore|soup|cairo|pango'; then fail "the program links window libraries"; fi

# A copy of the program with no window module anywhere near it.
mkdir -p "$tmp/prog" "$tmp/run"
cp "$exe" "$tmp/prog/hengjian"
bare="$tmp/prog/hengjian"
export TMPDIR="$tmp/run"
book="$(ls "$src"/tests/fixture/*.xls* | head -n 1)"

out="$("$bare" --inspect "$book")" || fail "--inspect without the window module"
[ -n "$out" ] || fail "--inspect printed nothing"
"$bare" --render --out "$tmp/pages" >/dev/null || fail "--render without the window module"
[ -s "$tmp/pages/view_flow.html" ] || fail "--render wrote no flow view"

# The self-test runs its other checks and fails only the window line, naming the module.
report="$("$bare" --selftest)"
printf '%s\n' "$report" | grep -q '^✓ JS 桥面: ' || fail "self-test: $report"
printf '%s\n' "$report" | grep -q '^✗ 自检失败: .*找不到窗口组件 .*hengjian-window.so' || fail "self-test: $report"

set +e
"$bare" >"$tmp/out" 2>"$tmp/err"; rc=$?
set -e
[ $rc -eq 1 ] || fail "window start without the module: status $rc"
grep -q '^衡鉴启动失败。$' "$tmp/err" || fail "no fatal message: $(cat "$tmp/err")"
grep -q '找不到窗口组件 .*hengjian-window.so，请重新安装衡鉴' "$tmp/err" || fail "no reason: $(cat "$tmp/err")"
grep -q '找不到窗口组件' "$tmp/run/hengjian/crash.log" || fail "the crash log has no entry"

# A broken module beside the program: not a library, or a library of something else.
for kind in garbage foreign; do
  if [ $kind = garbage ]; then echo "not a library" >"$tmp/prog/hengjian-window.so"; want='窗口组件无法载入：'
  else cp "$(ldconfig -p | awk '/libz\.so\.1 /{print $NF; exit}')" "$tmp/prog/hengjian-window.so"; want='与本程序不是同一版本'; fi
  set +e
  "$bare" >"$tmp/out" 2>"$tmp/err"; rc=$?
  set -e
  [ $rc -eq 1 ] || fail "$kind module: status $rc"
  grep -q "$want" "$tmp/err" || fail "$kind module: $(cat "$tmp/err")"
  "$bare" --inspect "$book" >/dev/null || fail "--inspect beside a $kind module"
done

# Neither run folder name can be had: a file holds one, a link the other.
mkdir -p "$tmp/blocked"
: >"$tmp/blocked/hengjian"
ln -s /tmp "$tmp/blocked/hengjian-$(id -u)"
set +e
TMPDIR="$tmp/blocked" "$exe" >"$tmp/out" 2>"$tmp/err"; rc=$?
set -e
[ $rc -eq 1 ] || fail "no run folder: status $rc"
grep -q '^衡鉴启动失败。$' "$tmp/err" || fail "no fatal message: $(cat "$tmp/err")"
grep -q "无法建立工作目录：$tmp/blocked/hengjian（已有同名的文件）与 $tmp/blocked/hengjian-$(id -u)（是一个链接）都不可用" "$tmp/err" ||
  fail "the reason is not named: $(cat "$tmp/err")"
[ -f "$tmp/blocked/hengjian" ] && [ -L "$tmp/blocked/hengjian-$(id -u)" ] || fail "the blocking entries were touched"
echo ok
