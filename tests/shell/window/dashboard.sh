#!/usr/bin/env bash
# The dashboard window as a new user meets it, inside the virtual display: import three
# files in the real open dialog, read the pre-check (made on a worker while the page
# follows its progress), drop the one that is not financial,
# run the analysis, land on the report, switch tabs, export Excel and the page through
# the real save dialog, go home and find the analysis among the recent ones. Then: closing
# the window during a long analysis ends the program with status 0 and leaves no report.
# Positions of the page's controls can be overridden (HJ_DASH_*) when a page moves them.
set -euo pipefail
prog="$1"; close_window="$2"; work="$3"
here="$(cd "$(dirname "$0")" && pwd)"
log="$work/bridge.log"; run="$TMPDIR/hengjian"
py=/usr/bin/python3
source "$here/lib.sh"
export XDG_DATA_HOME="$work/share"
recent="$XDG_DATA_HOME/hengjian/recent.json"

# In the open dialog: go to the folder, select every file the filter shows, open them.
# (The location entry completes a prefix the folder's files share: their names differ
# from the first character on.)
choose_all_in() {
  local folder="$1"
  xdotool key --window "$dlg" ctrl+l
  printf '%s' "$folder/" | xclip -selection clipboard >/dev/null 2>&1
  xdotool key --window "$dlg" ctrl+v
  sleep 0.5
  xdotool key --window "$dlg" Return
  sleep 1.5
  xdotool key --window "$dlg" ctrl+a
  sleep 0.5
  shot "$2"
  xdotool key --window "$dlg" Return
}
# In the save dialog: the name field holds the suggested name, selected; a full path
# pasted over it is where the file goes.
save_as() {
  printf '%s' "$1" | xclip -selection clipboard >/dev/null 2>&1
  xdotool key --window "$dlg" ctrl+a
  xdotool key --window "$dlg" ctrl+v
  sleep 0.5
  xdotool key Return
}
# The last bridge answer of an operation.
answer_of() { grep -E "^$1 " "$log" | tail -1 | sed 's/^[^>]*-> //'; }
# Picked files are checked on the worker: the pick answers at once ("checking"), the page
# follows the check's progress, and the poll that sees it done brings the new list.
checked_state() {
  grep -E '^analysis_progress .*"state":"done".*"job":"precheck"' "$log" | tail -1 | sed 's/^[^>]*-> //' |
    $py -c 'import json, sys; print(json.dumps(json.load(sys.stdin)["dash"], ensure_ascii=False, separators=(",", ":")))'
}
wait_checked() {
  wait_log '^pick_files \[\] -> \{' "$1" "$2"
  answer_of pick_files | grep -q '"checking":true' || fail "the pick did not start a check: $(answer_of pick_files)"
  wait_log '^analysis_progress .*"state":"done".*"job":"precheck"' "$1" "$2"
}

mkdir -p "$work/data" "$work/big" "$work/out"
$py "$here/make_dash_files.py" "$work/data"

# 1. Start: the start page asks for the state; the window carries the dashboard title.
"$prog" --dashboard --bridge-log "$log" >"$work/stdout.txt" 2>"$work/stderr.txt" &
pid=$!
wait_log '^dash_state \[\] -> \{"files":\[\]' 1 90
wid=$(xdotool search --sync --name '^策览 · 经营看板 — 衡鉴 v2\.0\.1$' | head -1)
[ -n "$wid" ] || fail "no window titled 策览 · 经营看板 — 衡鉴 v2.0.1"
xdotool windowmove "$wid" 0 0 windowsize "$wid" 1280 1000
sleep 2
shot d1_start
[ -f "$run/dashboard.html" ] || fail "dashboard.html not in the run directory"

# 2. 「导入我的账」: three files chosen together in the real dialog, pre-checked at once.
open_dialog 打开 "${HJ_DASH_IMPORT_X:-161}" "${HJ_DASH_IMPORT_Y:-193}"
choose_all_in "$work/data" d2_dialog
wait_checked 1 60
state="$(checked_state)"
printf '%s' "$state" | $py -c '
import json, sys
s = json.load(sys.stdin)
got = {f["file"]: f["verdict"] for f in s["files"]}
want = {"销售明细_2024.xlsx": "ok", "银行流水_2024.xlsx": "ok", "员工通讯录.xlsx": "notfinance"}
assert got == want, got
assert s["analyzable"] == 2 and s["running"] is False, s
# The dialog hands the files over in its own (name) order: the list follows it.
assert s["files"][0]["file"] == "员工通讯录.xlsx", s["files"][0]
kinds = {f["file"]: f["types"] for f in s["files"]}
assert kinds["销售明细_2024.xlsx"] == ["销售明细"] and kinds["银行流水_2024.xlsx"] == ["银行对账单"], kinds
' || fail "pre-check list: $state"
sleep 1
shot d3_prechecked

# 3. The file that is not financial (the first row) is removed from the list.
click_until '^remove_file \[".*员工通讯录\.xlsx"\] -> ' "${HJ_DASH_REMOVE_X:-1116}" "${HJ_DASH_REMOVE_Y:-329}"
answer_of remove_file | grep -q '"analyzable":2' || fail "remove_file: $(answer_of remove_file)"
[ "$(answer_of remove_file | grep -o '"file":' | wc -l)" = 2 ] || fail "the list does not hold two files"
sleep 1
shot d4_removed

# 4. 「开始分析」: progress lines arrive while it runs; the report then fills the window.
click_until '^start_analysis \[\] -> \{"ok":true\}' "${HJ_DASH_START_X:-1129}" "${HJ_DASH_START_Y:-444}"
shot d5_progress
wait_log '^analysis_progress \[[0-9]+\] -> .*"state":"done".*"job":"analysis"' 1 90
grep -E '^analysis_progress ' "$log" | grep -q '已读 销售明细_2024.xlsx' || fail "no progress line for the sales ledger"
grep -E '^analysis_progress ' "$log" | grep -q '✅ 报告已生成' || fail "no progress line for the finished report"
report="$(answer_of analysis_progress | sed -E 's/.*"report":"([^"]*)".*/\1/')"
[ -f "$report" ] && [ "$(dirname "$report")" = "$work/data" ] || fail "no report beside the files: $report"
[ -f "$(dirname "$report")/$(basename "$report" .html).summary.json" ] || fail "no summary beside the report"
cmp -s "$report" "$run/report.html" || fail "the window does not show a copy of the report from the run directory"
# The report's white tab bar where the start page shows its grey background.
limit=$((SECONDS + 30))
# (Pure white comes back by its colour name: matched on the numbers alone.)
until pixel 600 110 | grep -q '255,255,255'; do
  [ $SECONDS -lt $limit ] || fail "the report page did not replace the start page: $(pixel 600 110)"
  sleep 0.5
done
sleep 1
shot d6_report

# 5. Tabs switch in the page; the export of the page below records which one is open.
click "${HJ_DASH_TAB_X:-233}" "${HJ_DASH_TAB_Y:-126}"
sleep 1
shot d7_tab

# 6. 「⬇ 导出 Excel」 through the real save dialog, read back by an independent reader.
open_dialog 保存 "${HJ_DASH_EXCEL_X:-1212}" "${HJ_DASH_EXCEL_Y:-126}"
shot d8_save_excel
save_as "$work/out/经营看板.xlsx"
wait_log '^export_excel \[.*\] -> \{"ok":true,"sheets":[0-9]+,"path":"' 1 60
$py - "$work/out/经营看板.xlsx" <<'PY' || fail "the exported workbook does not read back"
import sys
from openpyxl import load_workbook
wb = load_workbook(sys.argv[1])
names = wb.sheetnames
assert len(names) >= 3, names
assert all(len(n) <= 31 for n in names), names
assert any("盈利分析" in n for n in names) and any("资金链" in n for n in names), names
numbers = 0
for ws in wb.worksheets:
    head = [c.value for c in ws[1]]
    assert head and all(isinstance(h, str) and h for h in head), (ws.title, head)
    assert ws[1][0].font.b, ws.title
    assert ws.freeze_panes == "A2", (ws.title, ws.freeze_panes)
    for row in ws.iter_rows(min_row=2):
        for c in row:
            if isinstance(c.value, (int, float)) and not isinstance(c.value, bool):
                numbers += 1
assert numbers > 0, "no number cell"
print("workbook:", len(names), "sheets;", numbers, "number cells")
PY
grep -E '^export_excel ' "$log" | grep -q "\"path\":\"$work/out/经营看板.xlsx\"" || fail "export_excel answered another path"
sleep 2
shot d9_excel_done

# 7. 「⬇ 导出网页」: the page as it stands (the tab chosen above), without its buttons.
open_dialog 保存 "${HJ_DASH_HTML_X:-1103}" "${HJ_DASH_HTML_Y:-126}"
save_as "$work/out/看板副本.html"
wait_log '^export_html \[.*\] -> \{"ok":true,"path":"' 1 60
$py - "$work/out/看板副本.html" <<'PY' || fail "the exported page does not show the chosen tab"
import re, sys
page = open(sys.argv[1], encoding="utf-8").read()
on = re.findall(r'class="tab on"[^>]*>([^<]*)<', page)
assert on and "盈利分析" in on[0], on
assert 'id="_appbar"' not in page
PY
sleep 1
shot d10_page_done
# The confirmation's 「打开所在文件夹」 asks for the exported file's folder (the virtual
# display has no file manager: the failure is logged, the answer is the same).
click_until "^open_folder \\[\"$work/out/看板副本\\.html\"\\] -> \\{\"ok\":true\\}" "${HJ_DASH_TOAST_X:-497}" "${HJ_DASH_TOAST_Y:-950}"

# 8. 「← 返回首页 · 再导一次」: the start page again, the list kept, the analysis among the recent.
n=$(count_log '^dash_state \[\] -> ')
click_until '^go_home \[\] -> \{"ok":true\}' "${HJ_DASH_HOME_X:-963}" "${HJ_DASH_HOME_Y:-126}"
wait_log '^dash_state \[\] -> ' $((n + 1))
state="$(answer_of dash_state)"
printf '%s' "$state" | $py -c '
import json, sys
s = json.load(sys.stdin)
assert {f["file"] for f in s["files"]} == {"销售明细_2024.xlsx", "银行流水_2024.xlsx"}, s["files"]
assert s["recent"] and s["recent"][0]["path"] == sys.argv[1], s["recent"]
' "$report" || fail "the start page state after going home: $state"
grep -qF "$report" "$recent" || fail "the report is not in the recent list"
sleep 1
shot d11_home_recent

# 9. The recent card opens its report again.
click_until '^open_report \[".*"\] -> \{"ok":true\}' "${HJ_DASH_CARD_X:-207}" "${HJ_DASH_CARD_Y:-564}"
sleep 2
shot d12_reopened

"$close_window" "$wid"
status=0; wait "$pid" || status=$?
[ "$status" = 0 ] || fail "program ended with status $status after the window closed"

# 10. Large files: the window answers while they are checked. Then a long analysis, and
# the window closed while it runs: status 0 at once, no report.
$py "$here/make_dash_files.py" "$work/big" --big 450000
cp "$work/big/大额销售明细_2024.xls" "$work/big/下半年销售明细_2024.xls"
rm -f "$log"
before="$(cat "$recent")"
"$prog" --dashboard --bridge-log "$log" >/dev/null 2>&1 &
pid=$!
wait_log '^dash_state \[\] -> ' 1 90
wid=$(xdotool search --sync --name '^策览 · 经营看板' | head -1)
xdotool windowmove "$wid" 0 0 windowsize "$wid" 1280 1000
sleep 2
open_dialog 打开 "${HJ_DASH_IMPORT_X:-161}" "${HJ_DASH_IMPORT_Y:-193}"
choose_all_in "$work/big" d13_big_dialog
# Checking two large exports takes a while: the window answers meanwhile (the page's
# progress polls come back while the check still runs), and the list follows once done.
wait_log '^analysis_progress .*"state":"running".*"job":"precheck"' 1 60
shot d13b_checking
wait_checked 1 120
checked_state | grep -q '"analyzable":2' || fail "big files: $(checked_state)"
grep -E '^analysis_progress .*"job":"precheck"' "$log" | grep -q '检查 大额销售明细_2024.xls' ||
  fail "no progress line for the large file's check"
sleep 1
click_until '^start_analysis \[\] -> \{"ok":true\}' "${HJ_DASH_START_X:-1129}" "${HJ_DASH_START_Y:-444}"
wait_log '^analysis_progress .*已读 ' 1 60
shot d14_long_running
grep -qE '"state":"done".*"job":"analysis"' "$log" && fail "the long analysis ended before the window could be closed"
"$close_window" "$wid"
started=$SECONDS
status=0; wait "$pid" || status=$?
[ "$status" = 0 ] || fail "closing during the analysis: status $status"
[ $((SECONDS - started)) -le 5 ] || fail "the program waited for the analysis after its window closed"
sleep 1
leftovers="$(ls "$work/big" | grep -v '销售明细_2024\.xls$' || true)"
[ -z "$leftovers" ] || fail "files left beside the sources: $leftovers"
[ "$(cat "$recent")" = "$before" ] || fail "the recent list changed although no report was made"
grep -q '窗口在分析途中关闭' "$run/crash.log" || fail "the early end is not in the crash log"
echo "dashboard window test passed"
