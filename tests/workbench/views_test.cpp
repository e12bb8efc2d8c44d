/*
 * Tests the workbench page builders (the page shell, the regression and ledger data panels, the
 * flow view and the book view) against a small case loaded from a JSON fixture. The helpers find a
 * KPI tile in rendered HTML by its label and capture exception messages. They also run a table of
 * edits, each on a fresh copy of the case. The flow tests reuse one Json across several
 * render_flow calls because rendering writes each phase's gate_ok back into the case it is given.
 * The failure tests check that a render which throws leaves the case exactly as it was.
 */
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include "workbench/baseline_panels.hpp"
#include "workbench/data_panels.hpp"
#include "workbench/page_shell.hpp"
#include "workbench/views.hpp"

using namespace hj;
using namespace hj::workbench;

namespace {

// Reads the fixture from disk on every call, so each test and each failure row starts from an
// unedited case.
Json small_case() {
    std::ifstream in(std::string(HJ_TEST_DIR) + "/workbench/case_small.json");
    std::stringstream ss;
    ss << in.rdbuf();
    return Json::parse(ss.str());
}

bool has(const std::string& page, const std::string& part) { return page.find(part) != std::string::npos; }

// The KPI tile with the given label, as rendered.
std::string tile(const std::string& page, const std::string& label) {
    // Returns empty when the label is absent, so a has() check on the result fails instead of
    // matching text from some other tile.
    auto at = page.find("<div class=\"lab\">" + label + "</div>");
    if (at == std::string::npos) return {};
    // Searches backwards from the label for the tile's opening div and cuts up to the first
    // "</div></div>" after the label. The slice holds the tone class, the value and the unit text.
    auto start = page.rfind("<div class=\"kpi ", at);
    return page.substr(start, page.find("</div></div>", at) - start);
}

// The "(no failure)" sentinel turns a render that unexpectedly succeeds into a readable EXPECT_EQ
// mismatch instead of a silent pass.
std::string failure(const std::function<void()>& f) {
    try {
        f();
    } catch (const std::exception& e) {
        return e.what();
    }
    return "(no failure)";
}

// edit damages the case in one way; message is the exact text the render must throw for that
// damage.
struct FailRow {
    std::function<void(Json&)> edit;
    const char* message;
};

// Each edit of the small case must make `render` fail with exactly the row's message and
// leave the case untouched.
void expect_failures(const std::function<void(Json&)>& render, std::initializer_list<FailRow> rows) {
    for (const auto& r : rows) {
        // A fresh case per row keeps one row's edit from leaking into the next.
        Json c = small_case();
        r.edit(c);
        // The snapshot is taken after the edit but before rendering, so the comparison proves a
        // failing render wrote nothing into the case, gate_ok included.
        Json before = c;
        EXPECT_EQ(failure([&] { render(c); }), r.message);
        EXPECT_EQ(c, before) << r.message;
    }
}

}  // namespace

TEST(Shell, FrameAndActions) {
    // The title is given as "A&B" to show it is escaped in both the <title> and the client span.
    // The subtitle and body go in unescaped, and the fourth argument picks the navigation tab
    // marked "on".
    std::string p = shell("A&B", "<b>sub</b>", "<p>inner</p>", "book");
    EXPECT_TRUE(p.starts_with("<!DOCTYPE html>\n<html lang=\"zh-CN\">"));
    EXPECT_TRUE(has(p, "<title>衡鉴 · A&amp;B</title>"));
    EXPECT_TRUE(has(p, "<span class=\"cli\">A&amp;B</span>"));
    EXPECT_TRUE(has(p, "<span class=\"ntab\" onclick=\"goView('flow')\">内审流程</span>"
                       "<span class=\"ntab on\" onclick=\"goView('book')\">工作底稿</span>"));
    EXPECT_TRUE(has(p, "← 首页") && has(p, "⬇ 导出网页") && has(p, "⬇ 导出底稿"));
    EXPECT_TRUE(has(p, "<div class=\"wrap\"><div class=\"sub\"><b>sub</b></div>\n<p>inner</p></div>"));
    EXPECT_TRUE(has(p, "@media (prefers-color-scheme:dark)"));
}

TEST(DataPanels, GateAndRegressionCard) {
    // The fields are the name, the expected value, the computed value and whether they match. A
    // row with nullopt counts as not computed: it shows "—", is left out of the 1/1 tally and does
    // not close the gate. Values print with two decimals, so 0.3512 and 0.3509 both show 0.35.
    RegressionRows rows = {{"关联方采购占比", 0.3512, 0.3509, true}, {"资产负债表不平金额", 0, std::nullopt, std::nullopt}};
    EXPECT_TRUE(gate_p1_ok(rows));
    std::string h = verify_html(rows);
    EXPECT_TRUE(has(h, "<td>关联方采购占比</td><td class=\"num\">0.35</td><td class=\"num\">0.35</td><td><span class=\"gb g-ok\">一致</span>"));
    EXPECT_TRUE(has(h, "<td class=\"num\">—</td><td><span class=\"gb g-out\">未算出</span>"));
    EXPECT_TRUE(has(h, "已校验 <b>1/1</b> 项一致（另有 1 项因缺表未算出）"));

    // The gate stays closed with no rows, with only uncomputed rows, and when any row mismatches.
    EXPECT_FALSE(gate_p1_ok({}));
    EXPECT_FALSE(gate_p1_ok({{"x", 1, std::nullopt, std::nullopt}}));
    EXPECT_FALSE(gate_p1_ok({{"x", 1, 1.0, true}, {"y", 2, 3.0, false}}));
    // A mismatching computed value is wrapped in the bad class and gets the 不一致 badge.
    EXPECT_TRUE(has(verify_html({{"y", 2, 3.0, false}}), "<span class=\"bad\">3.00</span></td><td><span class=\"gb g-todo\">不一致"));
    EXPECT_TRUE(has(verify_html({}), "尚未载入数据。载入客户导出文件后"));
}

TEST(DataPanels, Ledger) {
    EXPECT_TRUE(has(ledger_html(nullptr), "尚未载入数据。首页点「载入客户数据」"));
    Dataset failed;
    failed.errors = {"a.xlsx: 无法读取"};
    // A dataset holding only read errors renders the same empty-state page as having no dataset at
    // all.
    EXPECT_EQ(ledger_html(&failed), ledger_html(nullptr));

    Dataset d;
    // Ledger entries are file, sheet, recognized table, row count, confidence and note. The note
    // "<无表头>" checks that notes are escaped.
    d.ledger = {{"进项.xlsx", "Sheet1", "发票明细", 2, "0.95", ""}, {"杂项.xlsx", "说明", "未识别", 0, "", "<无表头>"},
                {"余额.xlsx", "空表", "科目余额表", 0, "0.80", ""}};
    d.table_for("发票明细").resize(2);
    // 科目余额表 is created but left with zero rows, so the 已装载 line lists only 发票明细.
    d.table_for("科目余额表");
    // Error lines are joined with <br>, and "x<y" checks that they are escaped.
    d.errors = {"坏.xls: 文件损坏", "x<y"};
    std::string h = ledger_html(&d);
    EXPECT_TRUE(has(h, "<span class=\"gb g-ok\">发票明细</span></td><td class=\"num\">2</td><td class=\"num\">0.95</td>"));
    EXPECT_TRUE(has(h, "<span class=\"gb g-out\">未识别</span>") && has(h, "&lt;无表头&gt;"));
    EXPECT_TRUE(has(h, "已装载：<b>发票明细</b> 2 行</div>"));
    EXPECT_TRUE(has(h, "<b>读取异常</b><br>坏.xls: 文件损坏<br>x&lt;y"));
    Dataset empty_tables;
    empty_tables.ledger = {{"a", "b", "未识别", 0, "", ""}};
    EXPECT_TRUE(has(ledger_html(&empty_tables), "已装载：无"));
}

TEST(FlowView, CountsTilesAndGates) {
    Json c = small_case();
    std::string p = render_flow(c);
    EXPECT_TRUE(has(tile(p, "当前阶段"), "<div class=\"val\">P1</div><div class=\"u\">数据装载与口径校验"));
    EXPECT_TRUE(has(tile(p, "底稿完成"), "t-warn") && has(tile(p, "底稿完成"), ">2/8<"));
    EXPECT_TRUE(has(tile(p, "待定性发现"), "t-bad") && has(tile(p, "待定性发现"), "共 3 项"));
    EXPECT_TRUE(has(tile(p, "★资料到位"), "t-ok") && has(tile(p, "★资料到位"), ">3/4<"));
    // 半驻场 counts on site; 4 + 2.5 = 6.5 shows as 6 (ties to even).
    EXPECT_TRUE(has(tile(p, "驻场人天"), ">6</div><div class=\"u\">含 P3 现场核实 2.5"));
    EXPECT_TRUE(has(tile(p, "毛利率缺口"), "t-bad") && has(tile(p, "毛利率缺口"), ">5.23%<"));
    EXPECT_TRUE(has(p, "<span class=\"lmode remote\">半驻场</span>") && has(p, "<span class=\"lmode site\">驻场</span>"));
    EXPECT_TRUE(has(p, "<li>标注 <b>★ 类</b>资料</li>"));
    EXPECT_TRUE(has(p, "<div class=\"sub\">2022年1月—2023年12月 · 驻场 厂区 · 2 人 × 5 天 · 依据《青石2022—2023年度专项审计报告》</div>"));
    EXPECT_TRUE(has(p, "<title>衡鉴 · 青石&lt;测试&gt;制造有限公司</title>"));
    // Gates: P0 from the 3/4 starred, P1 closed without rows, P2 its own value, P3 absent -> false.
    EXPECT_EQ(c["phases"][0]["gate_ok"], true);
    EXPECT_EQ(c["phases"][1]["gate_ok"], false);
    EXPECT_EQ(c["phases"][2]["gate_ok"], true);
    EXPECT_EQ(c["phases"][3]["gate_ok"], false);

    // On the same case, a matching regression row reopens the P1 gate that was closed without
    // rows. Setting demo then closes it again even though the same row is passed.
    RegressionRows pass = {{"关联方采购占比", 0.3512, 0.3512, true}};
    render_flow(c, nullptr, pass);
    EXPECT_EQ(c["phases"][1]["gate_ok"], true);
    c["demo"] = true;
    render_flow(c, nullptr, pass);
    EXPECT_EQ(c["phases"][1]["gate_ok"], false);
}

TEST(FlowView, ThresholdEdges) {
    Json c = small_case();
    // 41 workpapers: green from 25 done (more than 24.6).
    Json wps = Json::array();
    for (int i = 0; i < 41; ++i) wps.push_back({{"id", "WP-Z" + std::to_string(i)}, {"line", "x"}, {"auto", "人工"}, {"grade", i < 24 ? "已确认" : "待核实"}});
    c["workpapers"] = wps;
    EXPECT_TRUE(has(tile(render_flow(std::as_const(c)), "底稿完成"), "t-warn"));
    // 已排除 counts as done along with 已确认, so 24 done stays amber and this 25th item turns the tile
    // green.
    c["workpapers"][24]["grade"] = "已排除";
    EXPECT_TRUE(has(tile(render_flow(std::as_const(c)), "底稿完成"), "t-ok"));

    struct Row {
        int starred, got;
        const char* tone;
        bool gate;
    };
    // 7 of 10 starred documents received is green and opens the P0 gate, while 6 of 10 is red with
    // the gate closed. With no starred documents the tile is green but the gate stays closed. 3 of
    // 3 is green and open.
    for (Row r : {Row{10, 7, "t-ok", true}, Row{10, 6, "t-bad", false}, Row{0, 0, "t-ok", false}, Row{3, 3, "t-ok", true}}) {
        Json docs = Json::array();
        for (int i = 0; i < r.starred; ++i)
            docs.push_back({{"id", "R-0" + std::to_string(i)}, {"cat", "c"}, {"name", "n"}, {"when", "w"}, {"star", true}, {"got", i < r.got}});
        c["documents"] = docs;
        std::string p = render_flow(c);
        EXPECT_TRUE(has(tile(p, "★资料到位"), r.tone)) << r.starred << "/" << r.got;
        EXPECT_EQ(c["phases"][0]["gate_ok"], r.gate) << r.starred << "/" << r.got;
    }

    // No phase doing: the first is current; no P3: "—"; no gap: "0.00%".
    for (auto& ph : c["phases"]) ph["state"] = "todo";
    // erase(3) on the phases array drops the fourth phase (P3), so the on-site person-days note
    // falls back to "—".
    c["phases"].erase(3);
    c["baseline"].erase("毛利率缺口");
    std::string p = render_flow(c);
    EXPECT_TRUE(has(tile(p, "当前阶段"), ">P0</div>"));
    EXPECT_TRUE(has(tile(p, "驻场人天"), "含 P3 现场核实 —"));
    EXPECT_TRUE(has(tile(p, "毛利率缺口"), ">0.00%<"));
}

TEST(FlowView, FindingsAndDocuments) {
    std::string p = render_flow(small_case());
    EXPECT_TRUE(has(p, "<span class=\"cs\">3 项 · 其中 1 项严重</span>"));
    // The serious finding's amount gets the bad class, while a text amount such as "约 80 万" gets
    // an empty class.
    EXPECT_TRUE(has(p, "<td class=\"num\"><span class=\"bad\">1,234,568</span></td><td><span class=\"sev s-严重\">严重</span>"));
    EXPECT_TRUE(has(p, "<td class=\"num\"><span class=\"\">约 80 万</span></td><td><span class=\"sev s-重大\">重大</span>"));
    // Script text inside a finding field comes out escaped, not removed.
    EXPECT_TRUE(has(p, "&lt;script&gt;x&lt;/script&gt;"));
    EXPECT_TRUE(has(p, "★ 标记 4 项为「缺失即构成结论」"));
    EXPECT_TRUE(has(p, "<td>★ 比价询价记录</td><td>现场</td><td><span class=\"gb g-todo\">未收</span>"));
    EXPECT_TRUE(has(p, "<td>花名册</td><td>现场</td><td><span class=\"gb g-todo\">未收"));
    EXPECT_TRUE(has(p, "尚未载入数据。首页点") && has(p, "尚未载入数据。载入客户导出文件后"));
}

TEST(FlowView, MissingMembersFailWithTheirName) {
    // Top-level members are reported under 案卷. Phases are named by id, or by position ("第 2 个")
    // when the id itself is missing. Type mismatches name the expected kind: number, list or
    // record.
    expect_failures([](Json& c) { render_flow(c); }, {
        {[](Json& c) { c.erase("client"); }, "案卷 缺少成员「client」"},
        {[](Json& c) { c.erase("site"); }, "案卷 缺少成员「site」"},
        {[](Json& c) { c["phases"] = Json::array(); }, "案卷没有任何阶段（phases 为空），无法显示内审流程"},
        {[](Json& c) { c["phases"][2].erase("mode"); }, "阶段 P2 缺少成员「mode」"},
        {[](Json& c) { c["phases"][1].erase("id"); }, "第 2 个阶段 缺少成员「id」"},
        {[](Json& c) { c["phases"][0]["persondays"] = "三"; }, "阶段 P0 的成员「persondays」应为数字"},
        {[](Json& c) { c["workpapers"][1].erase("grade"); }, "底稿 WP-X01 缺少成员「grade」"},
        {[](Json& c) { c["findings"][0].erase("note"); }, "发现 F-01 缺少成员「note」"},
        {[](Json& c) { c["documents"][3].erase("got"); }, "资料 R-14 缺少成员「got」"},
        {[](Json& c) { c["documents"] = "none"; }, "案卷 的成员「documents」应为列表"},
        {[](Json& c) { c["findings"][1] = 5; }, "第 2 个发现 不是一条记录"},
    });
}

TEST(BookView, IndexGroupsAndSubtitle) {
    std::string p = render_book(small_case());
    std::vector<std::string> heads;
    for (auto at = p.find("<div class=\"wgh\">"); at != std::string::npos; at = p.find("<div class=\"wgh\">", at + 1))
        heads.push_back(p.substr(at + 17, p.find("<span>", at) - at - 17));
    EXPECT_EQ(heads, (std::vector<std::string>{"关联交易", "研发与高新", "税务", "流程与内控", "新业务线", "另一条线"}));
    EXPECT_TRUE(has(p, "8 张底稿 · 6 条线 · 全自动 3 张 / 半自动 2 张 / 人工 3 张\u3000\u3000结论等级不许跳级"));
    EXPECT_TRUE(has(p, "<li class=\"wpi\" data-wp=\"WP-A02\" onclick=\"showWP(this.getAttribute('data-wp'))\"><span class=\"wdot g-dir\"></span>"
                       "<span class=\"wid\">WP-A02</span><span class=\"wnm\">采购集中度 ★</span></li>"));
    EXPECT_TRUE(has(p, "关联交易<span>2</span>"));
}

TEST(BookView, DetailPane) {
    std::string p = render_book(small_case());
    EXPECT_TRUE(has(p, "<div class=\"wdid\">WP-A02<span class=\"sev s-重大\">重大</span></div><div class=\"wdnm\">采购集中度</div>"));
    // A workpaper without a severity still gets the s-关注 class, with empty text.
    EXPECT_TRUE(has(p, "<div class=\"wdid\">WP-X01<span class=\"sev s-关注\"></span></div>"));
    EXPECT_TRUE(has(p, "title=\"L2→L3\">L2→L3</span><span class=\"gb g-dir\">方向性判断</span><span class=\"mt\">全自动 · 计划 1 人天</span>"));
    // Defaults: evidence L1, fields fall back to the name, days empty.
    EXPECT_TRUE(has(p, "title=\"L1\">L1</span><span class=\"gb g-lead\">线索</span><span class=\"mt\">人工 · 计划  人天</span>"));
    EXPECT_TRUE(has(p, "<div class=\"fk\">判断标准</div><div class=\"fv\">未知条线底稿</div>"));
    EXPECT_TRUE(has(p, "<div class=\"wpanel empty\">本底稿无自动检测结果 —— 人工，须现场取证后手工填写。</div>"));
    // Control strip: sample chip only with control and freq.
    EXPECT_TRUE(has(p, "<i>执行频率</i>每周</span><span class=\"cchip\"><i>测试方法</i>检查审批记录</span><span class=\"cchip\"><i>样本量</i>"));
    // The search is limited to WP-K03's section, from its id to its signature block, so a control
    // strip from another workpaper cannot satisfy the match. Here only the control-type chip
    // appears, with no sample-size chip.
    auto k03 = p.find("id=\"wp-WP-K03\"");
    EXPECT_TRUE(has(p.substr(k03, p.find("class=\"sign\"", k03) - k03), "<div class=\"ctb\">大额采购须比价</div><div class=\"ctc\"><span class=\"cchip\"><i>控制类型</i>预防</span></div>"));
    EXPECT_TRUE(has(p, "<div class=\"sign\"><div><span>编制人 / 日期</span><i></i></div><div><span>复核人 / 日期</span><i></i></div><div><span>结论等级变更依据</span><i></i></div></div>"));
}

TEST(BookView, BaselineAndComputedPanels) {
    Json c = small_case();
    std::string p = render_book(c);
    EXPECT_TRUE(has(p, "<td>关联方采购占比</td><td class=\"num\">35.12%</td><td>门槛 30%</td>"));
    EXPECT_TRUE(has(p, "<td>第一大供应商占比</td><td class=\"num\">41.02%</td>"));
    EXPECT_TRUE(has(p, "<td class=\"num\">8,800,000.46</td>") && has(p, "<td class=\"num\">12,345</td>"));
    EXPECT_TRUE(has(p, "<td>加工后剩余</td><td class=\"num\">3.00%</td>"));
    EXPECT_TRUE(has(p, "<td class=\"num\"><b class=\"bad\">-5.23%</b></td>"));
    EXPECT_TRUE(has(p, "<td class=\"num\"><span class=\"bad\">-5,230,000.00</span></td>"));
    EXPECT_TRUE(has(p, "<td>2021</td><td class=\"num\">5.12%</td><td class=\"num\">5.00%</td><td class=\"num\">+0.12 pt</td><td><span class=\"gb g-dir\">紧贴</span></td>"));
    EXPECT_TRUE(has(p, "<td>2022</td><td class=\"num\"><span class=\"bad\">4.88%</span></td><td class=\"num\">5.00%</td><td class=\"num\"><span class=\"bad\">-0.12 pt</span></td><td><span class=\"gb g-todo\">已跌破</span>"));
    EXPECT_TRUE(has(p, "<td>2023</td><td class=\"num\">6.50%</td><td class=\"num\">4.00%</td><td class=\"num\">+2.50 pt</td><td></td>"));
    EXPECT_TRUE(has(p, "数据来源：《青石2022—2023年度专项审计报告》，非本工具计算。"));
    // WP-A03 is not a workpaper of this case: its baseline panel is not shown.
    EXPECT_FALSE(has(p, "关联方销售占比"));

    Panels computed = {{"WP-A02", {"ok", "<p>算出的集中度</p>", {}}}, {"WP-G01", {"缺数据", "<p>缺发票</p>", {}}}, {"WP-Q99", {"ok", "<p>孤儿</p>", {}}}};
    p = render_book(c, computed);
    EXPECT_TRUE(has(p, "<div class=\"ph\">自动检测结果</div><div style=\"margin-bottom:8px\"><span class=\"gb g-ok\">本工具计算</span></div><p>算出的集中度</p></div>"));
    EXPECT_FALSE(has(p, "门槛 30%"));
    EXPECT_TRUE(has(p, "<span class=\"gb g-todo\">缺数据</span></div><p>缺发票</p>"));
    EXPECT_FALSE(has(p, "孤儿"));

    // Without a baseline, the ratio cells render empty, the remainder 0.00%, the gap a bare "-",
    // and the yearly R&D table is replaced by a note.
    c.erase("baseline");
    p = render_book(c);
    EXPECT_TRUE(has(p, "<td>关联方采购占比</td><td class=\"num\"></td>"));
    EXPECT_TRUE(has(p, "<td>加工后剩余</td><td class=\"num\">0.00%</td>"));
    EXPECT_TRUE(has(p, "<b class=\"bad\">-</b>"));
    EXPECT_TRUE(has(p, "案卷未提供逐年研发费用率（baseline.研发费用率逐年）。"));
}

TEST(BookView, Failures) {
    // Baseline values are type-checked. A malformed yearly entry is reported with its serialized
    // form, here the 2022 row with a string rate.
    expect_failures([](Json& c) { render_book(c); }, {
        {[](Json& c) { c.erase("source"); }, "案卷 缺少成员「source」"},
        {[](Json& c) { c["workpapers"][2].erase("auto"); }, "底稿 WP-K02 缺少成员「auto」"},
        {[](Json& c) { c["workpapers"][0].erase("id"); }, "第 1 个底稿 缺少成员「id」"},
        {[](Json& c) { c["baseline"]["买卖价差率"] = nullptr; }, "案卷 baseline 的成员「买卖价差率」应为数字"},
        {[](Json& c) { c["baseline"]["研发费用率逐年"][1] = {2022, "4%", 0.05}; }, "案卷 baseline 的成员「研发费用率逐年」的元素应为 [年度, 研发费用率, 法定门槛]：[2022,\"4%\",0.05]"},
    });
    // Members the book does not need may be missing.
    Json c = small_case();
    // The book view needs neither phases nor findings, so removing them must still render.
    c.erase("phases");
    c.erase("findings");
    EXPECT_NO_THROW(render_book(c));
}
