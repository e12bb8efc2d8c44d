#!/usr/bin/env bash
# The package as a user gets it: cpack builds the .deb from build/, apt-get installs it
# (pulling in its declared dependencies), the installed program's self-test on its
# shipped case must be a clean packaged run, and the package is removed again.
set -euo pipefail
cd "$(dirname "$0")/.."
sudo_cmd=()
if [ "$(id -u)" -ne 0 ]; then sudo_cmd=(sudo); fi
export DEBIAN_FRONTEND=noninteractive

rm -f build/hengjian_*.deb
(cd build && cpack -G DEB >/dev/null)
deb="$(ls build/hengjian_*.deb | head -n 1)"
dpkg-deb -f "$deb" Depends | grep -q libwebkit2gtk-4.1 || { echo "no declared dependency on the web view library"; exit 1; }

"${sudo_cmd[@]}" apt-get purge -y -qq hengjian >/dev/null 2>&1 || true
trap '"${sudo_cmd[@]}" apt-get purge -y -qq hengjian >/dev/null 2>&1 || true' EXIT
"${sudo_cmd[@]}" apt-get install -y -qq --no-install-recommends "./$deb" >/dev/null

run="$(mktemp -d)"
report="$(env -u DISPLAY -u WAYLAND_DISPLAY TMPDIR="$run" /usr/bin/hengjian --selftest --case /usr/share/hengjian/tests/selftest_case.json)"
rm -rf "$run"
printf '%s\n' "$report"
fail() { echo "package check: $1" >&2; exit 1; }
printf '%s\n' "$report" | grep -q '^冻结: True  资源目录: /usr/share/hengjian/resources$' || fail "not recognised as a packaged run"
printf '%s\n' "$report" | grep -q '✗' && fail "the self-test is not clean"
[ "$(printf '%s\n' "$report" | tail -n 1)" = "自检完成。" ] || fail "the self-test did not finish"
printf '%s\n' "$report" | grep -q '^✓ 判型: ' || fail "the shipped fixtures were not read"
for entry in hengjian hengjian-dashboard; do
  [ -f "/usr/share/applications/$entry.desktop" ] || fail "no desktop entry $entry"
  desktop-file-validate "/usr/share/applications/$entry.desktop" || fail "desktop entry $entry does not validate"
  [ -f "/usr/share/icons/hicolor/scalable/apps/$entry.svg" ] || fail "no icon $entry"
done
grep -qx 'Exec=hengjian --dashboard' /usr/share/applications/hengjian-dashboard.desktop || fail "the dashboard launcher does not start the dashboard"
[ -f /usr/lib/hengjian/hengjian-window.so ] || fail "no window module"
if ldd /usr/bin/hengjian | grep -Eq 'gtk|webkit'; then fail "the program links the window libraries itself"; fi

# The installed program opens its windows: under a virtual display the start page asks
# the bridge for its first answer (the case summary in the audit window, the state in the
# dashboard window), which the program records; then it is stopped.
win="$(mktemp -d)"
cat >"$win/open.sh" <<'SH'
#!/bin/sh
# usage: open.sh DIR EXPECTED-LINE-PREFIX [OPTION]
/usr/bin/hengjian $3 --bridge-log "$1/bridge.log" >/dev/null 2>&1 &
p=$!
i=0
while [ $i -lt 900 ] && ! grep -qF "$2" "$1/bridge.log" 2>/dev/null; do
  kill -0 $p 2>/dev/null || break
  sleep 0.1; i=$((i + 1))
done
kill $p 2>/dev/null; wait $p 2>/dev/null
exit 0
SH
chmod +x "$win/open.sh"
opens() {
  rm -f "$win/bridge.log"; mkdir -p "$win/tmp"
  TMPDIR="$win/tmp" HOME="$win" dbus-run-session -- xvfb-run -a "$win/open.sh" "$win" "$1" "${2:-}" || true
  grep -qF "$1" "$win/bridge.log" 2>/dev/null
}
opens 'case_summary [] -> {"client"' || { rm -rf "$win"; fail "the installed program did not open its window"; }
opens 'dash_state [] -> {"files":[]' --dashboard || { rm -rf "$win"; fail "the installed program did not open its dashboard window"; }
rm -rf "$win"
echo "package check: clean"
