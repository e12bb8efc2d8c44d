#!/usr/bin/env bash
# Start-to-first-paint and memory of the window, with Chromium showing the same home page
# in an app window as the peer, in the same virtual display and the same run.
# usage: bench/shell_start.sh [BUILD_DIR] [RUNS]   (prints figures; asserts nothing)
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
build="$(cd "${1:-$root/build}" && pwd)"; runs="${2:-3}"
work="$(mktemp -d /tmp/hj-bench-XXXXXX)"
trap 'rm -rf "$work"' EXIT
cc -O2 -o "$work/paint_wait" "$root/bench/paint_wait.c" $(pkg-config --cflags --libs x11)
"$build/tests/shell/home_page_dump" "$work/home.html"
cat >"$work/inner.sh" <<'INNER'
#!/usr/bin/env bash
set -euo pipefail
work="$1"; build="$2"; runs="$3"
navy=1f3864
# A process and all its descendants.
tree() {
  local pids="$1" all="" p
  while [ -n "$pids" ]; do
    all="$all $pids"; local next=""
    for p in $pids; do next="$next $(pgrep -P "$p" || true)"; done
    pids="$(echo $next)"
  done
  echo $all
}
# Proportional set size of a process and all its descendants, in MB.
pss_tree() {
  local all p; all="$(tree "$1")"
  local kb=0 k
  for p in $all; do
    k=$(awk '/^Pss:/ {print $2}' "/proc/$p/smaps_rollup" 2>/dev/null || echo 0); kb=$((kb + ${k:-0}))
  done
  echo "$((kb / 1024)) MB in $(echo $all | wc -w) processes ($(for p in $all; do printf '%s ' "$(cat /proc/$p/comm 2>/dev/null)"; done))"
}
# CPU seconds (user + system) spent so far by a process and its descendants.
cpu_tree() {
  local all p; all="$(tree "$1")"
  local ticks=0 t
  for p in $all; do
    t=$(awk '{print $14 + $15}' "/proc/$p/stat" 2>/dev/null || echo 0); ticks=$((ticks + ${t:-0}))
  done
  echo "$((ticks * 1000 / $(getconf CLK_TCK)))"
}
measure() {
  local name="$1"; shift
  local times=() cpus=() mem=""
  for i in $(seq "$runs"); do
    rm -rf "$work/tmp" "$work/profile"; mkdir -p "$work/tmp" "$work/home"
    start=$(date +%s%N)
    TMPDIR="$work/tmp" HOME="$work/home" "$@" >/dev/null 2>&1 &
    pid=$!
    t=$("$work/paint_wait" "$start" 200 100 "$navy" 60 || true)
    times+=("$t")
    cpus+=("$(cpu_tree "$pid")")
    sleep 3
    [ "$i" = "$runs" ] && mem="$(pss_tree "$pid")"
    kill "$pid" 2>/dev/null || true; wait "$pid" 2>/dev/null || true
    pkill -P "$pid" 2>/dev/null || true
    sleep 1
  done
  printf '%-10s start to first paint (ms): %s\n' "$name" "${times[*]}"
  printf '%-10s CPU time used by then (ms): %s\n' "$name" "${cpus[*]}"
  printf '%-10s memory after paint (PSS): %s\n' "$name" "$mem"
}
measure hengjian "$build/hengjian"
[ -n "${HJ_BENCH_ONLY:-}" ] && exit 0
measure chromium /usr/bin/chromium --no-sandbox --disable-gpu --disable-quic --no-first-run \
  --disable-background-networking --disable-component-update --disable-sync --user-data-dir="$work/profile" \
  --window-position=0,0 --window-size=1440,920 --app="file://$work/home.html"
INNER
chmod +x "$work/inner.sh"
echo "load average: $(cut -d' ' -f1-3 /proc/loadavg); cores: $(nproc)"
dbus-run-session -- xvfb-run -a -s "-screen 0 1280x1024x24" "$work/inner.sh" "$work" "$build" "$runs" 2>/dev/null
