// The dashboard page frame: palette and dark scheme, header band, sticky tabs, footer,
// the action bars and the page scripts (going home, exporting the page and its tables,
// tabs, sorting), and the floating home bar for pages built elsewhere.
#include <algorithm>
#include <cctype>

#include "core/format.hpp"
#include "dashboards/ui.hpp"

namespace hj::dash::ui {

namespace {

// The first font is what the reports were designed in; the rest are the CJK fonts a
// Linux desktop carries, so the page keeps its proportions here and on the client's PC.
const char* const kCss = R"CSS(
:root{--bg:#eef1f6;--card:#fff;--ink:#1a2332;--sub:#6b7688;--line:#e3e8f0;--navy:#1f3864;--blue:#2e5496;
--good:#2f8f4e;--goodbg:#e6f4ea;--warn:#c98a00;--warnbg:#fff6e0;--bad:#cc2b2b;--badbg:#fdeaea;--zebra:#f6f8fb;
--ink2:#1a2332;color-scheme:light dark}
@media (prefers-color-scheme:dark){:root{--bg:#0f141c;--card:#1a2230;--ink:#e8edf5;--sub:#94a0b4;--line:#2a3547;
--navy:#24344f;--goodbg:#16301f;--warnbg:#33280a;--badbg:#3a1414;--zebra:#212b3a}
html .t-blue,html .tab.on,html .basis summary{color:#7fa3e0}}
*{box-sizing:border-box}
html,body{margin:0;padding:0}
body{background:var(--bg);color:var(--ink);font:14px/1.5 "Microsoft YaHei","Noto Sans CJK SC","Source Han Sans SC",
"WenQuanYi Micro Hei","WenQuanYi Zen Hei","Droid Sans Fallback","PingFang SC",sans-serif}
.hero{background:linear-gradient(120deg,#1f3864,#2e5496);color:#fff;padding:22px 28px 18px}
.hero h1{margin:0;font-size:26px;font-weight:800;letter-spacing:.04em}
.hero h1 small{font-size:15px;font-weight:400;opacity:.85;margin-left:10px;letter-spacing:0}
.hero .hsub{margin-top:6px;font-size:13px;opacity:.9}
.tabbar{position:sticky;top:0;z-index:30;display:flex;align-items:center;gap:4px;padding:0 16px;background:var(--card);
border-bottom:1px solid var(--line);box-shadow:0 2px 8px rgba(10,20,40,.08);overflow-x:auto}
.tab{font:inherit;font-size:14px;color:var(--sub);background:none;border:0;border-bottom:3px solid transparent;
padding:12px 14px 9px;cursor:pointer;white-space:nowrap}
.tab:hover{color:var(--ink)}
.tab.on{color:var(--blue);border-bottom-color:var(--blue);font-weight:700}
#_navacts{display:none;margin-left:auto;gap:8px;padding:6px 0;flex:none}
section{display:none}
section.on{display:block}
.wrap{max-width:1280px;margin:0 auto;padding:18px 20px 28px}
footer{text-align:center;color:var(--sub);font-size:12px;padding:14px 16px 80px}
.navbtn{font:inherit;font-size:13px;color:#fff;background:var(--navy);border:0;border-radius:8px;padding:7px 14px;
cursor:pointer;white-space:nowrap;box-shadow:0 2px 6px rgba(10,20,40,.18)}
.navbtn:hover{filter:brightness(1.15)}
.navbtn.primary{background:#1d7a45}
.navbtn.primary:hover{background:#166237;filter:none}
#_appbar{position:fixed;left:16px;bottom:16px;z-index:40;display:none;gap:8px}
#_toast{position:fixed;left:50%;bottom:24px;transform:translateX(-50%);z-index:50;display:none;max-width:min(640px,92vw);
background:#1f3864;color:#fff;border-radius:10px;padding:12px 18px;box-shadow:0 6px 24px rgba(10,20,40,.35);font-size:14px}
#_toast .tpath{font-size:12px;opacity:.85;margin-top:4px;word-break:break-all}
#_toast button{margin-top:8px;font:inherit;font-size:12.5px;color:#1f3864;background:#fff;border:0;border-radius:6px;
padding:4px 12px;cursor:pointer}
.card{background:var(--card);border:1px solid var(--line);border-radius:12px;padding:16px;margin-bottom:14px}
.grid{display:grid;gap:14px;margin-bottom:14px}
.grid>.card{margin-bottom:0}
.k5{grid-template-columns:repeat(5,minmax(0,1fr))}.k4{grid-template-columns:repeat(4,minmax(0,1fr))}
.k3{grid-template-columns:repeat(3,minmax(0,1fr))}.k2{grid-template-columns:repeat(2,minmax(0,1fr))}
.kpi .lab{font-size:13px;color:var(--sub)}
.kpi .val{font-size:26px;font-weight:800;line-height:1.25;margin:4px 0 2px;font-variant-numeric:tabular-nums;
overflow-wrap:anywhere}
.kpi .u{font-size:12px;color:var(--sub)}
.t-blue{color:var(--blue)}.t-good{color:var(--good)}.t-warn{color:var(--warn)}.t-bad{color:var(--bad)}.t-ink{color:var(--ink)}
.ct{font-size:16px;font-weight:700;margin:20px 0 10px;line-height:1.35}
.ct:before{content:"";display:inline-block;width:4px;height:15px;border-radius:2px;background:var(--blue);
margin-right:8px;vertical-align:-2px}
.ct small{font-size:12.5px;font-weight:400;color:var(--sub)}
.card>.ct:first-child{margin-top:0}
.basis{margin:-4px 0 14px;font-size:12.5px;color:var(--sub)}
.basis summary{cursor:pointer;color:var(--blue);width:max-content;max-width:100%}
.basis ul{margin:6px 0 0;padding:8px 12px 8px 28px;background:var(--card);border:1px solid var(--line);border-radius:8px}
.basis li{margin:2px 0;overflow-wrap:anywhere}.basis li b{color:var(--ink)}
.alert{border-left:4px solid var(--line);border-radius:8px;padding:10px 14px;margin-bottom:10px;background:var(--zebra)}
.alert.bad{border-left-color:var(--bad);background:var(--badbg)}.alert.bad>b:first-child{color:var(--bad)}
.alert.warn{border-left-color:var(--warn);background:var(--warnbg)}.alert.warn>b:first-child{color:var(--warn)}
.alert.good{border-left-color:var(--good);background:var(--goodbg)}.alert.good>b:first-child{color:var(--good)}
.tbl-wrap{overflow-x:auto;border:1px solid var(--line);border-radius:10px;background:var(--card);margin-bottom:14px}
.card .tbl-wrap{margin-bottom:0}
.tbl-wrap table{width:100%;border-collapse:collapse;font-size:13px;font-variant-numeric:tabular-nums}
.tbl-wrap th{background:var(--navy);color:#fff;font-weight:700;text-align:left;padding:8px 10px;white-space:nowrap;
cursor:pointer;user-select:none}
.tbl-wrap th.na{cursor:default}
.tbl-wrap th.num{text-align:right}
.tbl-wrap th[data-asc="1"]:after{content:" ▲";font-size:9px}
.tbl-wrap th[data-asc="0"]:after{content:" ▼";font-size:9px}
.tbl-wrap td{padding:7px 10px;border-bottom:1px solid var(--line);text-align:left;vertical-align:top}
.tbl-wrap td.num{text-align:right;white-space:nowrap}
.tbl-wrap td:first-child{text-align:left}
.tbl-wrap tbody tr:nth-child(even){background:var(--zebra)}
.tbl-wrap tbody tr:last-child td{border-bottom:0}
.num{font-variant-numeric:tabular-nums}
.rank .rrow{display:grid;grid-template-columns:150px minmax(0,1fr) 100px;gap:10px;align-items:center;margin:7px 0}
.rank .rl{overflow:hidden;text-overflow:ellipsis;white-space:nowrap}
.rank .rt{display:block;height:16px;border-radius:8px;background:var(--zebra);overflow:hidden}
.rank .rbar{display:block;height:16px;border-radius:8px}
.rank .rv{text-align:right;font-variant-numeric:tabular-nums;white-space:nowrap}
.srow{margin:10px 0}
.shead{display:flex;justify-content:space-between;gap:12px;margin-bottom:4px}
.stk{display:flex;height:20px;border-radius:6px;overflow:hidden;background:var(--zebra)}
.stk span{display:block;height:100%}
.gauge{position:relative;height:26px;border-radius:13px;background:var(--line);overflow:hidden}
.gauge .gfill{height:100%;background:linear-gradient(90deg,#c98a00,#cc2b2b)}
.gauge span{position:absolute;inset:0;display:flex;align-items:center;justify-content:center;font-size:13px;
font-weight:700;color:var(--ink);text-shadow:0 0 3px var(--card)}
.donut-wrap{display:flex;align-items:center;gap:20px;flex-wrap:wrap}
.donut-wrap svg{flex:none}
svg.combo{display:block;overflow:visible}
.legend .lg{display:flex;align-items:center;gap:7px;font-size:13px;margin:3px 0}
.legend .lg i{flex:none;width:11px;height:11px;border-radius:3px}
.note{font-size:12.5px;color:var(--sub);background:var(--zebra);border-radius:8px;padding:10px 14px;margin:10px 0 14px}
.neg{color:var(--bad);font-weight:700}
.badge{display:inline-block;font-size:12px;font-weight:700;line-height:1.6;padding:0 8px;border-radius:10px;
white-space:nowrap;background:var(--zebra);color:var(--sub)}
.b-bad{color:var(--bad);background:var(--badbg)}.b-warn{color:var(--warn);background:var(--warnbg)}
.b-good{color:var(--good);background:var(--goodbg)}
.split,.two{display:grid;grid-template-columns:repeat(2,minmax(0,1fr));gap:14px}
.mini{font-size:12px;color:var(--sub)}
.tag{display:inline-block;font-size:11px;font-weight:400;line-height:1.6;padding:0 6px;border-radius:4px;margin-left:6px;
background:var(--zebra);color:var(--sub);vertical-align:1px}
.foot{font-size:12px;color:var(--sub);margin-top:8px}
@media (max-width:900px){.k5,.k4{grid-template-columns:repeat(2,minmax(0,1fr))}.k3,.k2{grid-template-columns:minmax(0,1fr)}}
@media (max-width:820px){.split,.two{grid-template-columns:minmax(0,1fr)}}
@media (max-width:600px){.rank .rrow{grid-template-columns:110px minmax(0,1fr) 82px}}
@media print{.tabbar,#_appbar,#_toast{display:none!important}section{display:block!important}
.hero{-webkit-print-color-adjust:exact;print-color-adjust:exact}}
)CSS";

// The scripts every dashboard page carries. The bridge object may arrive after the page
// has run its scripts, or never (a page opened in a plain browser), so every use looks
// it up afresh.
const char* const kCommonJs = R"JS(
function _b(op){var b=window.hjBridge;return b&&typeof b[op]==='function'?b:null;}
function _call(op,arg){var b=_b(op);try{return Promise.resolve(arg===undefined?b[op]():b[op](arg));}catch(e){return Promise.reject(e);}}
function _goHome(){if(_b('go_home'))_call('go_home').catch(function(){});}
(function(){
  var start=performance.now();
  var probe=setInterval(function(){
    if(_b('go_home')){
      clearInterval(probe);
      ['_appbar','_navacts'].forEach(function(id){var e=document.getElementById(id);if(e)e.style.display='flex';});
    }else if(performance.now()-start>=180000){clearInterval(probe);}
  },200);
})();
function _pageHtml(){
  var live=document.querySelectorAll('input,select,textarea');
  var copy=document.documentElement.cloneNode(true);
  var kept=copy.querySelectorAll('input,select,textarea');
  for(var i=0;i<live.length&&i<kept.length;i++){
    var a=live[i],c=kept[i],tag=a.tagName;
    if(tag==='INPUT'&&(a.type==='checkbox'||a.type==='radio')){
      if(a.checked)c.setAttribute('checked','checked');else c.removeAttribute('checked');
    }else if(tag==='SELECT'){
      for(var k=0;k<a.options.length&&k<c.options.length;k++){
        if(a.options[k].selected)c.options[k].setAttribute('selected','selected');else c.options[k].removeAttribute('selected');
      }
    }else if(tag==='TEXTAREA'){c.textContent=a.value;c.setAttribute('value',a.value);
    }else if(a.type!=='file'&&a.type!=='password'){c.setAttribute('value',a.value);}
  }
  ['_appbar','_navacts','_toast'].forEach(function(id){var e=copy.querySelector('#'+id);if(e)e.parentNode.removeChild(e);});
  return '<!doctype html>\n'+copy.outerHTML;
}
var _toastTimer=null;
function _toast(msg,path){
  var t=document.getElementById('_toast');
  if(!t){t=document.createElement('div');t.id='_toast';document.body.appendChild(t);}
  t.textContent='';
  var m=document.createElement('div');m.textContent=msg;t.appendChild(m);
  if(path){
    var p=document.createElement('div');p.className='tpath';p.textContent=path;t.appendChild(p);
    var b=document.createElement('button');b.type='button';b.textContent='打开所在文件夹';
    b.onclick=function(){if(_b('open_folder'))_call('open_folder',path).catch(function(){});};
    t.appendChild(b);
  }
  t.style.display='block';
  clearTimeout(_toastTimer);
  _toastTimer=setTimeout(function(){t.style.display='none';},path?15000:4000);
}
var _labels={};
function _buttons(ids){return ids.map(function(id){return document.getElementById(id);}).filter(function(e){return e;});}
function _label(bs,text){
  bs.forEach(function(b){if(!(b.id in _labels))_labels[b.id]=b.textContent;b.textContent=text===null?_labels[b.id]:text;});
}
function _settle(p,bs,onOk){
  p.then(function(r){
    r=r||{};
    if(r.ok){onOk(r);setTimeout(function(){_label(bs,null);},3500);}
    else if(r.cancel){_label(bs,null);}
    else{_label(bs,null);alert(r.msg||'导出失败');}
  },function(e){_label(bs,null);alert('导出失败：'+((e&&e.message)||e));});
}
function _exportHtml(){
  if(!_b('export_html')){alert('导出需要在「策览」软件里打开本页面。');return;}
  var bs=_buttons(['_htmlbtn','_htmlbtn2']);
  _label(bs,'导出中…');
  var html;
  try{html=_pageHtml();}catch(e){_label(bs,null);alert('导出失败：'+((e&&e.message)||e));return;}
  _settle(_call('export_html',html),bs,function(r){
    _label(bs,'✅ 已导出');
    _toast('✅ 报告已导出，这一个文件就能直接发给别人看（无需装软件）',r.path);
  });
}
)JS";

// close_shell adds this script after kCommonJs in the same script element, and it uses that
// script's _b, _call, _buttons, _label and _settle. _collectTables walks each section, or the
// whole body when there are none, and skips tables nested in tables. Header-only rows become
// headers, and each table is named by its tab label plus the nearest earlier .ct title, or else
// 表N. The basis list items form one extra sheet. Sorting compares as numbers when both cells
// reduce to one, otherwise by zh-CN collation, and ties keep their original order.
const char* const kFrameJs = R"JS(
function _cellText(td){
  var f=td.querySelector('input,select,textarea');
  if(f)return String(f.value==null?'':f.value).trim();
  var t=td.innerText;if(t===undefined||t===null)t=td.textContent;
  return String(t||'').trim();
}
function _own(table,sel){
  return Array.prototype.filter.call(table.querySelectorAll(sel),function(e){return e.closest('table')===table;});
}
function _headerOnly(tr){
  return tr.cells.length>0&&Array.prototype.every.call(tr.cells,function(c){return c.tagName==='TH';});
}
function _titleOf(table,root){
  for(var node=table.parentElement;node&&node!==root&&node!==document.body;node=node.parentElement){
    for(var s=node.previousElementSibling;s;s=s.previousElementSibling){
      var h=null;
      if(s.classList.contains('ct'))h=s;
      else{var inner=s.querySelectorAll('.ct');if(inner.length)h=inner[inner.length-1];}
      if(h){
        var c=h.cloneNode(true);
        Array.prototype.forEach.call(c.querySelectorAll('small,.tag'),function(e){e.parentNode.removeChild(e);});
        return c.textContent.replace(/\s+/g,' ').trim();
      }
    }
  }
  return '';
}
function _collectTables(){
  var secs=document.querySelectorAll('section'),tabs=document.querySelectorAll('.tab');
  var roots=secs.length?Array.prototype.slice.call(secs):[document.body];
  var out=[];
  roots.forEach(function(root,si){
    var label=secs.length&&tabs[si]?tabs[si].textContent.replace(/\s+/g,' ').trim():'';
    Array.prototype.forEach.call(root.querySelectorAll('table'),function(table){
      if(table.parentElement&&table.parentElement.closest('table'))return;
      var heads=[],rows=[];
      _own(table,'tr').forEach(function(tr){
        if(_headerOnly(tr)){if(!heads.length||tr.parentElement.tagName==='THEAD')
          Array.prototype.forEach.call(tr.cells,function(c){heads.push(_cellText(c));});return;}
        if(!tr.cells.length||(tr.parentElement&&tr.parentElement.tagName==='THEAD'))return;
        rows.push(Array.prototype.map.call(tr.cells,_cellText));
      });
      if(!rows.length)return;
      var title=_titleOf(table,root);
      var name=title?(label?label+'-':'')+title:'表'+(out.length+1);
      out.push({name:name,headers:heads,rows:rows});
    });
  });
  var basis=[];
  roots.forEach(function(root,si){
    var label=secs.length&&tabs[si]?tabs[si].textContent.replace(/\s+/g,' ').trim():'';
    Array.prototype.forEach.call(root.querySelectorAll('details.basis li'),function(li){
      var d=li.dataset;
      basis.push([label,d.figure,d.value,d.file,d.sheet,d.columns,d.used,d.left]);
    });
  });
  if(basis.length)out.push({name:'读数依据',headers:['板块','数字','数值','文件','工作表','列','用了几行','未计的行'],rows:basis});
  return out;
}
function _exportXlsx(){
  if(!_b('export_excel')){alert('导出需要在「策览」软件里打开本页面。');return;}
  var list=_collectTables();
  if(!list.length){alert('这个页面没有可导出的表格');return;}
  var bs=_buttons(['_expbtn','_expbtn2']);
  _label(bs,'导出中…');
  _settle(_call('export_excel',list),bs,function(r){_label(bs,'✅ 已导出 '+(r.sheets||0)+' 张表');});
}
function showTab(i){
  var tabs=document.querySelectorAll('.tab'),secs=document.querySelectorAll('section');
  for(var k=0;k<tabs.length;k++)tabs[k].classList.toggle('on',k===i);
  for(var j=0;j<secs.length;j++)secs[j].classList.toggle('on',j===i);
  window.scrollTo(0,0);
}
var _coll=(window.Intl&&Intl.Collator)?new Intl.Collator('zh-CN'):null;
function _sortNum(t){var s=t.replace(/[^0-9.\-]/g,'');return /^-?(\d+\.?\d*|\.\d+)$/.test(s)?parseFloat(s):null;}
document.addEventListener('click',function(ev){
  var el=ev.target;if(el&&el.nodeType!==1)el=el.parentElement;
  var th=el&&el.closest?el.closest('th'):null;
  if(!th||th.classList.contains('na'))return;
  var table=th.closest('table');
  if(!table||!table.parentElement||!table.parentElement.closest('.tbl-wrap')||th.closest('tbody'))return;
  var body=table.tBodies[0];if(!body)return;
  var col=parseInt(th.getAttribute('data-i'),10);if(isNaN(col))col=th.cellIndex;
  // Each header keeps its own direction; the arrow shows on the last one used.
  var asc=!th._asc;th._asc=asc;
  Array.prototype.forEach.call(table.querySelectorAll('th[data-asc]'),function(h){h.removeAttribute('data-asc');});
  th.setAttribute('data-asc',asc?'1':'0');
  var rows=Array.prototype.map.call(body.rows,function(r,k){
    var c=r.cells[col];var t=c?String(c.innerText!==undefined?c.innerText:c.textContent).trim():'';
    return {r:r,k:k,t:t,n:_sortNum(t)};
  });
  rows.sort(function(a,b){
    var d=(a.n!==null&&b.n!==null)?(a.n<b.n?-1:a.n>b.n?1:0):(_coll?_coll.compare(a.t,b.t):(a.t<b.t?-1:a.t>b.t?1:0));
    if(!asc)d=-d;
    return d||a.k-b.k;
  });
  rows.forEach(function(x){body.appendChild(x.r);});
});
)JS";

// These captions are shared by both copies of the action bar. kHomeBar writes the first two out as
// literal text, so a change here does not reach it.
const char* const kHome = "← 返回首页 · 再导一次";
const char* const kExportPage = "⬇ 导出网页";
const char* const kExportTables = "⬇ 导出 Excel";

// The suffix keeps element ids apart: the footer bar passes "" (_htmlbtn, _expbtn) and the tab bar
// passes "2" (_htmlbtn2, _expbtn2). The export scripts look up both ids so that both copies change
// label together. The home button has no id.
std::string buttons(const char* suffix) {
    std::string s(suffix);
    return std::string("<button type=\"button\" class=\"navbtn\" onclick=\"_goHome()\">") + kHome +
           "</button><button type=\"button\" class=\"navbtn\" id=\"_htmlbtn" + s + "\" onclick=\"_exportHtml()\">" +
           kExportPage + "</button><button type=\"button\" class=\"navbtn primary\" id=\"_expbtn" + s +
           "\" onclick=\"_exportXlsx()\">" + kExportTables + "</button>";
}

// Opens a page up to and including the tab bar, which may be empty. Only the capacity depends on
// body_size, which gets a fixed 24000 bytes added on top; the output does not.
std::string shell(std::string_view subtitle, std::string_view tab_bar, std::size_t body_size) {
    std::string h;
    h.reserve(body_size + 24000);
    // The whole stylesheet goes inline in the head, so the page stands alone as one file.
    h += "<!DOCTYPE html>\n<html lang=\"zh-CN\"><head><meta charset=\"utf-8\">"
         "<meta name=\"viewport\" content=\"width=device-width,initial-scale=1\"><title>策览</title><style>";
    h += kCss;
    h += "</style></head><body>\n";
    // hero writes the subtitle unescaped into the header band.
    h += hero(subtitle);
    h += tab_bar;
    return h;
}

// Takes the page by value and appends the footer, the _appbar holding unsuffixed buttons, an empty
// _toast holder and both scripts. The CSS hides _appbar and _navacts until the kCommonJs probe
// finds a bridge that offers go_home.
std::string close_shell(std::string h) {
    h += "<footer>本地自动生成 · 金额单位默认万元 · 可点表头排序 · 本页离线自包含，可直接发送</footer>\n"
         "<div id=\"_appbar\">";
    // These are the unsuffixed ids, _htmlbtn and _expbtn, which the export scripts relabel
    // together with the tab bar's copies.
    h += buttons("");
    h += "</div>\n<div id=\"_toast\"></div>\n<script>";
    // Both scripts share one script element, so the frame code can call the common helpers
    // directly.
    h += kCommonJs;
    h += kFrameJs;
    h += "</script>\n</body></html>\n";
    return h;
}

// The CSS shows only sections that carry the on class. showTab toggles that class by index, so
// sections must be appended in the same order as their tab buttons.
void append_section(std::string& h, bool on, std::string_view body) {
    h += on ? "<section class=\"on\"><div class=\"wrap\">" : "<section><div class=\"wrap\">";
    h += body;
    h += "</div></section>\n";
}

// The floating bar for pages that are not built by the frame: its own style, since the
// page may not carry the frame's.
const char* const kHomeBar = R"HTML(<style>#_appbar{position:fixed;left:16px;bottom:16px;z-index:2147483000;display:none;gap:8px;
font:14px/1.5 "Microsoft YaHei","Noto Sans CJK SC","WenQuanYi Micro Hei",sans-serif}
#_appbar button{font:inherit;font-size:13px;color:#fff;border:0;border-radius:8px;padding:7px 14px;cursor:pointer;
box-shadow:0 2px 6px rgba(10,20,40,.25)}
#_toast{position:fixed;left:50%;bottom:24px;transform:translateX(-50%);z-index:2147483001;display:none;
max-width:min(640px,92vw);background:#1f3864;color:#fff;border-radius:10px;padding:12px 18px;font:14px/1.5 sans-serif}
#_toast .tpath{font-size:12px;opacity:.85;margin-top:4px;word-break:break-all}
#_toast button{margin-top:8px;font:inherit;font-size:12.5px;color:#1f3864;background:#fff;border:0;border-radius:6px;
padding:4px 12px;cursor:pointer}</style>
<div id="_appbar"><button type="button" style="background:#1f3864" onclick="_goHome()">← 返回首页 · 再导一次</button><button type="button" id="_htmlbtn" style="background:#1d7a45" onclick="_exportHtml()">⬇ 导出网页</button></div>
<div id="_toast"></div>
)HTML";

// Byte offset of the last "</body" (any letter case), or npos.
std::size_t last_body_close(std::string_view h) {
    // Scans backwards so the last closing body tag wins. The bounds test skips a '<' that sits too
    // close to the end to hold the six characters of "</body".
    for (std::size_t i = h.size(); i-- > 0;) {
        if (h[i] != '<' || i + 6 > h.size() || h[i + 1] != '/') continue;
        std::string tag(h.substr(i + 2, 4));
        // Lower-cases the four letters after "</", so </BODY> and </Body> match as well.
        std::transform(tag.begin(), tag.end(), tag.begin(), [](unsigned char c) { return std::tolower(c); });
        if (tag == "body") return i;
    }
    return std::string_view::npos;
}

}  // namespace

// Returns a view of the same static stylesheet text that shell embeds, so the view stays valid for
// the life of the program.
std::string_view page_css() { return kCss; }

// The subtitle goes in unescaped, between the lock mark and the note that the data stays on this
// machine.
std::string hero(std::string_view subtitle) {
    std::string h = "<div class=\"hero\"><h1>策览<small>— 老板自己看关心的账</small></h1><div class=\"hsub\">🔒 ";
    h += subtitle;
    h += " · 数据不出本机</div></div>\n";
    return h;
}

// Each pair holds a tab caption, which is escaped, and the section body HTML, which is inserted as
// is. The first tab and its section start selected. size adds each body length plus 64 bytes per
// tab as the reserve hint for shell.
std::string page_tabs(std::string_view subtitle, const std::vector<std::pair<std::string, std::string>>& tabs) {
    std::size_t size = 0;
    std::string bar = "<nav class=\"tabbar\">";
    for (std::size_t i = 0; i < tabs.size(); ++i) {
        size += tabs[i].second.size() + 64;
        // The showTab index is the tab's position in the list, which matches the order the loop
        // below appends the sections in.
        bar += std::string("<button type=\"button\" class=\"tab") + (i == 0 ? " on" : "") + "\" onclick=\"showTab(" +
               std::to_string(i) + ")\">" + esc(tabs[i].first) + "</button>";
    }
    // The tab bar carries its own copy of the action buttons with suffix 2, shown only once the
    // bridge is found.
    bar += "<div id=\"_navacts\">" + buttons("2") + "</div></nav>\n";
    std::string h = shell(subtitle, bar, size);
    for (std::size_t i = 0; i < tabs.size(); ++i) append_section(h, i == 0, tabs[i].second);
    return close_shell(std::move(h));
}

// Builds a single page with no tab bar and one selected section. With no tab buttons the table
// export uses an empty label, so sheet names come from the titles alone.
std::string page(std::string_view subtitle, std::string_view body) {
    std::string h = shell(subtitle, "", body.size());
    append_section(h, true, body);
    return close_shell(std::move(h));
}

// Empty input is returned empty. Any page whose text contains "_appbar" is returned unchanged,
// including a page exported earlier, whose script still names the bar. The added bar has only the
// home and page-export buttons plus the common script, with no table export or sorting.
std::string with_home_bar(std::string_view page_html) {
    if (page_html.empty() || page_html.find("_appbar") != std::string_view::npos) return std::string(page_html);
    // kHomeBar brings its own style with a very high z-index, so the bar and toast sit above the
    // host page's own layers.
    std::string bar = kHomeBar;
    bar += "<script>";
    bar += kCommonJs;
    bar += "</script>\n";
    // The bar goes just before the last </body>, or at the very end when the page has none.
    std::size_t at = last_body_close(page_html);
    if (at == std::string_view::npos) at = page_html.size();
    std::string h;
    // The reserve is exact: the whole page plus the bar, which is inserted once.
    h.reserve(page_html.size() + bar.size());
    h.append(page_html.substr(0, at)).append(bar).append(page_html.substr(at));
    return h;
}

}  // namespace hj::dash::ui
