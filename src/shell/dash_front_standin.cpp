/*
 * Builds the dashboard start page as one fixed HTML string. Its script waits for window.hjBridge,
 * fills the file list and the recent-report buttons from dash_state, and drives pick_files,
 * remove_file, start_analysis, analysis_progress and open_report.
 */
#include "shell/dash_front_standin.hpp"

namespace hj::dash::front {

std::string start_page_html() {
    // lines holds how many progress lines are already shown and is what analysis_progress
    // receives; each answer's next replaces it, and polling repeats every 300 ms only while state
    // is running. An answer without files leaves the list unchanged, and start stays disabled
    // unless analyzable is above zero.
    return R"HTML(<!DOCTYPE html><html lang="zh-CN"><head><meta charset="utf-8"><title>策览</title></head><body>
<h1>策览 — 老板自己看关心的账</h1><p>🔒 本机分析 · 数据不出本机</p>
<button id="imp">导入我的账</button> <button id="go" disabled>开始分析</button>
<ul id="files"></ul><pre id="log"></pre><div id="recent"></div>
<script>
var lines=0;
function b(){return window.hjBridge;}
function show(s){if(!s||!s.files)return;var ul=document.getElementById('files');ul.textContent='';
s.files.forEach(function(f){var li=document.createElement('li');li.textContent=f.file+' '+f.verdict+' '+f.note;
var x=document.createElement('button');x.textContent='移除';x.onclick=function(){b().remove_file(f.path).then(show);};li.appendChild(x);ul.appendChild(li);});
document.getElementById('go').disabled=!(s.analyzable>0);
var r=document.getElementById('recent');r.textContent='';(s.recent||[]).forEach(function(c){var d=document.createElement('button');
d.textContent=c.company+' '+c.time;d.onclick=function(){b().open_report(c.path);};r.appendChild(d);});}
function poll(){b().analysis_progress(lines).then(function(p){p.lines.forEach(function(l){document.getElementById('log').textContent+=l+'\n';});
lines=p.next;if(p.state==='running')setTimeout(poll,300);else if(p.state==='failed')alert(p.msg);});}
document.getElementById('imp').onclick=function(){b().pick_files().then(show);};
document.getElementById('go').onclick=function(){b().start_analysis().then(function(r){if(r.ok){lines=0;poll();}else alert(r.msg);});};
var t=setInterval(function(){if(b()){clearInterval(t);b().dash_state().then(show);}},150);
</script></body></html>)HTML";
}

}  // namespace hj::dash::front
