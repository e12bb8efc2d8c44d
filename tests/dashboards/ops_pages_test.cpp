// The whole-page forms of the operational tabs: the page frame with each report's own
// subtitle around the same body the tab carries.
#include <gtest/gtest.h>

#include <functional>

#include "dashboards/basis.hpp"
#include "dashboards/ops/ar.hpp"
#include "dashboards/ops/bank.hpp"
#include "dashboards/ops/inventory.hpp"
#include "dashboards/ops/invoice.hpp"
#include "dashboards/ops/payroll.hpp"
#include "dashboards/ops/voucher.hpp"
#include "ops_sheet.hpp"

namespace hj::dash {
namespace {

using testing::mapping;
using C = Cell;

// For each operational report, `build` (the whole page) and `section` (the tab) run on the same
// rows, so the page can be checked to contain the tab's body.
TEST(OpsPages, EachBuildCarriesItsSubtitleAndTheTabBody) {
    const Rows rows{{C{"名称"}, C{"金额"}, C{"对方"}}, {C{"2024-01-02"}, C{100.0}, C{"甲"}}};
    // Header at row 0 and no field assigned.
    const auto m = mapping(0, {});
    struct Case {
        const char* subtitle;
        std::function<std::string()> page;
        std::function<Section()> tab;
    };
    // The & in the company name checks that the subtitle carries it escaped as &amp;.
    const std::string co = "A&B公司";
    // Payroll appears twice, once through the one-sheet `build` and once through `build_months`
    // with a single 1月 sheet; both expect the same subtitle.
    const Case cases[] = {
        {"由「A&amp;B公司」应收账龄本地生成 · 坏账风险视图", [&] { return ar::build(rows, m, co); },
         [&] { return ar::section(rows, m, co); }},
        {"由「A&amp;B公司」库存表本地生成 · 库存库龄视图", [&] { return inventory::build(rows, m, co); },
         [&] { return inventory::section(rows, m, co); }},
        {"由「A&amp;B公司」银行流水本地生成 · 资金链视图", [&] { return bank::build(rows, m, co); },
         [&] { return bank::section(rows, m, co); }},
        {"由「A&amp;B公司」本地生成 · 人力成本", [&] { return payroll::build(rows, m, co); },
         [&] { return payroll::section(rows, m, co); }},
        {"由「A&amp;B公司」本地生成 · 人力成本", [&] { return payroll::build_months({{"1月", rows, m}}, co); },
         [&] { return payroll::section_months({{"1月", rows, m}}, co); }},
        {"由「A&amp;B公司」发票明细本地生成 · 收入视图", [&] { return invoice::build(rows, m, co); },
         [&] { return invoice::section(rows, m, co); }},
        {"由「A&amp;B公司」本地生成 · 账务体检", [&] { return voucher::build(rows, m, co); },
         [&] { return voucher::section(rows, m, co); }},
    };
    for (const Case& c : cases) {
        const std::string page = c.page();
        EXPECT_NE(page.find(c.subtitle), std::string::npos) << c.subtitle;
        // The page shows the tab's body with its figures' sources in place.
        const Section tab = c.tab();
        // The page must hold the tab's html with its basis merged in by `with_basis`, character
        // for character.
        EXPECT_NE(page.find(with_basis(tab.html, tab.basis)), std::string::npos) << c.subtitle;
        // The 读数依据 disclosure must appear exactly when the tab has a basis, and be absent when the
        // basis is empty.
        EXPECT_EQ(page.find("<summary>读数依据</summary>") != std::string::npos, !tab.basis.empty()) << c.subtitle;
        EXPECT_NE(page.find("</html>"), std::string::npos) << c.subtitle;
    }
}

// A recognised sheet from which a tab reads no figure gets one sentence naming what is
// missing: the money columns not found (and those that were), or the found one without
// figures; the client's header text escaped.
TEST(OpsPages, ATabThatReadsNothingSaysWhatIsMissing) {
    // The header "<金额>" tests that messages quote header text escaped. Its cells are "—" and 0.0,
    // so no nonzero amount is ever read.
    const Rows rows{{C{"对方"}, C{"<金额>"}, C{"日期"}}, {C{"甲"}, C{"—"}, C{"2024-01-02"}}, {C{"乙"}, C{0.0}, C{""}}};
    // Copies each mapped column's header text from row 0 into its assignment, so the message can
    // name the column as the client wrote it.
    auto with_headers = [&](intake::FieldMapping m) {
        for (auto& [f, a] : m.mapping) a.header = cell_text(rows[0][static_cast<std::size_t>(a.col)]);
        return m;
    };
    // Only party and product fields, all on column 0, are mapped, so each tab finds no money
    // column and says which column it did recognise.
    const auto parties = with_headers(mapping(0, {{"counterparty", 0}, {"customer", 0}, {"inv_product", 0}}));
    // `amount`, `balance` and `stock` each map column 1, which is found but holds no nonzero
    // figure.
    const auto amount = with_headers(mapping(0, {{"amount", 1}}));
    const auto balance = with_headers(mapping(0, {{"balance", 1}}));
    const auto stock = with_headers(mapping(0, {{"inv_amount", 1}}));
    struct Case {
        std::function<Section()> tab;
        const char* sentence;
    };
    // The invoice case maps nothing at all, so its message names the missing column without any
    // recognised one.
    const Case cases[] = {
        {[&] { return bank::section(rows, parties, ""); }, "银行流水里没有找到收入或支出或交易金额列（只认出了对方列）。"},
        {[&] { return bank::section(rows, amount, ""); }, "银行流水的「&lt;金额&gt;」列里没有不为 0 的金额。"},
        {[&] { return ar::section(rows, balance, ""); }, "应收账龄表的「&lt;金额&gt;」列里没有不为 0 的金额。"},
        {[&] { return ar::section(rows, parties, ""); }, "应收账龄表里没有找到应收余额或超期金额列（只认出了对方列）。"},
        {[&] { return inventory::section(rows, stock, ""); }, "库存表的「&lt;金额&gt;」列里没有不为 0 的金额。"},
        {[&] { return invoice::section(rows, mapping(0, {}), ""); }, "发票明细里没有找到金额列。"},
    };
    for (const Case& c : cases) {
        const std::string html = c.tab().html;
        EXPECT_NE(html.find(c.sentence), std::string::npos) << c.sentence << "\n" << html.substr(0, 300);
        // Each message comes as exactly one alert, never a second one stacked beside it.
        EXPECT_EQ(testing::count_of(html, "alert"), 1u) << c.sentence;
    }
}

}  // namespace
}  // namespace hj::dash
