/*
 * Assembles the complete HTML page around a view's markup: a fixed style sheet in the head, a
 * header with the view tabs and action buttons, the content column, and a fixed page script at the
 * end of the body. The classes the views emit (lanes, workpaper index and detail panes, grade and
 * severity badges, tables) are styled here, and the script gives them behaviour: showWP and
 * filterWP drive the workpaper book, a document-wide click handler sorts any table by its header,
 * and the header buttons reach the application through the page-side bridge object. filterWP hides
 * index entries whose text does not contain the query, ignoring case, and hides any group left
 * with no visible entry; an empty query shows everything.
 */
#include "workbench/page_shell.hpp"

#include "core/format.hpp"

namespace hj::workbench {

namespace {

// Colour tokens live on :root and the dark-scheme block only redefines them, so every rule written
// with var() follows the system theme. Detail panes stay hidden until they carry "on", which
// showWP sets; the print block shows every pane and hides the index, so a printout holds all
// workpapers. Severity classes are "s-" plus the severity text and grade classes start with "g-",
// so they only take effect when the views emit exactly those names.
const char* const kCss = R"CSS(
:root{--bg:#eef1f6;--card:#fff;--ink:#1a2332;--sub:#6b7688;--line:#e3e8f0;--navy:#1f3864;--blue:#2e5496;
--good:#2f8f4e;--goodbg:#e6f4ea;--warn:#c98a00;--warnbg:#fff6e0;--bad:#cc2b2b;--badbg:#fdeaea;--zebra:#f6f8fb;
--mono:ui-monospace,Consolas,"Courier New",monospace}
@media (prefers-color-scheme:dark){:root{--bg:#0f141c;--card:#1a2230;--ink:#e8edf5;--sub:#94a0b4;--line:#2a3547;
--navy:#24344f;--goodbg:#16301f;--warnbg:#33280a;--badbg:#3a1414;--zebra:#212b3a}}
*{margin:0;padding:0;box-sizing:border-box}
body{background:var(--bg);color:var(--ink);font:14px/1.7 "Microsoft YaHei","PingFang SC",sans-serif}
.num,.mono{font-family:var(--mono);font-variant-numeric:tabular-nums}
.bad{color:var(--bad);font-weight:600}
header{position:sticky;top:0;z-index:50;background:var(--navy);color:#fff;height:52px;padding:0 18px;display:flex;
align-items:center;gap:16px;box-shadow:0 2px 10px rgba(10,20,40,.22)}
.brand{font-weight:700;font-size:15px}
.cli{font-size:12.5px;opacity:.85;border-left:1px solid rgba(255,255,255,.3);padding-left:14px}
.sp{margin-left:auto;display:flex;align-items:center;gap:8px}
.ntab{padding:5px 14px;border-radius:15px;font-size:13px;opacity:.72;cursor:pointer;user-select:none}
.ntab:hover{opacity:1}
.ntab.on{background:#fff;color:var(--navy);font-weight:700;opacity:1}
.hbtn{padding:5px 13px;border-radius:15px;font-size:12.5px;background:rgba(255,255,255,.12);cursor:pointer;user-select:none}
.hbtn:hover{background:rgba(255,255,255,.26)}
.wrap{max-width:1320px;margin:0 auto;padding:18px 18px 70px}
.sub{font-size:12.5px;color:var(--sub);margin-bottom:14px}
.secthead{font-weight:700;font-size:15px;margin:22px 0 10px;border-left:4px solid var(--blue);padding-left:9px;line-height:1.3}
.hint{font-size:12.5px;color:var(--sub);max-width:60em;margin-bottom:10px}
.card{background:var(--card);border:1px solid var(--line);border-radius:8px;padding:14px 16px;margin-bottom:12px}
.ch{font-weight:700;font-size:14px;display:flex;align-items:center;gap:8px;margin-bottom:10px}
.bar{display:inline-block;width:3px;height:14px;background:var(--blue);border-radius:1px}
.cs{font-weight:400;font-size:12px;color:var(--sub);margin-left:auto}
.note{font-size:12.5px;color:var(--sub);background:var(--zebra);border-left:3px solid var(--line);
border-radius:0 6px 6px 0;padding:9px 12px;margin-top:10px}
.kpis{display:grid;grid-template-columns:repeat(auto-fill,minmax(150px,1fr));gap:10px}
.kpi{background:var(--card);border:1px solid var(--line);border-radius:8px;padding:12px 14px}
.kpi .lab{font-size:12px;color:var(--sub)}
.kpi .val{font-weight:700;font-size:23px;font-family:var(--mono);font-variant-numeric:tabular-nums;line-height:1.35}
.kpi .u{font-size:11.5px;color:var(--sub)}
.t-bad{border-left:3px solid var(--bad)}.t-bad .val{color:var(--bad)}
.t-warn{border-left:3px solid var(--warn)}.t-warn .val{color:var(--warn)}
.t-ok{border-left:3px solid var(--good)}.t-ok .val{color:var(--good)}
.evb{font-size:11px;font-family:var(--mono);border:1px solid;padding:0 6px;border-radius:3px;line-height:18px;
display:inline-block;white-space:nowrap}
.gb{font-size:11.5px;font-weight:700;padding:1px 8px;border-radius:3px;white-space:nowrap;display:inline-block;line-height:1.5}
.g-ok,.g-fix{color:var(--good);background:var(--goodbg)}
.g-dir{color:var(--warn);background:var(--warnbg)}
.g-todo{color:var(--bad);background:var(--badbg)}
.g-out{color:var(--sub);background:var(--zebra)}
.g-lead{color:var(--blue);background:var(--zebra)}
.sev{font-size:10.5px;font-weight:700;padding:0 6px;border-radius:3px;margin-left:8px;position:relative;top:-2px;
color:var(--bad);background:var(--badbg);white-space:nowrap}
td .sev{margin-left:0;top:0}
td .mono{white-space:nowrap}
.s-重大{color:var(--warn);background:var(--warnbg)}
.s-关注,.s-整改{color:var(--sub);background:var(--zebra)}
.gate{display:flex;gap:7px;font-size:12px;color:var(--sub);border-top:1px dashed var(--line);margin-top:9px;
padding-top:8px;line-height:1.55}
.dot{flex:none;width:9px;height:9px;border-radius:50%;margin-top:4px}
.gate.on .dot{background:var(--good);box-shadow:0 0 0 3px var(--goodbg)}
.gate.off .dot{background:var(--bad);box-shadow:0 0 0 3px var(--badbg)}
.gate.off span:last-child{color:var(--bad)}
.ring{text-align:center}
.ring .rl{font-size:12px;font-weight:600}
.ring .rs{font-size:11px;color:var(--sub)}
.lanes{display:grid;grid-template-columns:repeat(auto-fill,minmax(212px,1fr));gap:10px}
.lane{background:var(--card);border:1px solid var(--line);border-top:3px solid var(--line);border-radius:8px;padding:12px 13px}
.lane.done{border-top-color:var(--good)}
.lane.doing{border-top-color:var(--blue);box-shadow:0 4px 16px rgba(46,84,150,.18)}
.lane.todo{opacity:.72}
.lh{display:flex;align-items:baseline;flex-wrap:wrap;gap:7px}
.lid{font-family:var(--mono);font-weight:700;font-size:11.5px;color:var(--blue)}
.lnm{font-weight:700;font-size:13.5px}
.lmode{margin-left:auto;font-size:10.5px;padding:0 6px;border-radius:3px}
.lmode.site{color:var(--bad);background:var(--badbg)}
.lmode.remote{color:var(--sub);background:var(--zebra)}
.lmeta{font-family:var(--mono);font-size:11.5px;color:var(--sub);margin:2px 0 6px}
.ltasks{list-style:none;font-size:12px;color:var(--sub);line-height:1.65}
.ltasks li{position:relative;padding-left:11px;margin-bottom:3px}
.ltasks li:before{content:"";position:absolute;left:0;top:.72em;width:4px;height:4px;border-radius:50%;background:var(--line)}
.book{display:grid;grid-template-columns:270px minmax(0,1fr);gap:14px;align-items:start}
.bnav{background:var(--card);border:1px solid var(--line);border-radius:8px;padding:12px;position:sticky;top:66px;
max-height:calc(100vh - 84px);overflow:auto}
.bsearch input{width:100%;padding:7px 10px;border:1px solid var(--line);border-radius:6px;background:var(--bg);
color:var(--ink);font:inherit;font-size:13px;outline:none}
.bsearch input:focus{border-color:var(--blue)}
.wgrp{margin-top:12px}
.wgh{font-size:11.5px;font-weight:700;color:var(--sub);letter-spacing:.08em;display:flex;padding:0 6px 2px}
.wgh span{margin-left:auto;font-family:var(--mono);opacity:.7;letter-spacing:0}
.wgrp ul{list-style:none}
.wpi{display:flex;align-items:center;gap:6px;padding:5px 6px;border-radius:5px;font-size:12px;cursor:pointer;min-width:0}
.wpi:hover{background:var(--zebra)}
.wpi.on{background:var(--blue);color:#fff}
.wpi.on .wid{color:#fff}
.wdot{flex:none;width:7px;height:7px;border-radius:50%;background:var(--sub)}
.wdot.g-ok{background:var(--good)}.wdot.g-dir{background:var(--warn)}.wdot.g-todo{background:var(--bad)}
.wdot.g-out,.wdot.g-lead,.wdot.g-fix{background:var(--sub)}
.wid{flex:none;font-family:var(--mono);font-size:10.5px;color:var(--blue)}
.wnm{white-space:nowrap;overflow:hidden;text-overflow:ellipsis;min-width:0}
.bmain{min-width:0}
.wdetail{display:none;background:var(--card);border:1px solid var(--line);border-radius:8px;padding:18px 20px}
.wdetail.on{display:block}
.wdh{display:flex;flex-wrap:wrap;align-items:flex-end;gap:14px;padding-bottom:12px;border-bottom:2px solid var(--navy);margin-bottom:14px}
.wdid{font-family:var(--mono);font-size:12.5px;font-weight:700;color:var(--blue)}
.wdnm{font-weight:700;font-size:17px;line-height:1.4}
.wdmeta{margin-left:auto;display:flex;align-items:center;flex-wrap:wrap;gap:8px}
.mt{font-family:var(--mono);font-size:11.5px;color:var(--sub)}
.fr{display:grid;grid-template-columns:104px minmax(0,1fr);gap:12px;padding:9px 0;border-bottom:1px dashed var(--line)}
.fk{font-size:12.5px;font-weight:600;color:var(--sub)}
.fv{font-size:13px;line-height:1.75;white-space:pre-wrap}
.ctrl{border-left:3px solid var(--blue);background:var(--zebra);border-radius:0 7px 7px 0;padding:10px 14px;margin:12px 0 4px}
.cth{font-size:11px;font-weight:700;color:var(--sub);letter-spacing:.1em}
.ctb{font-size:13px;font-weight:600;margin:2px 0 6px}
.ctc{display:flex;flex-wrap:wrap;gap:8px}
.cchip{border-radius:12px;padding:2px 10px;border:1px solid var(--line);background:var(--card);font-size:11.5px}
.cchip i{font-style:normal;color:var(--sub);margin-right:5px}
.wpanel{background:var(--zebra);border-radius:7px;padding:12px 14px;margin-top:16px}
.wpanel .ph{font-size:12px;font-weight:700;color:var(--sub);letter-spacing:.06em;margin-bottom:8px}
.wpanel.empty{font-size:12.5px;color:var(--sub)}
.wpanel .tw{margin-bottom:2px}
.sign{display:grid;grid-template-columns:repeat(auto-fill,minmax(190px,1fr));gap:14px;margin-top:20px;padding-top:14px;
border-top:1px solid var(--line)}
.sign span{font-size:11.5px;color:var(--sub);display:block}
.sign i{display:block;height:26px;border-bottom:1px solid var(--line)}
.tw{overflow-x:auto;border:1px solid var(--line);border-radius:7px;background:var(--card)}
table{width:100%;border-collapse:collapse;font-size:12.5px}
th,td{padding:7px 10px;text-align:left;vertical-align:top;border-bottom:1px solid var(--line)}
thead th{background:var(--zebra);font-size:11.5px;font-weight:700;color:var(--sub);white-space:nowrap;cursor:pointer;
user-select:none;position:sticky;top:0}
thead th.na{cursor:default}
thead th[data-asc="1"]:after{content:" ▲";font-size:9px}
thead th[data-asc="0"]:after{content:" ▼";font-size:9px}
th.num{text-align:right}
tbody tr:nth-child(even){background:var(--zebra)}
tbody tr:last-child td{border-bottom:none}
td.num{text-align:right;font-family:var(--mono);font-variant-numeric:tabular-nums;white-space:nowrap}
@media (max-width:900px){.book{grid-template-columns:minmax(0,1fr)}.bnav{position:static;max-height:none}}
@media print{header{position:static;box-shadow:none}.bnav{display:none}.book{grid-template-columns:minmax(0,1fr)}
.wdetail,.wdetail.on{display:block;break-inside:avoid;page-break-inside:avoid;margin-bottom:14px}}
)CSS";

// The page-side bridge object may be injected after the page script runs, so every
// call looks it up afresh.
const char* const kJs = R"JS(
function _api(op){var b=window.hjBridge;return b&&typeof b[op]==='function'?b:null;}
function _call(op,arg){var b=_api(op);if(!b)return null;try{return Promise.resolve(arg===undefined?b[op]():b[op](arg));}catch(e){return Promise.reject(e);}}
function goView(v){var p=_call('open_view',v);if(p)p.catch(function(){});}
function _goHome(){var p=_call('go_home');if(p)p.catch(function(){});}
function _answer(p,prefix){
  if(!p){alert('导出需要在「衡鉴」软件里打开本页面。');return;}
  p.then(function(r){r=r||{};if(r.ok){alert(prefix+(r.path||''));}else if(r.cancel){}else{alert(r.msg||'导出失败');}},
         function(e){alert((e&&e.message)||'导出失败');});
}
function _pageHtml(){
  var c=document.documentElement.cloneNode(true);
  var sp=c.querySelector('header .sp');if(sp)sp.parentNode.removeChild(sp);
  var q=document.getElementById('wpq'),cq=c.querySelector('#wpq');if(q&&cq)cq.setAttribute('value',q.value);
  return '<!doctype html>\n'+c.outerHTML;
}
function _exportHtml(){_answer(_api('export_html')?_call('export_html',_pageHtml()):null,'已导出：');}
function _exportXlsx(){_answer(_call('export_workpapers'),'底稿包已导出：');}
function showWP(id){
  var on=document.querySelectorAll('.wdetail.on,.wpi.on');
  for(var i=0;i<on.length;i++)on[i].classList.remove('on');
  var d=document.getElementById('wp-'+id);if(d)d.classList.add('on');
  var items=document.querySelectorAll('.wpi');
  for(var j=0;j<items.length;j++)if(items[j].getAttribute('data-wp')===id)items[j].classList.add('on');
  try{history.replaceState(null,'','#'+encodeURIComponent(id));}catch(e){location.hash=id;}
}
function filterWP(q){
  q=String(q||'').trim().toLowerCase();
  var items=document.querySelectorAll('.wpi');
  for(var i=0;i<items.length;i++){var t=items[i].textContent.toLowerCase();items[i].style.display=(!q||t.indexOf(q)>=0)?'':'none';}
  var groups=document.querySelectorAll('.wgrp');
  for(var g=0;g<groups.length;g++){
    var shown=false,li=groups[g].querySelectorAll('.wpi');
    for(var k=0;k<li.length;k++)if(li[k].style.display!=='none'){shown=true;break;}
    groups[g].style.display=shown?'':'none';
  }
}
function _firstWP(){
  var f=location.hash.replace(/^#/,'');try{f=decodeURIComponent(f);}catch(e){}
  if(f&&document.getElementById('wp-'+f)){showWP(f);return;}
  // A saved copy keeps the workpaper that was open when it was exported.
  var kept=document.querySelector('.wdetail.on');if(kept)return;
  var first=document.querySelector('.wpi');if(first)showWP(first.getAttribute('data-wp'));
}
var _coll=(window.Intl&&Intl.Collator)?new Intl.Collator('zh-CN'):null;
function _textCmp(a,b){return _coll?_coll.compare(a,b):(a<b?-1:a>b?1:0);}
function _lead(t){var m=/^[+-]?(\d+\.?\d*|\.\d+)(e[+-]?\d+)?/i.exec(t);return m?parseFloat(m[0]):null;}
document.addEventListener('click',function(ev){
  var el=ev.target;if(el&&el.nodeType!==1)el=el.parentElement;
  var th=el&&el.closest?el.closest('th'):null;
  if(!th||!th.parentElement||!th.closest('thead')||th.classList.contains('na'))return;
  var table=th.closest('table');var body=table&&table.tBodies[0];if(!body)return;
  var col=parseInt(th.getAttribute('data-i'),10);if(isNaN(col))col=th.cellIndex;
  var asc=th.dataset.asc!=='1';th.dataset.asc=asc?'1':'0';
  var rows=Array.prototype.slice.call(body.rows).map(function(r,k){
    var c=r.cells[col];var t=c?(c.innerText!==undefined?c.innerText:c.textContent):'';
    t=String(t).replace(/[,%\s]/g,'');return {r:r,k:k,t:t,n:_lead(t)};});
  rows.sort(function(a,b){
    var d=(a.n!==null&&b.n!==null)?(a.n<b.n?-1:a.n>b.n?1:0):_textCmp(a.t,b.t);
    if(!asc)d=-d;return d||a.k-b.k;});
  for(var i=0;i<rows.length;i++)body.appendChild(rows[i].r);
});
if(document.readyState==='loading')document.addEventListener('DOMContentLoaded',_firstWP);else _firstWP();
)JS";

}  // namespace

// Built once on the first call (a function-local static, whose initialisation the language makes
// thread-safe) and returned by reference, so each page reuses one copy and the reference stays
// valid for the rest of the program.
const std::string& shell_css() {
    static const std::string css = kCss;
    return css;
}

// One lazily built copy of the script, shared by every page in the same way as the style sheet.
const std::string& shell_js() {
    static const std::string js = kJs;
    return js;
}

// Only client is escaped here; subtitle and inner go in as they are, so callers must pass markup
// whose text they have already escaped. mode only decides which tab gets "on"; any value other
// than "flow" or "book" lights none.
std::string shell(std::string_view client, std::string_view subtitle, std::string_view inner, std::string_view mode) {
    // Escaped once and used twice, in the title and in the header.
    std::string c = esc(client);
    std::string h;
    // Reserving the variable parts plus 4096 bytes for the fixed markup lets the page be built
    // without regrowing the buffer in the usual case, which counts when inner runs to megabytes.
    h.reserve(inner.size() + subtitle.size() + shell_css().size() + shell_js().size() + 4096);
    h += "<!DOCTYPE html>\n<html lang=\"zh-CN\"><head><meta charset=\"utf-8\">"
         "<meta name=\"viewport\" content=\"width=device-width,initial-scale=1\"><title>衡鉴 · " +
         c + "</title><style>" + shell_css() + "</style></head><body>\n";
    // The "sp" span holds every tab and button; _pageHtml removes it from the exported copy, so a
    // saved page carries no controls that need the bridge.
    h += "<header><span class=\"brand\">衡鉴</span><span class=\"cli\">" + c + "</span><span class=\"sp\">";
    // The keys are what goView hands to the bridge's open_view. goView looks the bridge up on each
    // click and swallows a rejected call, so outside the application a tab click does nothing.
    const std::pair<const char*, const char*> views[] = {{"flow", "内审流程"}, {"book", "工作底稿"}};
    // key is a C string, so the comparison with the string_view compares contents, not pointers.
    for (const auto& [key, label] : views)
        h += std::string("<span class=\"ntab") + (mode == key ? " on" : "") + "\" onclick=\"goView('" + key + "')\">" +
             label + "</span>";
    // _goHome behaves like goView. _exportHtml sends a clone of the document without the header
    // controls and with the current search text written into the box's value attribute;
    // _exportXlsx asks the bridge to write the workpaper package. Both report through _answer: the
    // returned path on ok, nothing on cancel, the returned message or a generic failure otherwise,
    // and a notice to open the page in the application when the bridge or its method is absent.
    h += "<span class=\"hbtn\" onclick=\"_goHome()\">← 首页</span>"
         "<span class=\"hbtn\" onclick=\"_exportHtml()\">⬇ 导出网页</span>"
         "<span class=\"hbtn\" onclick=\"_exportXlsx()\">⬇ 导出底稿</span></span></header>\n";
    // Appended piece by piece: the inner markup can be megabytes and is copied once.
    h.append("<div class=\"wrap\"><div class=\"sub\">").append(subtitle).append("</div>\n").append(inner).append("</div>\n");
    // Placed last so the elements exist; it still checks readyState before _firstWP, which opens
    // the workpaper named in the fragment, else keeps the pane a saved copy was exported with,
    // else the first index entry. A header click sorts the table's first body, ascending first
    // then alternating: commas, percent signs and spaces are dropped and a leading number compared
    // when both cells have one, so "12%" (12) comes before "1,234.5" (1234.5); otherwise text is
    // compared with a zh-CN collator where available, and ties keep their previous order.
    h.append("<script>").append(shell_js()).append("</script>\n</body></html>\n");
    return h;
}

}  // namespace hj::workbench
