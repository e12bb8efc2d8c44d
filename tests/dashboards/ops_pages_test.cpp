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

TEST(OpsPages, EachBuildCarriesItsSubtitleAndTheTabBody) {
    const Rows rows{{C{"名称"}, C{"金额"}, C{"对方"}}, {C{"2024-01-02"}, C{100.0}, C{"甲"}}};
    const auto m = mapping(0, {});
    struct Case {
        const char* subtitle;
        std::function<std::string()> page;
        std::function<Section()> tab;
    };
    const std::string co = "A&B公司";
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
        EXPECT_NE(page.find(with_basis(tab.html, tab.basis)), std::string::npos) << c.subtitle;
        EXPECT_EQ(page.find("<summary>读数依据</summary>") != std::string::npos, !tab.basis.empty()) << c.subtitle;
        EXPECT_NE(page.find("</html>"), std::string::npos) << c.subtitle;
    }
}

}  // namespace
}  // namespace hj::dash
