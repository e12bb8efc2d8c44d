#include "shell/dash_front_standin.hpp"

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <system_error>

#include "dashboards/analysis/report_files.hpp"

namespace hj::dash::front {

namespace fs = std::filesystem;

std::string start_page_html() {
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

ExcelResult write_tables_xlsx(const Json&, const fs::path&) { return {0, "导出 Excel 尚未接入"}; }

std::string excel_file_name(const std::string& report_file_name) {
    fs::path p(report_file_name);
    p.replace_extension(".xlsx");
    return p.filename().string();
}

fs::path recent_list_path() {
    if (const char* d = std::getenv("XDG_DATA_HOME"); d && *d) return fs::path(d) / "hengjian" / "recent.json";
    const char* h = std::getenv("HOME");
    return fs::path(h ? h : "/tmp") / ".local/share/hengjian/recent.json";
}

std::vector<fs::path> load_recent(const fs::path& list_file) {
    std::ifstream in(list_file);
    std::stringstream ss;
    ss << in.rdbuf();
    Json j = Json::parse(ss.str(), nullptr, false);
    std::vector<fs::path> out;
    if (j.is_array())
        for (const auto& e : j)
            if (e.is_string()) out.emplace_back(e.get<std::string>());
    return out;
}

void remember_report(const fs::path& list_file, const fs::path& report) {
    auto list = load_recent(list_file);
    std::erase(list, report);
    list.insert(list.begin(), report);
    if (list.size() > 12) list.resize(12);
    Json j = Json::array();
    for (const auto& p : list) j.push_back(p.string());
    std::error_code ec;
    fs::create_directories(list_file.parent_path(), ec);
    write_atomic(list_file, j.dump());
}

Json recent_cards(const std::vector<fs::path>& reports) {
    Json out = Json::array();
    std::error_code ec;
    for (const auto& r : reports)
        if (fs::exists(r, ec))
            out.push_back(Json{{"path", r.string()}, {"company", r.filename().string()}, {"tabs", Json::array()},
                               {"figures", Json::array()}, {"time", ""}});
    return out;
}

}  // namespace hj::dash::front
