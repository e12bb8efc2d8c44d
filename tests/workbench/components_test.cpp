/*
 * Tests the HTML fragment builders the workbench pages are assembled from, each compared as an
 * exact string. The tests fix which arguments are escaped as text (grades, titles, labels, control
 * names) and which are inserted as markup unchanged (gate text, KPI values, card bodies, notes,
 * table headings). They also fix how values are classified into CSS classes and colours, such as a
 * grade into a badge class, an evidence level into a colour and a fraction into a ring's colour
 * and offset.
 */
#include <gtest/gtest.h>

#include "workbench/components.hpp"

using namespace hj;
using namespace hj::workbench;

TEST(Components, GradeBadgeClasses) {
    const std::pair<const char*, const char*> rows[] = {
        {"已确认", "g-ok"}, {"方向性判断", "g-dir"}, {"待核实", "g-todo"}, {"已排除", "g-out"}, {"线索", "g-lead"},
        {"建议", "g-lead"}, {"整改", "g-fix"},       {"别的", "g-todo"},   {"", "g-todo"}};
    for (const auto& [grade, cls] : rows)
        EXPECT_EQ(grade_badge(grade), std::string("<span class=\"gb ") + cls + "\">" + grade + "</span>") << grade;
    // The grade is escaped in the badge text.
    EXPECT_EQ(grade_badge("<x>"), "<span class=\"gb g-todo\">&lt;x&gt;</span>");
}

TEST(Components, EvBadgeColourFromLastStep) {
    const std::pair<const char*, const char*> rows[] = {
        {"L1", "var(--sub)"},  {"L2", "var(--warn)"},   {"L3", "var(--blue)"},  {"L4", "var(--good)"},
        {"L5", "var(--sub)"},  {"L2→L3", "var(--blue)"}, {"L2→L4", "var(--good)"}, {"L1→ L2 ", "var(--warn)"},
        {"", "var(--sub)"}};
    for (const auto& [level, colour] : rows) EXPECT_EQ(ev_colour(level), colour) << level;
    EXPECT_EQ(ev_badge("L2→L3"),
              "<span class=\"evb\" style=\"border-color:var(--blue);color:var(--blue)\" title=\"L2→L3\">L2→L3</span>");
    // The title and the text keep the level as given.
    EXPECT_EQ(ev_badge(""), "<span class=\"evb\" style=\"border-color:var(--sub);color:var(--sub)\" title=\"\"></span>");
}

TEST(Components, CtrlStrip) {
    // An empty method produces no chip, as the expected output below shows.
    Json wp = {{"id", "WP-K02"}, {"control", "采购<审批>"}, {"ctype", "预防"}, {"freq", "每笔"}, {"method", ""}};
    EXPECT_EQ(ctrl_strip(wp, 25),
              "<div class=\"ctrl\"><div class=\"cth\">控制点</div><div class=\"ctb\">采购&lt;审批&gt;</div>"
              "<div class=\"ctc\"><span class=\"cchip\"><i>控制类型</i>预防</span>"
              "<span class=\"cchip\"><i>执行频率</i>每笔</span>"
              "<span class=\"cchip\"><i>样本量</i>25 笔</span></div></div>");
    // A sample size of 0, or none at all, leaves out the sample-size chip.
    EXPECT_EQ(ctrl_strip(wp, 0).find("样本量"), std::string::npos);
    EXPECT_EQ(ctrl_strip(wp).find("样本量"), std::string::npos);
    Json no_control = {{"ctype", "预防"}, {"freq", "每周"}, {"method", "抽查"}};
    // No strip at all when control is absent, empty, null or the value is not a record.
    EXPECT_EQ(ctrl_strip(no_control, 5), "");
    no_control["control"] = "";
    EXPECT_EQ(ctrl_strip(no_control, 5), "");
    no_control["control"] = nullptr;
    EXPECT_EQ(ctrl_strip(no_control, 5), "");
    EXPECT_EQ(ctrl_strip(Json("not a record"), 5), "");
}

TEST(Components, GateLightKeepsMarkup) {
    // The gate text is inserted as markup, while on/off picks the class.
    EXPECT_EQ(gate_light(true, "<b>★</b>≥70%"),
              "<div class=\"gate on\"><span class=\"dot\"></span><span><b>★</b>≥70%</span></div>");
    EXPECT_EQ(gate_light(false, ""), "<div class=\"gate off\"><span class=\"dot\"></span><span></span></div>");
}

TEST(Components, Ring) {
    struct Row {
        std::optional<double> v;
        const char* offset;
        const char* text;
        const char* colour;
    };
    // The dash offset is 163.4 × (1 − v) with v clamped to 0..1 and printed to one decimal: 0.8
    // gives 32.68, shown as 32.7, and 0.39 gives 99.7; an absent value counts as 0.
    const Row rows[] = {{0.5, "81.7", "50%", "var(--warn)"},  {1.0, "0.0", "100%", "var(--good)"},
                        {1.2, "0.0", "100%", "var(--good)"},  {std::nullopt, "163.4", "0%", "var(--bad)"},
                        {-0.3, "163.4", "0%", "var(--bad)"},  {0.8, "32.7", "80%", "var(--good)"},
                        {0.39, "99.7", "39%", "var(--bad)"}};
    for (const auto& r : rows) {
        std::string h = ring(r.v, "完成<率>", "sub");
        EXPECT_NE(h.find(std::string("stroke-dashoffset=\"") + r.offset + "\""), std::string::npos) << h;
        EXPECT_NE(h.find(std::string(">") + r.text + "</text>"), std::string::npos) << h;
        EXPECT_NE(h.find(std::string("stroke=\"") + r.colour + "\""), std::string::npos) << h;
        EXPECT_NE(h.find("stroke-dasharray=\"163.4\""), std::string::npos);
        // The label is escaped while the sub text is added after it.
        EXPECT_NE(h.find("<div class=\"rl\">完成&lt;率&gt;</div><div class=\"rs\">sub</div></div>"), std::string::npos);
    }
}

TEST(Components, Kpi) {
    // The label is escaped and the value kept as markup; the tone is appended to t- even when
    // empty, giving the class t-.
    EXPECT_EQ(kpi({{"底稿<完成>", "<b>3</b>/5", "张", "ok"}, {"x", "1", "", ""}}),
              "<div class=\"kpis\"><div class=\"kpi t-ok\"><div class=\"lab\">底稿&lt;完成&gt;</div>"
              "<div class=\"val\"><b>3</b>/5</div><div class=\"u\">张</div></div>"
              "<div class=\"kpi t-\"><div class=\"lab\">x</div><div class=\"val\">1</div><div class=\"u\"></div></div></div>");
}

TEST(Components, Table) {
    // A column is either a plain heading or a heading with a class; headings are not escaped; the
    // num class is repeated on cells, but na stays on its heading only; a short row is not padded.
    EXPECT_EQ(table({"项目", {"金额", "num"}, {"<i>说明</i>", "na"}}, {{"a", "1.00", "x"}, {"b"}}, "wide"),
              "<div class=\"tw wide\"><table><thead><tr><th data-i=\"0\" class=\"\">项目</th>"
              "<th data-i=\"1\" class=\"num\">金额</th><th data-i=\"2\" class=\"na\"><i>说明</i></th></tr></thead>"
              "<tbody><tr><td>a</td><td class=\"num\">1.00</td><td>x</td></tr><tr><td>b</td></tr></tbody></table></div>");
    // With no extra class, the wrapper has only tw.
    EXPECT_EQ(table({"a"}, {}),
              "<div class=\"tw\"><table><thead><tr><th data-i=\"0\" class=\"\">a</th></tr></thead><tbody></tbody></table></div>");
}

TEST(Components, CardAndNote) {
    EXPECT_EQ(card("已有<发现>", "<p>x</p>", "3 项", "wide"),
              "<div class=\"card wide\"><div class=\"ch\"><span class=\"bar\"></span>已有&lt;发现&gt;"
              "<span class=\"cs\">3 项</span></div><p>x</p></div>");
    // Without a subtitle the cs span is left out, and an empty body adds nothing.
    EXPECT_EQ(card("t", ""), "<div class=\"card\"><div class=\"ch\"><span class=\"bar\"></span>t</div></div>");
    EXPECT_EQ(note("<b>x</b>"), "<div class=\"note\"><b>x</b></div>");
    // The severity text is also used as the class suffix.
    EXPECT_EQ(sev_tag("重大"), "<span class=\"sev s-重大\">重大</span>");
}
