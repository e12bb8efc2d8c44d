# Helpers of the window scenarios, sourced after `log` and `work` are set: checks are
# made on what the user sees (screenshots) and on the bridge log the program writes when
# started with --bridge-log.
fail() { echo "FAIL: $*" >&2; [ -f "$log" ] && sed 's/^/  bridge: /' "$log" | cut -c1-300 >&2; exit 1; }
# How many lines of the bridge log match the pattern (0 before the log exists).
count_log() { local c; c=$(grep -cE -- "$1" "$log" 2>/dev/null || true); echo "${c:-0}"; }
# Waits until the bridge log holds a line matching the pattern (extended regex).
wait_log() {
  local pattern="$1" n="${2:-1}" limit=$((SECONDS + ${3:-60}))
  until [ "$(count_log "$pattern")" -ge "$n" ]; do
    [ $SECONDS -lt $limit ] || fail "no bridge call matching: $pattern"
    sleep 0.2
  done
}
# Clicks until the bridge log gains a line matching the pattern: a page that is still
# loading on a busy machine ignores the first click, and a fixed pause would be a guess.
click_until() {
  local pattern="$1" x="$2" y="$3" before tries=0
  before=$(count_log "$pattern")
  while :; do
    click "$x" "$y"
    local limit=$((SECONDS + 8))
    while [ $SECONDS -lt $limit ]; do
      [ "$(count_log "$pattern")" -gt "$before" ] && return 0
      sleep 0.2
    done
    tries=$((tries + 1))
    [ $tries -lt 8 ] || fail "no bridge call matching: $pattern"
  done
}
# Clicks the button at (x, y) until a dialog titled `title` is up, then focuses it; sets dlg.
open_dialog() {
  local title="$1" x="$2" y="$3"
  dlg=""
  for _ in 1 2 3 4 5 6; do
    click "$x" "$y"
    dlg=$(timeout 8 xdotool search --sync --name "^$title\$" | head -1 || true)
    [ -n "$dlg" ] && break
  done
  [ -n "$dlg" ] || fail "the $title dialog did not open"
  sleep 1
  xdotool windowactivate --sync "$dlg" 2>/dev/null || xdotool windowfocus --sync "$dlg"
}
shot() { import -window root "$work/$1.png"; }
# The colour of one pixel of the screen, as "r,g,b".
pixel() { import -window root -crop "1x1+$1+$2" -depth 8 txt:- | tail -1 | sed -E 's/.*srgb\(([0-9]+),([0-9]+),([0-9]+)\).*/\1,\2,\3/'; }
click() { xdotool mousemove "$1" "$2" click 1; }

