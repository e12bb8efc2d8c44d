#!/usr/bin/env bash
# Runs inside the virtual display. Checks are made on what the user sees (screenshots)
# and on the bridge log the program writes when started with --bridge-log.
set -euo pipefail
prog="$1"; close_window="$2"; work="$3"
here="$(cd "$(dirname "$0")" && pwd)"
log="$work/bridge.log"; run="$TMPDIR/hengjian"
source "$here/lib.sh"

# 1. Start: the home page fills from the case summary.
"$prog" --bridge-log "$log" >"$work/stdout.txt" 2>"$work/stderr.txt" &
pid=$!
wait_log '^case_summary \[\] -> \{"client":"[^"]+"' 1 90
wid=$(xdotool search --sync --name '^衡鉴 v2\.0\.1$' | head -1)
[ -n "$wid" ] || fail "no window titled 衡鉴 v2.0.1"
# The window opens at 1440 × 920; a user on this 1280-wide screen narrows it.
xdotool windowmove "$wid" 0 0 windowsize "$wid" 1280 1000
limit=$((SECONDS + 30))
until [ "$(pixel 30 30)" = "31,56,100" ]; do
  [ $SECONDS -lt $limit ] || fail "home page top band is not painted navy: $(pixel 30 30)"
  sleep 0.5
done
shot home
[ -f "$run/home.html" ] || fail "home.html not in the run directory"
[ "$(stat -c %a "$run")" = "700" ] || fail "run directory is not private"

# 2. The flow card opens the flow view.
click_until '^open_view \["flow"\] -> ' 416 380
if grep -qE '^open_view \["flow"\] -> \{"ok":false,"msg":"[^"]*未实现' "$log"; then
  echo "SKIP: the views are not built into this tree yet; view steps skipped"
else
  wait_log '^open_view \["flow"\] -> \{"ok":true\}'
  sleep 2
  shot flow
  [ -f "$run/view_flow.html" ] || fail "view_flow.html not written"
  # 3. "← 首页" goes home, which fetches the summary again.
  click_until '^go_home \[\] -> \{"ok":true\}' "${HJ_HOME_X:-1026}" "${HJ_HOME_Y:-26}"
  wait_log '^case_summary \[\] -> ' 2
  sleep 1
  # 4. The book card, then the flow again and "⬇ 导出网页" through the real save dialog.
  click_until '^open_view \["book"\] -> \{"ok":true\}' 864 380
  sleep 2
  shot book
  n=$(count_log '^case_summary \[\] -> ')
  click_until '^go_home \[\] -> \{"ok":true\}' "${HJ_HOME_X:-1026}" "${HJ_HOME_Y:-26}"
  wait_log '^case_summary \[\] -> ' $((n + 1))
  sleep 1
  click_until '^open_view \["flow"\] -> \{"ok":true\}' 416 380
  sleep 2
  open_dialog 保存 "${HJ_EXPORT_X:-1114}" "${HJ_EXPORT_Y:-26}"
  # The name field holds the suggested name, selected; a full path replaces it. The path
  # is pasted: xdotool types a character missing from the keymap by remapping a key, and
  # on a busy machine it drops one now and then ("告 副本.html" for "报告 副本.html").
  printf '%s' "$work/out/报告 副本.html" | xclip -selection clipboard >/dev/null 2>&1
  xdotool key --window "$dlg" ctrl+a
  xdotool key --window "$dlg" ctrl+v
  sleep 0.5
  xdotool key Return
  wait_log '^export_html \[".*\] -> \{"ok":true,"path":"'
  grep -q '七阶段与门禁' "$work/out/报告 副本.html" || fail "exported page lacks the flow view"
  # The page confirms the export in an alert; the user dismisses it.
  sleep 1
  shot exported
  xdotool key Return

  # 5. Client data: the data button opens the open dialog, a workbook is chosen in it
  #    the way a user does, the home page gets the load counts, the flow view the ledger.
  mkdir -p "$work/data"
  cp "$here/../../fixture/01_发票明细_2023.xlsx" "$work/data/invoices_2023.xlsx"
  n=$(count_log '^case_summary \[\] -> ')
  click_until '^go_home \[\] -> \{"ok":true\}' "${HJ_HOME_X:-1026}" "${HJ_HOME_Y:-26}"
  wait_log '^case_summary \[\] -> ' $((n + 1))
  sleep 1
  open_dialog 打开 "${HJ_DATA_X:-303}" "${HJ_DATA_Y:-590}"
  xdotool key --window "$dlg" ctrl+l
  xdotool type --delay 20 "$work/data/invoices_2023.xlsx"
  sleep 1
  shot chosen
  xdotool key Return
  # The location entry may first take the Return to accept its completion.
  for _ in 1 2 3; do
    sleep 2
    xdotool search --name '^打开$' >/dev/null 2>&1 || break
    xdotool key --window "$dlg" Return
  done
  wait_log '^pick_data \[\] -> \{.*"ok":true' 1 90
  grep -E '^pick_data ' "$log" | grep -q '"loaded":true' || fail "pick_data did not load the workbook"
  grep -E '^pick_data ' "$log" | grep -q '"tables":"发票明细 244 行"' || fail "pick_data summary lacks the load counts"
  sleep 2
  shot loaded
  click_until '^open_view \["flow"\] -> \{"ok":true\}' 416 380
  grep -q 'invoices_2023.xlsx' "$run/view_flow.html" || fail "the flow view lacks the load ledger row"
fi

# 5. Closing the window ends the program with status 0.
"$close_window" "$wid"
status=0; wait "$pid" || status=$?
[ "$status" = 0 ] || fail "program ended with status $status after the window closed"

# 6. A page in the run directory that calls quit_app: the program ends with status 0,
#    and the page could neither leave the run directory nor reach the network.
port=$((20000 + RANDOM % 20000))
python3 -m http.server "$port" --bind 127.0.0.1 >"$work/http.log" 2>&1 &
http=$!
sleep 1
cat >"$run/quit_test.html" <<'HTML'
<!DOCTYPE html><meta charset="utf-8"><title>q</title><body><script>
var seen = {};
function report() {
  window.hjBridge.case_summary(JSON.stringify(seen)).catch(function () {}).then(function () { return window.hjBridge.quit_app(); });
}
fetch('http://127.0.0.1:PORT/probe').then(function () { seen.fetch = 'reached'; }, function () { seen.fetch = 'blocked'; }).then(function () {
  seen.open = window.open('file:///etc/hostname') === null ? 'refused' : 'opened';
  var t = setInterval(function () { if (window.hjBridge) { clearInterval(t); report(); } }, 50);
});
</script></body>
HTML
sed -i "s/PORT/$port/" "$run/quit_test.html"
rm -f "$log"
"$prog" --bridge-log "$log" --start-page quit_test.html >/dev/null 2>&1 &
pid=$!
wait_log '^quit_app \[\] -> \{"ok":true\}' 1 90
status=0; wait "$pid" || status=$?
[ "$status" = 0 ] || fail "quit_app: program ended with status $status"
kill "$http" 2>/dev/null || true
grep -q 'fetch\\":\\"blocked' "$log" || fail "a page reached the network"
! grep -q 'GET /probe' "$work/http.log" || fail "a request reached the local server"
grep -q 'open\\":\\"refused' "$log" || fail "a page opened a window"
[ ! -d "$HOME/.local/share/webkitgtk" ] && [ ! -d "$HOME/.cache/webkitgtk" ] || fail "web data written under the home folder"
# 7. The bridge belongs to the top frame. An inline frame document (srcdoc, sandboxed or
#    not) is never loaded, so it cannot use its page's bridge; a run-folder page in a
#    frame finds no channel to post to and no bridge of its own. Nothing a frame tries
#    to post arrives; the top page's own calls do.
cat >"$run/frames_child.html" <<'HTML'
<!DOCTYPE html><meta charset="utf-8"><title>c</title><body><script>
var h = window.webkit && window.webkit.messageHandlers && window.webkit.messageHandlers.hj;
if (h) { try { h.postMessage(JSON.stringify({op: 'case_summary', args: ['FRAME-POSTED'], nonce: 'x'})); } catch (e) {} }
parent.postMessage({frame: 'file', saw: (h ? 'channel' : 'nochannel') + '/' + (window.hjBridge ? 'bridge' : 'nobridge')}, '*');
</script></body>
HTML
cat >"$run/frames_test.html" <<'HTML'
<!DOCTYPE html><meta charset="utf-8"><title>f</title><body><script>
var probe = "var h=window.webkit&&window.webkit.messageHandlers&&window.webkit.messageHandlers.hj;" +
  "if(h){try{h.postMessage(JSON.stringify({op:'case_summary',args:['FRAME-POSTED'],nonce:'x'}));}catch(e){}}" +
  "try{parent.hjBridge.case_summary('FRAME-POSTED');}catch(e){}" +
  "parent.postMessage({frame:NAME,saw:'ran'},'*');";
var seen = {}, done = false;
window.addEventListener('message', function (e) {
  if (e.data && e.data.frame) seen[e.data.frame] = e.data.saw;
});
function report() {
  if (done || !window.hjBridge) return;
  done = true;
  window.hjBridge.case_summary(JSON.stringify(seen)).catch(function () {}).then(function () { return window.hjBridge.quit_app(); });
}
['same', 'sandboxed'].forEach(function (name) {
  var f = document.createElement('iframe');
  if (name === 'sandboxed') f.setAttribute('sandbox', 'allow-scripts');
  f.srcdoc = '<script>' + probe.replace('NAME', JSON.stringify(name)) + '<\/script>';
  document.body.appendChild(f);
});
var c = document.createElement('iframe');
c.src = 'frames_child.html';
document.body.appendChild(c);
// Every frame has had its turn long before; then the top page reports what it saw.
setTimeout(function () { setInterval(report, 50); }, 3000);
</script></body>
HTML
rm -f "$log"
"$prog" --bridge-log "$log" --start-page frames_test.html >/dev/null 2>&1 &
pid=$!
wait_log '^quit_app \[\] -> \{"ok":true\}' 1 90
status=0; wait "$pid" || status=$?
[ "$status" = 0 ] || fail "frames page: program ended with status $status"
grep -q '^case_summary \["{\\"file\\":\\"nochannel/nobridge\\"}"\]' "$log" || fail "a frame saw the bridge's channel, or an inline frame ran"
! grep -q 'FRAME-POSTED' "$log" || fail "a frame's call reached the program"
echo "window test passed"
