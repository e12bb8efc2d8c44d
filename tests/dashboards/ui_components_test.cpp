// The dashboard components: exact mark-up where the class vocabulary is the contract,
// and the geometry rules of the ranked bars and the two charts.
#include <gtest/gtest.h>

#include <regex>

#include "dashboards/basis.hpp"
#include "dashboards/ui.hpp"
#include "ui_test_util.hpp"

namespace ui = hj::dash::ui;
using hj::dash::test::count;

namespace {

// Collects capture group 1 of every match, left to right. Each pattern passed in has exactly one
// group, and that group holds the part the tests compare.
std::vector<std::string> all(const std::string& hay, const std::string& pattern) {
    std::vector<std::string> out;
    std::regex re(pattern);
    for (auto it = std::sregex_iterator(hay.begin(), hay.end(), re); it != std::sregex_iterator(); ++it)
        out.push_back((*it)[1].str());
    return out;
}

TEST(UiComponents, GoldenMarkup) {
    EXPECT_EQ(ui::title("利润", "单位：万元"), "<h3 class=\"ct\">利润 <small>单位：万元</small></h3>");
    EXPECT_EQ(ui::title("利润"), "<h3 class=\"ct\">利润</h3>");
    // A number is drawn whole with thousands separators (12345.5 → 12,346), while a text value is
    // shown as given. The colour word becomes a t- class, and two cards still use the k5 grid.
    EXPECT_EQ(ui::kpi_row({{"营收", 12345.5, "万元", "blue"}, {"毛利率", std::string("31.2%"), "", "good"}}),
              "<div class=\"grid k5\">"
              "<div class=\"card kpi\"><div class=\"lab\">营收</div><div class=\"val t-blue\">12,346</div>"
              "<div class=\"u\">万元</div></div>"
              "<div class=\"card kpi\"><div class=\"lab\">毛利率</div><div class=\"val t-good\">31.2%</div>"
              "<div class=\"u\"></div></div></div>");
    // An empty detail still leaves the space after the bold title.
    EXPECT_EQ(ui::alerts({{"bad", "现金紧张", "可支撑 2 个月"}, {"good", "回款正常", ""}}),
              "<div class=\"alert bad\"><b>现金紧张</b> 可支撑 2 个月</div>"
              "<div class=\"alert good\"><b>回款正常</b> </div>");
    // Table cells go in unescaped, so the b tag in 乙's row stays a tag. A figure cell gets class
    // num, a header given with false gets class na, and every header carries its column index in
    // data-i.
    EXPECT_EQ(ui::table({"客户", {"备注", false}}, {{"甲", "1,200.0"}, {"乙", "<b>x</b>"}}),
              "<div class=\"tbl-wrap\"><table><thead><tr><th data-i=\"0\">客户</th><th class=\"na\" data-i=\"1\">备注</th>"
              "</tr></thead><tbody><tr><td>甲</td><td class=\"num\">1,200.0</td></tr><tr><td>乙</td><td><b>x</b></td>"
              "</tr></tbody></table></div>");
    // A column of figures (blanks aside) has its header over the right-aligned figures.
    EXPECT_EQ(ui::table({"项", {"金额", false}, "率"}, {{"a", "1.0", "5%"}, {"b", "", "—"}}),
              "<div class=\"tbl-wrap\"><table><thead><tr><th data-i=\"0\">项</th><th class=\"na num\" data-i=\"1\">金额</th>"
              "<th data-i=\"2\">率</th></tr></thead><tbody><tr><td>a</td><td class=\"num\">1.0</td><td class=\"num\">5%</td>"
              "</tr><tr><td>b</td><td></td><td>—</td></tr></tbody></table></div>");
    // Note text is likewise inserted as mark-up, not escaped.
    EXPECT_EQ(ui::note("数据来自<b>银行</b>"), "<div class=\"note\">数据来自<b>银行</b></div>");
    // A reading above 100 fills only to 100.0%, while the label keeps the text passed in.
    EXPECT_EQ(ui::gauge(140, "已用 140%"),
              "<div class=\"card\"><div class=\"gauge\"><div class=\"gfill\" style=\"width:100.0%\"></div>"
              "<span>已用 140%</span></div></div>");
    // Each segment's share becomes its width with one decimal, followed by its colour.
    EXPECT_EQ(ui::stacked_rows({{"A", "3 天", {{60, "#2f8f4e"}, {40, "#cc2b2b"}}}}),
              "<div class=\"card\"><div class=\"srow\"><div class=\"shead\"><span>A</span><span class=\"num\">3 天</span>"
              "</div><div class=\"stk\"><span style=\"width:60.0%;background:#2f8f4e\"></span>"
              "<span style=\"width:40.0%;background:#cc2b2b\"></span></div></div></div>");
}

// Three and six cards get k3 and four gets k4; every other count here, zero included, gets k5. The
// first 20 characters are exactly the grid div's opening tag through its class.
TEST(UiComponents, KpiGridByCardCount) {
    const std::pair<std::size_t, const char*> rows[] = {{0, "k5"}, {1, "k5"}, {2, "k5"}, {3, "k3"}, {4, "k4"},
                                                        {5, "k5"}, {6, "k3"}, {7, "k5"}, {8, "k5"}};
    for (auto [n, grid] : rows) {
        std::vector<ui::Kpi> cards(n, ui::Kpi{"x", 1.0, "", "ink"});
        EXPECT_EQ(ui::kpi_row(cards).substr(0, 20), std::string("<div class=\"grid ") + grid + "\"") << n << " cards";
    }
    // A grid class passed in overrides the count rule.
    EXPECT_EQ(ui::kpi_row({{"x", 1.0, "", "ink"}}, "k2").substr(0, 20), "<div class=\"grid k2\"");
}

TEST(UiComponents, RankBarsAreShareOfTheLargest) {
    auto widths = [](const std::string& h) { return all(h, "class=\"rbar\" style=\"width:([0-9.]+)%"); };
    // Widths are each bar's size against the largest, so when every value is 0, all bars sit at a
    // 1.0 floor.
    EXPECT_EQ(widths(ui::rank({{"a", 0, "#111"}, {"b", 0, "#222"}, {"c", 0, "#333"}})),
              (std::vector<std::string>{"1.0", "1.0", "1.0"}));
    // 200 is the largest. -50 draws by its size as 50/200 = 25.0, and 1 (0.5%) is raised to the
    // 1.0 floor.
    EXPECT_EQ(widths(ui::rank({{"a", 200, "#111"}, {"b", -50, "#222"}, {"c", 1, "#333"}})),
              (std::vector<std::string>{"100.0", "25.0", "1.0"}));
    // The label is escaped both in the title attribute and the text, and the value gets one
    // decimal with the unit appended. With false, the output starts straight at the rank div,
    // unlike the empty call below.
    std::string h = ui::rank({{"<img src=x>", 12345.67, "#2e5496"}}, "万元", false);
    EXPECT_EQ(h, "<div class=\"rank\"><div class=\"rrow\"><span class=\"rl\" title=\"&lt;img src=x&gt;\">&lt;img src=x&gt;"
                 "</span><span class=\"rt\"><span class=\"rbar\" style=\"width:100.0%;background:#2e5496\"></span></span>"
                 "<span class=\"rv\">12,345.7万元</span></div></div>");
    EXPECT_EQ(ui::rank({}), "<div class=\"card\"><div class=\"rank\"></div></div>");
}

TEST(UiComponents, DonutWholeRingForOnePositiveSegment) {
    // Zero and negative segments draw no sector, so the one positive value fills the ring as a
    // single path whose hole comes from the even-odd rule. The legend still lists all three
    // labels, escaped.
    std::string h = ui::donut({{0, "#111", "甲"}, {5, "#2f8f4e", "乙"}, {-3, "#333", "<丙>"}});
    EXPECT_EQ(h.rfind("<div class=\"card donut-wrap\">", 0), 0u);
    EXPECT_EQ(count(h, "<path"), 1u);
    EXPECT_NE(h.find("fill-rule=\"evenodd\""), std::string::npos);
    EXPECT_NE(h.find("fill=\"#2f8f4e\""), std::string::npos);
    EXPECT_EQ(count(h, "class=\"lg\""), 3u);
    EXPECT_NE(h.find("&lt;丙&gt;"), std::string::npos);
}

TEST(UiComponents, DonutSectorsRunClockwiseFromTheTop) {
    std::string h = ui::donut({{3, "#a", "a"}, {1, "#b", "b"}});
    auto paths = all(h, "<path d=\"([^\"]+)\"");
    ASSERT_EQ(paths.size(), 2u);
    // Three quarters from the top to the left side: a large arc; then the last quarter back.
    EXPECT_EQ(paths[0], "M64.0 10.0 A54.0 54.0 0 1 1 10.0 64.0 L30.0 64.0 A34.0 34.0 0 1 0 64.0 30.0 Z");
    // The remaining 90° uses large-arc 0 and ends where the first sector began.
    EXPECT_EQ(paths[1], "M10.0 64.0 A54.0 54.0 0 0 1 64.0 10.0 L64.0 30.0 A34.0 34.0 0 0 0 30.0 64.0 Z");
    EXPECT_EQ(count(ui::donut({}), "<path"), 0u);
}

TEST(UiComponents, ComboOneMonthCentred) {
    // No months give an empty string rather than an empty chart.
    EXPECT_EQ(ui::combo({}), "");
    std::string h = ui::combo({{"2024-07", 50000, 0.25}});
    // Plot from 44 to 596: the one slot's centre is 320; the bar is 55 % of 552 wide.
    EXPECT_NE(h.find("<rect x=\"168.2\" y=\"33.8\" width=\"303.6\" height=\"178.2\""), std::string::npos);
    // The bar's x is 320 − 303.6/2 = 168.2 and its bottom is 33.8 + 178.2 = 212, the baseline. Its
    // label is the month part of 2024-07.
    EXPECT_NE(h.find(">07</text>"), std::string::npos);
    EXPECT_NE(h.find("<polyline points=\"320.0,48.7\""), std::string::npos);
    EXPECT_NE(h.find(">25.0%</text>"), std::string::npos);
    EXPECT_EQ(count(h, "<line "), 5u);
    EXPECT_NE(h.find(">55,000</text>"), std::string::npos);  // top of the scale: 1.1 × the largest
}

TEST(UiComponents, ComboScaleAndLabels) {
    // Labels that are not year-month text are shown whole and escaped, so 2024-1 is not shortened.
    std::string h = ui::combo({{"一月<", -5, -0.1}, {"2024-1", 2, 0}});
    EXPECT_NE(h.find(">一月&lt;</text>"), std::string::npos);
    EXPECT_NE(h.find(">2024-1</text>"), std::string::npos);
    EXPECT_NE(h.find(">2.2</text>"), std::string::npos);  // a small scale keeps one decimal
    EXPECT_NE(h.find(" height=\"0.0\""), std::string::npos);  // negative sales draw no bar
    EXPECT_NE(h.find(">-10.0%</text>"), std::string::npos);  // the label keeps the true rate
    // With two slots each 276 wide, the centres sit at 44 + 138 = 182 and 458. Both rates, -10%
    // and 0, are drawn at the baseline y 212.
    EXPECT_NE(h.find("points=\"182.0,212.0 458.0,212.0\""), std::string::npos);
}

}  // namespace

// The sources of the headline figures: nothing without any, every client text escaped,
// rows left out spelled with their reasons, and the block only in the first slot.
TEST(Basis, RendersOneEscapedLinePerFigure) {
    // No figures produce no block at all.
    EXPECT_EQ(ui::basis({}), "");
    // Fields by position: name, value, unit, file, sheet, columns read, rows used, left-out rows
    // with their reasons, and a formula text (empty here).
    hj::dash::Basis revenue{"营业收入", "189.0", "万元", "出货<明细>&.xlsx", "Sheet\"1'", {"本币税前金额 (K)", "<b>成本</b> (L)"},
                            412, {{"作废", 4}, {"合计", 1}}, ""};
    hj::dash::Basis ratio{"毛利率", "28.8", "%", "", "", {}, 0, {}, "毛利 ÷ <营业收入>"};
    const std::string h = ui::basis({revenue, ratio});
    EXPECT_EQ(h.rfind("<details class=\"basis\"><summary>读数依据</summary><ul>", 0), 0u);
    // Quote and apostrophe become &quot; and &#x27;. File, sheet and columns are joined by › and
    // the columns by 、, with left-out rows given as count plus reason.
    EXPECT_NE(h.find("<b>营业收入</b> 189.0 万元 · 出货&lt;明细&gt;&amp;.xlsx › Sheet&quot;1&#x27; › 本币税前金额 (K)、"
                     "&lt;b&gt;成本&lt;/b&gt; (L) · 用了 412 行，未计 4 行作废、1 行合计</li>"),
              std::string::npos)
        << h;
    // The left-out text is also carried in a data-left attribute.
    EXPECT_NE(h.find("data-left=\"4 行作废、1 行合计\""), std::string::npos);
    // A figure worked out from others names how, and no rows it did not read.
    EXPECT_NE(h.find("<b>毛利率</b> 28.8 % · 毛利 ÷ &lt;营业收入&gt;</li>"), std::string::npos) << h;
    // Client text never reaches the page as a live tag.
    EXPECT_EQ(h.find("<b>成本</b>"), std::string::npos);
    EXPECT_EQ(count(h, "<li "), 2);

    // Only the first marker receives the block, and every marker is removed.
    const std::string body = hj::dash::with_basis("<div>卡片</div><!--basis--><p>正文</p><!--basis-->", {ratio});
    EXPECT_EQ(count(body, "<details"), 1);
    EXPECT_EQ(body.find("<!--basis-->"), std::string::npos);
    EXPECT_EQ(body.find("<div>卡片</div><details"), 0u);
    // With no figures, the marker is simply dropped.
    EXPECT_EQ(hj::dash::with_basis("<p>无</p><!--basis-->", {}), "<p>无</p>");
}

TEST(Basis, ColumnLettersAsASpreadsheetNamesThem) {
    // Columns are zero-based and lettered with no zero digit: 26 → AA, 29 = 26 + 3 → AD, and 701 =
    // 27×26 − 1 → ZZ, so 702 starts AAA. Negative columns give an empty string.
    for (const auto& [col, letters] : std::vector<std::pair<int, std::string>>{
             {-1, ""}, {0, "A"}, {25, "Z"}, {26, "AA"}, {29, "AD"}, {701, "ZZ"}, {702, "AAA"}})
        EXPECT_EQ(hj::dash::column_letter(col), letters) << col;
}
