/*
 * Renders the two workbench views of a case: render_flow (progress tiles, phase lanes with their
 * gates, the data ledger, the regression check, findings and document requests) and render_book
 * (an index of workpapers grouped by line beside one detail pane per workpaper). Each render first
 * checks, through the need helpers, every case member the view relies on, so a missing or mistyped
 * member fails with its name before any markup is built; the helpers that then write markup read
 * through opt and tolerate absence. flow_counts does the checking and tallying for the flow view,
 * and phase_gates turns those tallies into one gate per phase. Both views end in shell, and the
 * non-const render_flow additionally writes the computed gates back into the case.
 */
#include "workbench/views.hpp"

#include <stdexcept>

#include "core/format.hpp"
#include "core/text.hpp"
#include "core/truth.hpp"
#include "workbench/baseline_panels.hpp"
#include "workbench/case.hpp"
#include "workbench/components.hpp"
#include "workbench/data_panels.hpp"
#include "workbench/markup.hpp"
#include "workbench/members.hpp"
#include "workbench/page_shell.hpp"

namespace hj::workbench {

namespace {

// Case members are read only through these: a missing member must fail with a message
// that names it.
const Json& opt(const Json& obj, std::string_view key) { return member_or_null(obj, key); }

// where names the place being checked, either "案卷" for the case itself or an item label from
// item_where, so the message locates the member.
const Json& need(const Json& obj, std::string_view key, const std::string& where) {
    return require_member(obj, key, where);
}
const Json& need_text(const Json& obj, std::string_view key, const std::string& where) {
    return require_member(obj, key, where, Kind::text);
}
const Json& need_number(const Json& obj, std::string_view key, const std::string& where) {
    return require_member(obj, key, where, Kind::number);
}
const Json& need_list(const Json& obj, std::string_view key, const std::string& where) {
    return require_member(obj, key, where, Kind::array);
}
// Items of a list are checked to be objects before any member is read from them; the message is
// built from kind and the item's index.
const Json& need_record(const Json& item, std::string_view kind, std::size_t index) {
    if (!item.is_object()) throw MissingMember(item_where(kind, item, index) + " 不是一条记录");
    return item;
}

// Only a null value takes the fallback; an empty text stays empty.
std::string text_or(const Json& v, std::string_view fallback) {
    return v.is_null() ? std::string(fallback) : plain_text(v);
}

// The argument must already be escaped; it is wrapped as it is.
std::string mono(const std::string& escaped) { return "<span class=\"mono\">" + escaped + "</span>"; }

// ---- flow view ------------------------------------------------------------------------

struct FlowCounts {
    // done counts workpapers graded 已确认 or 已排除, pending counts findings graded 待核实 or 方向性判断,
    // severe counts findings of severity 严重, and starred_got the starred documents that are also
    // received.
    std::size_t done = 0, workpapers = 0, pending = 0, findings = 0, starred = 0, starred_got = 0, severe = 0;
    // Sum of persondays over phases whose mode is 驻场 or 半驻场: 5 on site plus 3 semi-on-site plus 2
    // remote gives 8.
    double onsite_days = 0;
    // The first phase whose state is doing, else the first phase; points into the case, so it is
    // valid only while the case is unchanged.
    const Json* current = nullptr;
    // The first phase with id P3, or null when there is none.
    const Json* p3 = nullptr;
};

FlowCounts flow_counts(const Json& c) {
    FlowCounts n;
    const Json& phases = need_list(c, "phases", "案卷");
    // An empty list is rejected because current would have no phase to point at.
    if (phases.empty()) throw MissingMember("案卷没有任何阶段（phases 为空），无法显示内审流程");
    for (std::size_t i = 0; i < phases.size(); ++i) {
        const Json& p = need_record(phases[i], "阶段", i);
        std::string where = item_where("阶段", p, i);
        const Json& id = need_text(p, "id", where);
        need(p, "name", where);
        const std::string& mode = need_text(p, "mode", where).get_ref<const std::string&>();
        double days = need_number(p, "persondays", where).get<double>();
        const std::string& state = need_text(p, "state", where).get_ref<const std::string&>();
        if (mode == "驻场" || mode == "半驻场") n.onsite_days += days;
        if (!n.current && state == "doing") n.current = &p;
        if (!n.p3 && id == "P3") n.p3 = &p;
    }
    if (!n.current) n.current = &phases[0];

    const Json& wps = need_list(c, "workpapers", "案卷");
    n.workpapers = wps.size();
    for (std::size_t i = 0; i < wps.size(); ++i) {
        const Json& w = need_record(wps[i], "底稿", i);
        const Json& g = need_text(w, "grade", item_where("底稿", w, i));
        if (g == "已确认" || g == "已排除") ++n.done;
    }
    const Json& fs = need_list(c, "findings", "案卷");
    n.findings = fs.size();
    for (std::size_t i = 0; i < fs.size(); ++i) {
        const Json& f = need_record(fs[i], "发现", i);
        std::string where = item_where("发现", f, i);
        // These members are only checked for presence here; the findings table later reads them
        // through opt.
        for (const char* key : {"id", "line", "title", "amount", "wp", "note"}) need(f, key, where);
        const Json& g = need_text(f, "grade", where);
        const Json& sev = need_text(f, "severity", where);
        if (g == "待核实" || g == "方向性判断") ++n.pending;
        if (sev == "严重") ++n.severe;
    }
    const Json& ds = need_list(c, "documents", "案卷");
    for (std::size_t i = 0; i < ds.size(); ++i) {
        const Json& d = need_record(ds[i], "资料", i);
        std::string where = item_where("资料", d, i);
        for (const char* key : {"id", "cat", "name", "when"}) need(d, key, where);
        bool star = truthy(need(d, "star", where));
        bool got = truthy(need(d, "got", where));
        if (star) ++n.starred;
        if (star && got) ++n.starred_got;
    }
    return n;
}

// The 70% rule in whole numbers, so that the tile and the P0 gate can never disagree.
bool starred_enough(const FlowCounts& n) { return n.starred_got * 10 >= n.starred * 7; }

// One gate per phase, in the order and at the index of the case's phases, so callers can pair
// gates[i] with phases[i]. P0 passes only with at least one starred document and 70% of them
// received; P1 comes from the regression rows and always fails for a demo case; every other phase
// keeps its stored gate_ok, read as truthy.
std::vector<bool> phase_gates(const Json& c, const FlowCounts& n, const RegressionRows& rows) {
    std::vector<bool> gates;
    bool demo = truthy(opt(c, "demo"));
    for (const Json& p : opt(c, "phases")) {
        const Json& id = opt(p, "id");
        if (id == "P0")
            gates.push_back(n.starred > 0 && starred_enough(n));
        else if (id == "P1")
            gates.push_back(!demo && gate_p1_ok(rows));
        else
            gates.push_back(truthy(opt(p, "gate_ok")));
    }
    return gates;
}

std::string flow_kpis(const Json& c, const FlowCounts& n) {
    const Json& cur = *n.current;
    // persondays is known to be a number here because flow_counts checked every phase; without a
    // P3 phase a dash is shown.
    std::string p3 = n.p3 ? general6(opt(*n.p3, "persondays").get<double>()) : "—";
    // A case without this baseline figure shows 0%.
    const Json& gap = opt(opt(c, "baseline"), "毛利率缺口");
    // The completion tile turns ok only above 60%: 8 of 12 passes because 8 > 7.2, 7 of 12 warns.
    // Any pending finding makes its tile bad.
    return kpi({
        {"当前阶段", esc(opt(cur, "id")), plain_text(opt(cur, "name")), ""},
        {"底稿完成", std::to_string(n.done) + "/" + std::to_string(n.workpapers), "已确认或已排除",
         static_cast<double>(n.done) > 0.6 * static_cast<double>(n.workpapers) ? "ok" : "warn"},
        {"待定性发现", std::to_string(n.pending), "共 " + std::to_string(n.findings) + " 项", n.pending ? "bad" : "ok"},
        {"★资料到位", std::to_string(n.starred_got) + "/" + std::to_string(n.starred), "低于 70% 不进场",
         starred_enough(n) ? "ok" : "bad"},
        {"驻场人天", fixed(n.onsite_days, 0), "含 P3 现场核实 " + p3, ""},
        {"毛利率缺口", gap.is_null() ? pct(0.0) : pct(gap), "× 收入 = 累计亏损", "bad"},
    });
}

std::string lane(const Json& p, bool gate_ok) {
    const Json& mode = opt(p, "mode");
    std::string h = "<div class=\"lane " + esc(text_or(opt(p, "state"), "todo")) + "\"><div class=\"lh\"><span class=\"lid\">" +
                    esc(opt(p, "id")) + "</span><span class=\"lnm\">" + esc(opt(p, "name")) + "</span><span class=\"lmode " +
                    (mode == "驻场" ? "site" : "remote") + "\">" + esc(text_or(mode, "远程")) + "</span></div>";
    h += "<div class=\"lmeta\">" + esc(opt(p, "days")) + " · " + esc(opt(p, "persondays")) + " 人天</div><ul class=\"ltasks\">";
    // Text tasks and text gates pass through sanitize_markup so their markup survives; other
    // values are escaped, and a non-array tasks member leaves the list empty.
    const Json& tasks = opt(p, "tasks");
    if (tasks.is_array())
        for (const Json& t : tasks) h += "<li>" + (t.is_string() ? sanitize_markup(t.get<std::string>()) : esc(t)) + "</li>";
    const Json& gate = opt(p, "gate");
    return h + "</ul>" + gate_light(gate_ok, gate.is_string() ? sanitize_markup(gate.get<std::string>()) : esc(gate)) + "</div>";
}

std::string findings_card(const Json& c, const FlowCounts& n) {
    std::vector<std::vector<std::string>> rows;
    for (const Json& f : opt(c, "findings")) {
        bool severe = opt(f, "severity") == "严重";
        // The amount is marked bad only for severe findings; the counts in the card's caption come
        // from flow_counts, not from this loop.
        rows.push_back({mono(esc(opt(f, "id"))), esc(opt(f, "line")), esc(opt(f, "title")),
                        std::string("<span class=\"") + (severe ? "bad" : "") + "\">" + fmt0(opt(f, "amount")) + "</span>",
                        sev_tag(plain_text(opt(f, "severity"))), grade_badge(plain_text(opt(f, "grade"))),
                        mono(esc(opt(f, "wp"))), esc(opt(f, "note"))});
    }
    return card("已有发现",
                table({"编号", "条线", "发现事项", {"涉及金额(元)", "num"}, "等级", "当前结论", "对应底稿", "要点"}, rows),
                std::to_string(n.findings) + " 项 · 其中 " + std::to_string(n.severe) + " 项严重");
}

std::string documents_card(const Json& c, const FlowCounts& n) {
    std::vector<std::vector<std::string>> rows;
    for (const Json& d : opt(c, "documents")) {
        bool star = truthy(opt(d, "star"));
        std::string status = truthy(opt(d, "got")) ? "<span class=\"gb g-ok\">已收</span>" : "<span class=\"gb g-todo\">未收</span>";
        rows.push_back({mono(esc(opt(d, "id"))), esc(opt(d, "cat")), (star ? "★ " : "") + esc(opt(d, "name")),
                        esc(opt(d, "when")), status});
    }
    return card("资料索取清单", table({"编号", "类别", "资料名称", "需求时点", "状态"}, rows),
                "★ 标记 " + std::to_string(n.starred) + " 项为「缺失即构成结论」——比价询价记录不存在，本身就是证据");
}

// ---- workpaper book -----------------------------------------------------------------

const char* const kLineOrder[] = {"关联交易", "研发与高新", "账务可靠性", "资金", "税务", "实物", "流程与内控", "内控整改"};

// A line heading in the index and pointers to its workpapers, which point into the case and are
// valid only while it is unchanged.
struct Group {
    std::string line;
    std::vector<const Json*> items;
};

// Known lines come first in kLineOrder's order, each only if it has workpapers; any other line
// follows in order of first appearance, once each. Lines 税务, 其他, 资金, 其他 give 资金(1), 税务(1), 其他(2).
std::vector<Group> index_groups(const Json& wps) {
    std::vector<Group> groups;
    for (const char* line : kLineOrder) {
        Group g{line, {}};
        for (const Json& w : wps)
            if (opt(w, "line") == line) g.items.push_back(&w);
        if (!g.items.empty()) groups.push_back(std::move(g));
    }
    for (const Json& w : wps) {
        std::string line = plain_text(opt(w, "line"));
        bool known = false;
        for (const auto& g : groups) known = known || g.line == line;
        if (known) continue;
        Group g{line, {}};
        for (const Json& x : wps)
            if (plain_text(opt(x, "line")) == line) g.items.push_back(&x);
        groups.push_back(std::move(g));
    }
    return groups;
}

// The search box's id wpq is what filterWP's caller and _pageHtml look for, and data-wp carries
// the same escaped id that detail puts after "wp-", which is how showWP finds the pane.
std::string book_index(const std::vector<Group>& groups) {
    std::string h = "<aside class=\"bnav\"><div class=\"bsearch\"><input id=\"wpq\" placeholder=\"搜底稿编号或名称…\" "
                    "oninput=\"filterWP(this.value)\" autocomplete=\"off\"></div>";
    for (const auto& g : groups) {
        h += "<div class=\"wgrp\"><div class=\"wgh\">" + esc(g.line) + "<span>" + std::to_string(g.items.size()) +
             "</span></div><ul>";
        for (const Json* w : g.items) {
            std::string id = esc(opt(*w, "id"));
            // The id reaches the script through the attribute, never spliced into code.
            h += "<li class=\"wpi\" data-wp=\"" + id + "\" onclick=\"showWP(this.getAttribute('data-wp'))\"><span class=\"wdot " +
                 grade_class(text_or(opt(*w, "grade"), "待核实")) + "\"></span><span class=\"wid\">" + id +
                 "</span><span class=\"wnm\">" + esc(opt(*w, "name")) + (truthy(opt(*w, "core")) ? " ★" : "") +
                 "</span></li>";
        }
        h += "</ul></div>";
    }
    return h + "</aside>";
}

std::string field_row(const char* label, const Json& v) {
    return std::string("<div class=\"fr\"><div class=\"fk\">") + label + "</div><div class=\"fv\">" + esc(v) + "</div></div>";
}

// A sample size only for control workpapers with a non-empty freq; anything else yields no size.
std::optional<long long> sample_of(const Json& w) {
    const Json& control = opt(w, "control");
    const Json& freq = opt(w, "freq");
    if (!truthy(control) || freq.is_null() || plain_text(freq).empty()) return std::nullopt;
    try {
        return sample_size(plain_text(freq));
    } catch (const std::exception&) {
        return std::nullopt;  // an unreadable spec leaves the size empty, never the page
    }
}

// Appends the detail pane of one workpaper; tag and panel are absent without a panel.
void detail(std::string& out, const Json& w, const std::string* tag, const std::string* panel) {
    // The pane id "wp-" plus the escaped workpaper id must match the index entry's data-wp for
    // showWP to open it.
    std::string id = esc(opt(w, "id"));
    const Json& sev = opt(w, "severity");
    // The severity class falls back to 关注 when severity is absent, while the badge text itself
    // stays empty.
    std::string h = "<div class=\"wdetail\" id=\"wp-" + id + "\"><div class=\"wdh\"><div><div class=\"wdid\">" + id +
                    "<span class=\"sev s-" + esc(text_or(sev, "关注")) + "\">" + esc(sev) + "</span></div><div class=\"wdnm\">" +
                    esc(opt(w, "name")) + "</div></div><div class=\"wdmeta\">" + ev_badge(text_or(opt(w, "evidence"), "L1")) +
                    grade_badge(text_or(opt(w, "grade"), "待核实")) + "<span class=\"mt\">" + esc(opt(w, "auto")) +
                    " · 计划 " + esc(opt(w, "days")) + " 人天</span></div></div>";
    const Json& name = opt(w, "name");
    // A missing purpose, source, procedure or criteria shows the workpaper's name instead of an
    // empty row.
    auto or_name = [&](const char* key) -> const Json& {
        const Json& v = opt(w, key);
        return v.is_null() ? name : v;
    };
    h += field_row("目的与关注点", or_name("purpose")) + field_row("数据源", or_name("source")) +
         field_row("主要审计程序", or_name("procedure")) + field_row("判断标准", or_name("criteria"));
    h += ctrl_strip(w, sample_of(w));
    // The header part is flushed before the panel so the panel, possibly large, is appended to out
    // directly instead of being copied through h.
    out += h;
    h.clear();
    if (panel)
        out.append("<div class=\"wpanel\"><div class=\"ph\">自动检测结果</div>").append(*tag).append(*panel).append("</div>");
    else
        h += "<div class=\"wpanel empty\">本底稿无自动检测结果 —— " + esc(opt(w, "auto")) + "，须现场取证后手工填写。</div>";
    h += "<div class=\"sign\"><div><span>编制人 / 日期</span><i></i></div><div><span>复核人 / 日期</span><i></i></div>"
         "<div><span>结论等级变更依据</span><i></i></div></div>";
    out.append(h).append("</div>");
}

}  // namespace

// The four case members are checked here and everything the flow view reads is checked by
// flow_counts, so a failure happens before any markup is built.
std::string render_flow(const Json& c, const Dataset* dataset, const RegressionRows& rows) {
    const Json& client = need(c, "client", "案卷");
    const Json& period = need(c, "period", "案卷");
    const Json& site = need(c, "site", "案卷");
    const Json& source = need(c, "source", "案卷");
    FlowCounts n = flow_counts(c);
    std::vector<bool> gates = phase_gates(c, n, rows);

    std::string lanes;
    const Json& phases = opt(c, "phases");
    // gates was built from the same phase list in the same order, so gates[i] belongs to
    // phases[i].
    for (std::size_t i = 0; i < phases.size(); ++i) lanes += lane(phases[i], gates[i]);

    std::string body;
    body += "<div class=\"secthead\">项目进度</div>" + flow_kpis(c, n);
    body += "<div class=\"secthead\">七阶段与门禁</div><div class=\"hint\">门槛不满足不进下一阶段。这不是流程洁癖——★类资料没到就进场，"
            "<br>驻场成本是按天烧的；发现没逐项定性就出报告，结论仍停在方向性判断，项目白做。</div><div class=\"lanes\">" +
            lanes + "</div>";
    body += "<div class=\"secthead\">数据与口径</div><div class=\"hint\">底稿的每个数字都要能回溯到原始文件的某一行。装载台账记谁、几行、判成什么；"
            "<br>回归校验拿工具算出来的数去对案卷已核基线——对不上说明取数口径被动过，不许往下走。</div>";
    body += card("数据装载台账", ledger_html(dataset), "判型由策览的引擎完成，9 类财务表自动识别");
    body += card("回归校验 · P1 门禁", verify_html(rows), "工具计算值 vs 案卷已核基线");
    body += "<div class=\"secthead\">发现汇总</div>" + findings_card(c, n);
    body += "<div class=\"secthead\">资料索取</div>" + documents_card(c, n);

    std::string subtitle = esc(period) + " · 驻场 " + esc(site) + " · 依据《" + esc(source) + "》";
    // shell escapes the client itself, so the plain text is passed; the subtitle's pieces are
    // escaped here because shell inserts it as markup.
    return shell(plain_text(client), subtitle, body, "flow");
}

// Rendering first means a missing member throws before the case is touched.
std::string render_flow(Json& c, const Dataset* dataset, const RegressionRows& rows) {
    std::string page = render_flow(static_cast<const Json&>(c), dataset, rows);
    // Only a successful render records the gates, so a failed one leaves the case as it was.
    std::vector<bool> gates = phase_gates(c, flow_counts(c), rows);
    Json& phases = c["phases"];
    // gates is a vector of bool whose elements are proxies; the cast hands the JSON assignment a
    // real bool.
    for (std::size_t i = 0; i < phases.size(); ++i) phases[i]["gate_ok"] = static_cast<bool>(gates[i]);
    return page;
}

// Checks the members the book needs and counts workpapers by auto: a 全自动 or 半自动 prefix, or exactly
// 人工. A value matching none is counted nowhere, so the three counts can sum to less than the
// total.
std::string render_book(const Json& c, const Panels& panels) {
    const Json& client = need(c, "client", "案卷");
    need(c, "source", "案卷");
    const Json& wps = need_list(c, "workpapers", "案卷");
    std::size_t full = 0, semi = 0, manual = 0;
    for (std::size_t i = 0; i < wps.size(); ++i) {
        const Json& w = need_record(wps[i], "底稿", i);
        std::string where = item_where("底稿", w, i);
        need(w, "id", where);
        need(w, "line", where);
        std::string a = plain_text(need(w, "auto", where));
        if (text::starts_with(a, "全自动")) ++full;
        if (text::starts_with(a, "半自动")) ++semi;
        if (a == "人工") ++manual;
    }

    // Case-sourced figures first; a computed panel of the same id takes their place. The
    // panels are referenced, not copied: with many large computed tables the page is
    // megabytes and every extra copy shows.
    struct Shown {
        std::string id;
        std::string tag;  // the origin badge of a computed panel; empty for case figures
        const std::string* html;
    };
    // shown keeps pointers into baseline and panels, so both must outlive it; baseline is a local
    // that lasts until the page is returned.
    std::vector<std::pair<std::string, std::string>> baseline = baseline_panels(c);
    std::vector<Shown> shown;
    for (const auto& [id, html] : baseline) shown.push_back({id, "", &html});
    for (const auto& [id, p] : panels) {
        // An empty status or "ok" gets the computed badge; any other status is shown, escaped, as
        // a red badge instead.
        bool ok = p.status.empty() || p.status == "ok";
        std::string tag = "<div style=\"margin-bottom:8px\">" +
                          (ok ? std::string("<span class=\"gb g-ok\">本工具计算</span>")
                              : "<span class=\"gb g-todo\">" + esc(p.status) + "</span>") +
                          "</div>";
        bool replaced = false;
        // A computed panel replaces the case figure of the same id in place, keeping its position,
        // and takes over its tag.
        for (auto& s : shown)
            if (s.id == id) s.tag = tag, s.html = &p.html, replaced = true;
        if (!replaced) shown.push_back({id, tag, &p.html});
    }
    // Linear search returning the first entry with the workpaper's id, or null when it has no
    // panel.
    auto panel_of = [&](const Json& w) -> const Shown* {
        std::string id = plain_text(opt(w, "id"));
        for (const auto& s : shown)
            if (s.id == id) return &s;
        return nullptr;
    };

    std::vector<Group> groups = index_groups(wps);
    // 4096 bytes for the frame and 3072 per workpaper plus every panel: 20 workpapers and
    // 2,000,000 bytes of panels reserve 2,065,536.
    std::size_t size = 4096 + 3072 * wps.size();
    for (const auto& s : shown) size += s.html->size();
    std::string body;
    body.reserve(size);
    body += "<div class=\"book\">" + book_index(groups) + "<main class=\"bmain\">";
    for (const Json& w : wps) {
        const Shown* panel = panel_of(w);
        detail(body, w, panel ? &panel->tag : nullptr, panel ? panel->html : nullptr);
    }
    body += "</main></div>";

    // The line count is the number of index groups, so unknown lines are counted too.
    std::string subtitle = std::to_string(wps.size()) + " 张底稿 · " + std::to_string(groups.size()) + " 条线 · 全自动 " +
                           std::to_string(full) + " 张 / 半自动 " + std::to_string(semi) + " 张 / 人工 " + std::to_string(manual) +
                           " 张\u3000\u3000结论等级不许跳级：L1/L2 只能到「方向性判断」，L3/L4 才可定性";
    return shell(plain_text(client), subtitle, body, "book");
}

}  // namespace hj::workbench
