/*
 * Assembles the start page as one HTML string: the shared report style sheet plus the page's own
 * rules, a hero banner, fixed markup and the script that runs it. The script keeps its state in S
 * and redraws from each bridge reply, so picking or removing files returns a new state for
 * render(). Starting an analysis, or a state that reports a running or checking job, hands over to
 * follow(). follow() polls analysis_progress every 300 ms from the cursor S.since until the job
 * ends. finish() then colours the bar and re-enables the buttons, and a finished pre-check also
 * redraws from the state it returns.
 */
#include "dashboards/front/start_page.hpp"

#include "dashboards/ui.hpp"

namespace hj::dash::front {

namespace {

// What the start page adds to the reports' style sheet.
const char* const kCss = R"CSS(
.wrap{max-width:1180px}
.lead{display:flex;align-items:center;gap:14px;flex-wrap:wrap}
.navbtn.big{font-size:16px;padding:11px 22px;border-radius:10px}
.navbtn:disabled{opacity:.45;cursor:not-allowed;filter:none}
.navbtn.quiet{background:var(--zebra);color:var(--ink);box-shadow:none;border:1px solid var(--line)}
.hint{color:var(--sub);font-size:13px}
#files td{vertical-align:middle}
#files td.fname{max-width:360px;overflow-wrap:anywhere}
#files .fsize{display:block;font-size:12px;color:var(--sub)}
#files .vnote{display:block;font-size:12px;color:var(--sub);margin-top:2px;max-width:340px;overflow-wrap:anywhere}
#files tr.v-good td:first-child{box-shadow:inset 4px 0 0 var(--good)}
#files tr.v-bad td:first-child{box-shadow:inset 4px 0 0 var(--bad)}
#files tr.v-warn td:first-child{box-shadow:inset 4px 0 0 var(--warn)}
#files .rm{font:inherit;font-size:12px;color:var(--sub);background:none;border:1px solid var(--line);border-radius:6px;
padding:2px 10px;cursor:pointer;white-space:nowrap}
#files .rm:hover{color:var(--bad);border-color:var(--bad)}
#files .rm:disabled{opacity:.4;cursor:not-allowed}
.sumline{display:flex;align-items:center;justify-content:space-between;gap:12px;flex-wrap:wrap;margin-top:12px}
.pbar{height:6px;border-radius:3px;background:var(--zebra);overflow:hidden;margin:4px 0 10px}
.pbar i{display:block;height:100%;width:30%;border-radius:3px;background:var(--blue);animation:slide 1.4s ease-in-out infinite}
.pbar.stop i{animation:none;width:100%}
.pbar.done i{background:var(--good)}
.pbar.fail i{background:var(--bad)}
@keyframes slide{0%{margin-left:-30%}100%{margin-left:100%}}
#plog{max-height:300px;overflow-y:auto;font-size:13px;background:var(--zebra);border-radius:8px;padding:8px 12px;
font-variant-numeric:tabular-nums}
#plog div{padding:1px 0;overflow-wrap:anywhere}
#plog div:last-child{font-weight:700}
.rgrid{display:grid;align-items:start;grid-template-columns:repeat(auto-fill,minmax(260px,1fr));gap:14px}
.rcard{cursor:pointer;margin:0;transition:border-color .15s,box-shadow .15s}
.rcard:hover,.rcard:focus{border-color:var(--blue);box-shadow:0 4px 14px rgba(10,20,40,.12);outline:none}
.rcard .co{font-size:15px;font-weight:700;overflow-wrap:anywhere}
.rcard .tm{font-size:12px;color:var(--sub)}
.rcard .tabs{margin:6px 0}
.rcard .tag{margin:0 4px 4px 0}
.rcard .fg{display:flex;justify-content:space-between;gap:8px;font-size:13px;border-top:1px dashed var(--line);padding:3px 0}
.rcard .fg b{font-variant-numeric:tabular-nums;white-space:nowrap}
[hidden]{display:none!important}
)CSS";

// Fixed skeleton whose ids the script fills: renderFiles rebuilds the #files body row by row, poll
// appends lines to #plog, and renderRecent puts one card per past analysis in #recent. Boxes start
// with the hidden attribute and are shown only once they have content. The [hidden] rule in kCss
// is !important, so class rules that set display cannot show them anyway. #start begins disabled
// and is enabled only while no job runs and at least one file's verdict is ok.
const char* const kBody = R"HTML(<div class="wrap">
<div class="card">
  <div class="ct">导入账表<small>　科目余额表、财务报表、销售、采购、工资、银行流水、应收、库存、发票、凭证等导出的表格，可一次选多个</small></div>
  <div class="lead">
    <button type="button" class="navbtn primary big" id="pick">📂 导入我的账</button>
    <span class="hint" id="hint">选好文件后会先检查每个文件能不能分析，原文件不会被改动。</span>
  </div>
  <div class="alert bad" id="err" hidden><b>出错了：</b><span id="errText"></span></div>
  <div id="listBox" hidden>
    <div class="ct">预检结果<small id="listCount"></small></div>
    <div class="tbl-wrap"><table id="files"><thead><tr><th class="na">文件</th><th class="na">格式</th>
      <th class="na num">工作表</th><th class="na num">行数</th><th class="na">识别到的账表</th><th class="na">检查结果</th>
      <th class="na"></th></tr></thead><tbody></tbody></table></div>
    <div class="sumline"><span id="sum" class="hint"></span>
      <button type="button" class="navbtn primary big" id="start" disabled>▶ 开始分析</button></div>
  </div>
</div>
<div class="card" id="prog" hidden>
  <div class="ct"><span id="progTitle">分析进度</span><small id="progInfo"></small></div>
  <div class="pbar" id="pbar"><i></i></div>
  <div id="plog" aria-live="polite"></div>
  <div class="alert bad" id="progErr" hidden style="margin:10px 0 0"><b id="progErrHead">分析没有完成：</b><span id="progErrText"></span></div>
</div>
<div id="recentBox" hidden>
  <div class="ct">最近的分析<small>　点一下重新打开报告</small></div>
  <div class="rgrid" id="recent"></div>
</div>
</div>
<footer>本地运行，不联网 · 原始文件只读不改 · 报告默认保存在原文件所在的文件夹</footer>
)HTML";

// The bridge may arrive after this script has run, or never (the page opened in a plain
// browser); every call looks it up afresh. Client texts (file names, notes, companies)
// only ever enter the page through textContent.
const char* const kScript = R"JS(
var VERDICT={ok:['good','可分析'],bad:['bad','无法读取'],empty:['warn','没有数据'],unsupported:['warn','暂不支持'],
  notfinance:['warn','不是账表']};
var S={items:[],running:false,since:0,timer:null,started:0,eta:0,mode:'run'};
function $(id){return document.getElementById(id);}
function _b(op){var b=window.hjBridge;return b&&typeof b[op]==='function'?b:null;}
function _call(op,arg){
  var b=_b(op);if(!b)return Promise.reject(new Error('请在「策览」软件里使用本页面'));
  try{return Promise.resolve(arg===undefined?b[op]():b[op](arg));}catch(e){return Promise.reject(e);}
}
function el(tag,cls,text){var e=document.createElement(tag);if(cls)e.className=cls;if(text!==undefined&&text!==null)e.textContent=String(text);return e;}
function group(n){n=Number(n)||0;return String(Math.round(n)).replace(/\B(?=(\d{3})+(?!\d))/g,',');}
function showErr(msg){$('errText').textContent=msg;$('err').hidden=!msg;}
function failText(e){return (e&&e.message)||String(e);}

function render(st){
  if(!st)return;
  if(Array.isArray(st.files))S.items=st.files;
  S.eta=Number(st.eta)||0;
  renderFiles();
  if(Array.isArray(st.recent))renderRecent(st.recent);
  if((st.running||st.checking)&&!S.running)follow(0,st.checking?'check':'run');
}
function okCount(){return S.items.filter(function(it){return it&&it.verdict==='ok';}).length;}
function renderFiles(){
  var body=$('files').tBodies[0];body.textContent='';
  S.items.forEach(function(it){
    var v=VERDICT[it.verdict]||['warn',String(it.verdict||'')];
    var tr=el('tr','v-'+v[0]);
    var f=el('td','fname');f.appendChild(el('span','',it.file||it.path||''));
    if(typeof it.size_mb==='number')f.appendChild(el('span','fsize',it.size_mb.toFixed(2)+' MB'));
    f.title=it.path||'';
    tr.appendChild(f);
    tr.appendChild(el('td','',it.fmt||'—'));
    tr.appendChild(el('td','num',group(it.sheets)));
    tr.appendChild(el('td','num',group(it.rows)));
    tr.appendChild(el('td','',(it.types&&it.types.length)?it.types.join('、'):'—'));
    var vc=el('td');vc.appendChild(el('span','badge b-'+v[0],v[1]));
    if(it.note)vc.appendChild(el('span','vnote',it.note));
    tr.appendChild(vc);
    var rc=el('td');var rm=el('button','rm','移除');rm.type='button';rm.disabled=S.running;rm.title='不分析这个文件：'+(it.file||'');
    rm.onclick=function(){removeFile(it.path);};
    rc.appendChild(rm);tr.appendChild(rc);
    body.appendChild(tr);
  });
  var n=S.items.length,ok=okCount();
  $('listBox').hidden=!n;
  $('listCount').textContent=n?'　'+n+' 个文件':'';
  $('sum').textContent=!n?'':ok?(ok+' 个文件可以分析'+(ok<n?'，其余 '+(n-ok)+' 个会跳过':'')+(S.eta>0?' · 预计约 '+S.eta+' 秒':''))
    :'没有可以分析的文件，请换一个文件再试。';
  $('pick').textContent=n?'＋ 再加文件':'📂 导入我的账';
  $('pick').disabled=S.running;
  $('start').disabled=S.running||!ok;
}
function renderRecent(cards){
  var box=$('recent');box.textContent='';
  cards.forEach(function(c){
    var d=el('div','card rcard');d.tabIndex=0;d.setAttribute('role','button');d.title=c.path||'';
    d.appendChild(el('div','co',c.company||''));
    d.appendChild(el('div','tm',c.time||''));
    var tabs=el('div','tabs');
    (c.tabs||[]).forEach(function(t){tabs.appendChild(el('span','tag',t));});
    d.appendChild(tabs);
    (c.figures||[]).forEach(function(f){var g=el('div','fg');g.appendChild(el('span','',f.label));g.appendChild(el('b','',f.value));d.appendChild(g);});
    d.onclick=function(){openReport(c.path);};
    d.onkeydown=function(e){if(e.key==='Enter'||e.key===' '){e.preventDefault();openReport(c.path);}};
    box.appendChild(d);
  });
  $('recentBox').hidden=!cards.length;
}
function answer(p,onState){
  return p.then(function(r){
    r=r||{};
    if(r.cancel)return;
    if(r.msg){showErr(r.msg);return;}
    showErr('');onState(r);
  },function(e){showErr(failText(e));});
}
function pick(){answer(_call('pick_files'),render);}
function removeFile(path){answer(_call('remove_file',path),render);}
function openReport(path){answer(_call('open_report',path),function(){});}
function start(){
  if($('start').disabled)return;
  $('start').disabled=true;
  _call('start_analysis').then(function(r){
    r=r||{};
    if(r.ok){showErr('');follow(0,'run');}
    else{showErr(r.msg||'无法开始分析');renderFiles();}
  },function(e){showErr(failText(e));renderFiles();});
}
function info(){
  var secs=Math.round((performance.now()-S.started)/1000);
  $('progInfo').textContent='　'+$('plog').childNodes.length+' 步 · 已用 '+secs+' 秒'+(S.mode==='run'&&S.eta>0?' · 预计约 '+S.eta+' 秒':'');
}
// The worker's job, an analysis ('run') or the check of picked files ('check'), shown in
// one progress card; the page stays usable meanwhile.
function follow(since,mode){
  S.running=true;S.since=since;S.started=performance.now();S.mode=mode||'run';
  var check=S.mode==='check';
  $('progTitle').textContent=check?'检查文件':'分析进度';
  $('progErrHead').textContent=check?'检查没有完成：':'分析没有完成：';
  $('plog').textContent='';$('progErr').hidden=true;$('pbar').className='pbar';$('prog').hidden=false;
  renderFiles();info();poll();
  var pc=$('prog');if(pc.scrollIntoView)pc.scrollIntoView({block:'nearest'});
}
function finish(ok,msg){
  S.running=false;clearTimeout(S.timer);
  $('pbar').className='pbar stop '+(ok?'done':'fail');
  if(!ok){$('progErrText').textContent=msg||'分析失败';$('progErr').hidden=false;}
  renderFiles();
}
function poll(){
  _call('analysis_progress',S.since).then(function(r){
    r=r||{};
    var log=$('plog');
    (r.lines||[]).forEach(function(l){log.appendChild(el('div','',l));});
    log.scrollTop=log.scrollHeight;
    if(typeof r.next==='number')S.since=r.next;else S.since+=(r.lines||[]).length;
    info();
    if(r.state==='running')S.timer=setTimeout(poll,300);
    else if(r.job==='precheck'){finish(r.state==='done',r.msg||'检查失败');render(r.dash);}
    else if(r.state==='done'){finish(true);log.appendChild(el('div','','✅ 分析完成，正在打开报告…'));}
    else finish(false,r.msg||'分析失败');
  },function(e){finish(false,'读取进度失败：'+failText(e));});
}
$('pick').onclick=pick;
$('start').onclick=start;
(function(){
  var t0=performance.now(),hint=$('hint').textContent;
  var probe=setInterval(function(){
    if(_b('dash_state')){
      clearInterval(probe);
      $('hint').textContent=hint;
      answer(_call('dash_state'),render);
    }else if(performance.now()-t0>=180000){clearInterval(probe);}
    else if(performance.now()-t0>=3000){$('hint').textContent='请在「策览」软件里打开本页面，才能导入文件。';}
  },200);
})();
)JS";

}  // namespace

// Takes no input and joins fixed parts in a fixed order, so every call returns the same page.
std::string start_page_html() {
    std::string h;
    // Only a capacity hint sized to the page; appending more than 24000 bytes still works, and the
    // string just grows.
    h.reserve(24000);
    // The utf-8 declaration is needed because the title, body and script carry Chinese text
    // written straight into the string; the viewport line scales the page to narrow windows.
    h += "<!DOCTYPE html>\n<html lang=\"zh-CN\"><head><meta charset=\"utf-8\">"
         "<meta name=\"viewport\" content=\"width=device-width,initial-scale=1\"><title>策览</title><style>";
    // The shared sheet goes first and kCss after it, so where both set a property at equal
    // specificity the start page wins. kCss uses variables such as --line, --sub and --good that
    // it does not define itself.
    h += ui::page_css();
    h += kCss;
    h += "</style></head><body>\n";
    // The banner with its fixed subtitle sits above the cards of kBody.
    h += ui::hero("读取本机上的财务、银行、开票导出表格，自动生成经营看板");
    // kBody carries no data; every list in it stays empty until the script renders a bridge state.
    h += kBody;
    // The script sits after the markup because it runs as soon as it is parsed and at once assigns
    // handlers to #pick and #start and reads #hint. In the head those lookups would find nothing
    // and the assignments would throw.
    h += "<script>";
    // Once parsed, the script checks every 200 ms for a bridge offering dash_state and renders its
    // state as soon as one appears. After 3 s without one, the hint asks for the page to be opened
    // in the app, and after 180 s the probe stops for good. Each call goes through _call, which
    // turns a missing bridge or a throwing call into a rejected promise, and then through answer.
    // answer ignores replies with cancel, shows msg as the error line, and otherwise clears that
    // line and redraws.
    h += kScript;
    h += "</script>\n</body></html>\n";
    return h;
}

}  // namespace hj::dash::front
