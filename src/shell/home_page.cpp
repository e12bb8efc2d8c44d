/*
 * Produces the workbench home page from one fixed HTML template in which only the @VERSION@ and
 * @MAKER@ markers are filled in. The page's script polls every 150 ms until window.hjBridge offers
 * case_summary, then fills the case card, the count row and the data-source panel from its answer.
 * After 60 s without it, the case name reports that the bridge is not ready. Each button first
 * looks up its own bridge operation (pick_data, pick_case, export_workpapers, open_view with flow
 * or book, open_run_dir) and does nothing when the bridge lacks it.
 */
#include "shell/home_page.hpp"

#include "core/text.hpp"
#include "shell/version.hpp"

namespace hj::shell {

namespace {

// Every "@VERSION@" becomes the version; nothing else is filled in here.
const char* kTemplate = R"HTML(<!DOCTYPE html>
<html lang="zh-CN">
<head>
<meta charset="utf-8">
<meta name="viewport" content="width=device-width, initial-scale=1">
<title>衡鉴</title>
<style>
:root{--bg:#eef1f6;--card:#fff;--ink:#1a2332;--sub:#6b7688;--line:#e3e8f0;--navy:#1f3864;--blue:#2e5496;--good:#2f8f4e;--warn:#c98a00;--bad:#cc2b2b;--zebra:#f6f8fb}
@media (prefers-color-scheme: dark){:root{--bg:#0f141c;--card:#1a2230;--ink:#e8edf5;--sub:#94a0b4;--line:#2a3547;--navy:#24344f;--zebra:#212b3a}}
*{box-sizing:border-box}
body{margin:0;background:var(--bg);color:var(--ink);font-size:14px;line-height:1.75;font-family:"Microsoft YaHei","PingFang SC",sans-serif}
.top{background:var(--navy);color:#fff}
.wrap{max-width:920px;margin:0 auto;padding:0 20px}
.top .wrap{padding-top:26px;padding-bottom:22px;position:relative}
.top h1{margin:0;font-size:26px;letter-spacing:2px}
.top .sub{opacity:.85;font-size:13px}
.ver{position:absolute;right:20px;top:14px;font-family:Consolas,monospace;font-size:12px;opacity:.75}
.case,.vw,.ds{background:var(--card);border:1px solid var(--line);border-radius:10px}
.case{margin-top:20px;padding:16px 20px}
.case .cn{font-size:18px;font-weight:bold}
.case .cm{color:var(--sub);font-size:13px}
.st{margin-top:6px;font-family:Consolas,monospace}
.st span{margin-right:22px}
.st b{font-size:18px;margin-right:2px}
.views{display:grid;grid-template-columns:1fr 1fr;gap:16px;margin-top:16px}
.vw{padding:16px 20px;cursor:pointer;border-top:3px solid var(--blue);transition:transform .15s,box-shadow .15s}
.vw.b2{border-top-color:var(--good)}
.vw:hover{transform:translateY(-2px);box-shadow:0 6px 18px rgba(0,0,0,.12)}
.vw h2{margin:0 0 6px;font-size:17px}
.vw p{margin:0;color:var(--sub);font-size:13px}
.vw .go{margin-top:8px;color:var(--blue);font-weight:bold}
.vw.b2 .go{color:var(--good)}
.ds{margin-top:16px;padding:12px 18px;border-left:3px solid var(--sub)}
.ds.ok{border-left-color:var(--good)}
.ds.warn{border-left-color:var(--bad)}
.ds .dh{font-weight:bold}
.okk{color:var(--good);font-weight:bold}
.badk{color:var(--bad);font-weight:bold}
.acts{margin-top:16px;display:flex;flex-wrap:wrap;gap:10px}
button{font:inherit;border-radius:20px;border:1px solid var(--line);background:var(--card);color:var(--ink);padding:6px 18px;cursor:pointer}
button.pri{background:var(--navy);border-color:var(--navy);color:#fff}
.tip{margin-top:16px;padding:12px 18px;border:1px dashed var(--line);border-radius:10px;color:var(--sub);font-size:13px}
.tip b{color:var(--ink)}
code{font-family:Consolas,monospace;background:var(--zebra);padding:0 4px;border-radius:4px}
.foot{margin:24px 0;color:var(--sub);font-size:12px;text-align:center}
</style>
</head>
<body>
<div class="top"><div class="wrap">
<span class="ver">v@VERSION@</span>
<h1>衡鉴</h1>
<div class="sub">驻场内审工作台 · 全程本机运行，案卷与底稿一个字节都不上传</div>
</div></div>
<div class="wrap">
<div class="case">
<div class="cn" id="cn">载入中…</div>
<div class="cm" id="cm"></div>
<div class="st" id="st"></div>
</div>
<div class="views">
<div class="vw" id="vflow"><h2>内审流程</h2><p>七阶段泳道 + 门禁灯。看清现在卡在哪、下一步的硬门槛是什么、 哪些★类资料还没到。发现汇总与资料索取进度也在这一页。</p><div class="go">打开流程看板 →</div></div>
<div class="vw b2" id="vbook"><h2>工作底稿</h2><p>左索引右详情的双栏工作台。41 张底稿按条线归组，逐张给出 目的、数据源、审计程序、判断标准、证据级别与结论等级，带签字栏。</p><div class="go">打开底稿工作台 →</div></div>
</div>
<div class="ds" id="ds"><div class="dh">数据源</div><div id="db">尚未载入客户数据 —— 底稿呈现的是案卷已核结论，未重算。</div></div>
<div class="acts">
<button class="pri" id="bd">📊 载入客户数据（Excel）</button>
<button id="bc">📂 载入案卷（case_*.json）</button>
<button id="bx">⬇ 导出底稿包（Excel）</button>
<button id="bo">📁 打开工作目录</button>
</div>
<div class="tip"><b>结论等级不许跳级。</b>底稿的结论只有在取得 L3（函证、银行流水、工商档案）或 L4（监盘、走访、访谈）证据后，才能从「方向性判断」改为「已确认」。 这一期驻场项目的全部价值，就是把结论等级往上推一格。<br><b>换客户</b>：把 <code>case_客户名.json</code> 放进同目录，点「载入案卷」即可。 阈值改 <code>audit_spec.json</code>，它是全部判断标准的唯一来源。</div>
<div class="foot">@MAKER@ · 衡鉴 v@VERSION@</div>
</div>
<script>
(function () {
  var DB_EMPTY = '尚未载入客户数据 —— 底稿呈现的是案卷已核结论，未重算。';
  function $(id) { return document.getElementById(id); }
  function bridge(op) {
    var b = window.hjBridge;
    return b && typeof b[op] === 'function' ? b : null;
  }
  function el(tag, text, cls) {
    var e = document.createElement(tag);
    if (text !== undefined) e.textContent = String(text);
    if (cls) e.className = cls;
    return e;
  }
  function fill(s) {
    if (!s || !s.client) return;
    $('cn').textContent = s.client;
    $('cm').textContent = (s.demo ? '【演示案卷 · 虚构数据】' : '') + s.period + ' · 驻场 ' + s.site + ' · 依据《' + s.source + '》';
    var st = $('st');
    st.textContent = '';
    [[s.wps, '张底稿'], [s.findings, '项发现'], [s.pending, '项待定性'], [s.docs, '项资料'], [s.persondays, '人天']].forEach(function (f) {
      var span = el('span');
      span.appendChild(el('b', f[0]));
      span.appendChild(document.createTextNode(f[1]));
      st.appendChild(span);
    });
    var ds = $('ds'), db = $('db');
    if (s.loaded) {
      var passed = s.verify_total > 0 && s.verify_pass === s.verify_total;
      ds.className = passed ? 'ds ok' : 'ds warn';
      db.textContent = '';
      db.appendChild(document.createTextNode('已装载 '));
      db.appendChild(el('b', s.sheets));
      db.appendChild(document.createTextNode(' 张表\u3000' + s.tables));
      db.appendChild(el('br'));
      db.appendChild(document.createTextNode('自动算出 '));
      db.appendChild(el('b', s.autowp));
      db.appendChild(document.createTextNode(' 张底稿\u3000·\u3000回归校验 '));
      db.appendChild(el('b', s.verify_pass + '/' + s.verify_total));
      db.appendChild(document.createTextNode(' 项一致\u3000'));
      db.appendChild(passed ? el('span', 'P1 门禁已通过', 'okk') : el('span', '口径不一致，先查口径再往下走', 'badk'));
    } else {
      ds.className = 'ds';
      db.textContent = DB_EMPTY;
    }
  }
  var started = performance.now();
  var poll = setInterval(function () {
    var b = bridge('case_summary');
    if (b) {
      clearInterval(poll);
      b.case_summary().then(fill);
    } else if (performance.now() - started >= 60000) {
      clearInterval(poll);
      $('cn').textContent = '桥接未就绪 —— 请在「衡鉴」软件里打开';
    }
  }, 150);
  $('bd').onclick = function () {
    var b = bridge('pick_data'), btn = this;
    if (!b) return;
    var label = btn.textContent;
    btn.textContent = '判型与计算中…';
    b.pick_data().then(function (r) {
      btn.textContent = label;
      fill(r);
      if (r && r.msg) alert('载入失败：' + r.msg);
    }, function () { btn.textContent = label; });
  };
  $('bc').onclick = function () {
    var b = bridge('pick_case');
    if (b) b.pick_case().then(fill);
  };
  $('bx').onclick = function () {
    var b = bridge('export_workpapers');
    if (!b) return;
    b.export_workpapers().then(function (r) {
      if (!r) return;
      if (r.ok) alert('底稿包已导出：\n' + r.path);
      else if (!r.cancel) alert(r.msg || '导出失败');
    });
  };
  $('vflow').onclick = function () { var b = bridge('open_view'); if (b) b.open_view('flow'); };
  $('vbook').onclick = function () { var b = bridge('open_view'); if (b) b.open_view('book'); };
  $('bo').onclick = function () { var b = bridge('open_run_dir'); if (b) b.open_run_dir(); };
})();
</script>
</body>
</html>
)HTML";

}  // namespace

// The page uses the bridge only at run time. fill ignores an answer without client. The
// data-source panel turns green (ds ok) only when verify_total is above zero and verify_pass
// equals it, so 7/7 shows the gate as passed, while 6/7 or 0/0 shows the red mismatch text. When
// loaded is false the panel goes back to the empty-data sentence. The data button restores its
// label whether the call succeeds or fails, and alerts when the answer carries msg.
std::string home_html() {
    // @VERSION@ appears twice, in the top badge after a v and in the footer, so every occurrence
    // must be replaced. fill writes all case values through textContent and text nodes, so text
    // from the bridge is shown as text and never parsed as markup. The count row pairs wps,
    // findings, pending, docs and persondays, each in bold, with its unit.
    std::string page = text::replace_all(kTemplate, "@VERSION@", kVersion);
    // Fills the footer's maker on text that already carries the version. The export button handles
    // its answer three ways: ok alerts the written path, cancel stays silent, and anything else
    // alerts msg or a default failure text. An empty answer is ignored.
    return text::replace_all(page, "@MAKER@", kMaker);
}

}  // namespace hj::shell
