#!/usr/bin/env bash
# Screenshots of the start page with a stand-in bridge, for looking at it by eye:
#   tests/dashboards/start_screenshot.sh <render_start_page> <out-dir>
# writes list-light.png, list-dark.png (a checked file list and recent analyses) and
# progress-light.png, progress-dark.png (an analysis under way), checking-light.png and
# checking-dark.png (picked files being checked on the worker).
set -euo pipefail
render="$1"
out="$2"
mkdir -p "$out"
"$render" "$out"

item() { # file verdict note types rows sheets
  printf '{"file":"%s","path":"/data/%s","verdict":"%s","note":"%s","fmt":"xlsx","sheets":%s,"rows":%s,"types":[%s],"size_mb":1.37}' \
    "$1" "$1" "$2" "$3" "$6" "$5" "$4"
}
files="[$(item '2024年科目余额表.xlsx' ok '识别为科目余额表' '"科目余额表"' 2318 1),\
$(item '销售明细_全年.xlsx' ok '识别为销售明细' '"销售明细","应收账龄"' 48211 2),\
$(item '银行流水-工行.xls' bad '文件已损坏或加密，无法打开' '' 0 0),\
$(item '员工花名册.xlsx' notfinance '没有找到财务相关的表头' '' 312 1),\
$(item '空白模板.xlsx' empty '工作表里没有数据' '' 0 1)]"
recent='[{"path":"/r/a.html","company":"杭州远达机电有限公司","tabs":["总览驾驶舱","销售毛利","客户集中度","应收账龄"],"figures":[{"label":"营业收入","value":"3,204.6 万元"},{"label":"营业成本","value":"2,410.2 万元"},{"label":"会计毛利","value":"794 万元"},{"label":"毛利率","value":"25 %"}],"time":"2026-12-16 17:42"},
{"path":"/r/b.html","company":"上海申华贸易","tabs":["科目余额表"],"figures":[],"time":"2026-12-15 10:05"},
{"path":"/r/c.html","company":"策览_识别结果.html","tabs":[],"figures":[],"time":"2026-12-14 08:20"}]'

page() { # name state progress-answers
  { printf 'window.hjBridge={dash_state:function(){return Promise.resolve(%s);},' "$2"
    printf 'analysis_progress:function(s){var q=%s;return Promise.resolve(s<q.length?{lines:q.slice(s),next:q.length,state:"running"}:{lines:[],next:s,state:"running"});}};' "$3"
  } > "$out/$1.js"
  sed "0,/<head>/s//<head><script src=\"$1.js\"><\/script>/" "$out/start.html" > "$out/$1.html"
}
page list "{\"files\":$files,\"analyzable\":2,\"eta\":4,\"running\":false,\"recent\":$recent}" '[]'
page progress "{\"files\":$files,\"analyzable\":2,\"eta\":4,\"running\":true,\"recent\":$recent}" \
  '["读取 2024年科目余额表.xlsx：1 张工作表，2,318 行","识别：科目余额表（置信度 0.96）","读取 销售明细_全年.xlsx：2 张工作表，48,211 行","识别：销售明细、应收账龄","生成 总览驾驶舱…"]'
page checking "{\"files\":$files,\"analyzable\":2,\"eta\":4,\"running\":false,\"checking\":true,\"recent\":$recent}" \
  '["检查 3 个文件（只读，不改动原文件）…","检查 大额销售明细_2024.xls（1/3）…","检查 银行流水_2024.xlsx（2/3）…"]'

shot() {
  local name="$1" page="$2"
  shift 2
  local profile
  profile=$(mktemp -d)
  chromium --headless --no-sandbox --disable-gpu --disable-background-networking --disable-component-update \
    --disable-sync --no-first-run --user-data-dir="$profile" --hide-scrollbars --window-size=1280,1100 \
    --virtual-time-budget=2000 --screenshot="$out/$name.png" "$@" "file://$out/$page.html" >/dev/null 2>&1
  rm -rf "$profile"
}
dark=(--force-dark-mode --blink-settings=preferredColorScheme=0)
shot list-light list
shot list-dark list "${dark[@]}"
shot progress-light progress
shot progress-dark progress "${dark[@]}"
shot checking-light checking
shot checking-dark checking "${dark[@]}"
ls "$out"/*.png
