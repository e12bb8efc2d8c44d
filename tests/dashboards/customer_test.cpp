/*
 * Checks the customer-concentration dashboard. compute groups ledger rows by customer into sales,
 * cost, margin and loss counts, with Pareto classes and top-ten and top-twenty shares. findings
 * turns those figures into alerts, and body renders the page. Each test builds a small sheet
 * through test::sheet and runs the whole path on it.
 */
#include "dashboards/trade/customer.hpp"

#include <gtest/gtest.h>

#include "trade_sheets.hpp"

namespace hj::dash::customer {
namespace {

using test::c;

// Turns name, sale and cost tuples into cells under the customer, sale_amount and cost_amount
// headers.
test::Sheet ledger(const std::vector<std::tuple<const char*, double, double>>& lines) {
    Rows data;
    for (const auto& [name, sale, cost] : lines) data.push_back({c(name), c(sale), c(cost)});
    return test::sheet({"customer", "sale_amount", "cost_amount"}, std::move(data));
}

TEST(CustomerConcentration, ParetoClassesCrossingCustomerMovesUp) {
    // Sales total 100, so the running shares in descending order are 50, 80, 95 and 100. 乙 brings
    // the share to 80 and still counts as A.
    const auto s = ledger({{"丁", 5, 4}, {"甲", 50, 40}, {"丙", 15, 14}, {"乙", 30, 20}});
    const Figures f = compute(s.rows, s.mapping);
    ASSERT_EQ(f.items.size(), 4u);
    const std::vector<std::pair<std::string, char>> want = {{"甲", 'A'}, {"乙", 'A'}, {"丙", 'B'}, {"丁", 'C'}};
    for (std::size_t k = 0; k < want.size(); ++k) {
        EXPECT_EQ(f.items[k].name, want[k].first) << k;
        EXPECT_EQ(f.items[k].cls, want[k].second) << k;
    }
    EXPECT_EQ(f.a, 2);
    EXPECT_EQ(f.b, 1);
    EXPECT_EQ(f.c, 1);
    EXPECT_EQ(f.top10, 100);  // ten customers or fewer hold everything
    EXPECT_EQ(f.top20, 100);
    const auto al = findings(f);
    ASSERT_EQ(al.size(), 1u);
    EXPECT_EQ(al[0].text, "前 10 大客户占了 100% 的销售，鸡蛋放在太少的篮子里，建议给 A 类建备份客户池、挖掘 B 类增量。");
}

TEST(CustomerConcentration, ChannelCustomerAtThreePercentBoundary) {
    struct Case {
        double cost;
        bool fires;
    };
    // Sales of 4000万 with these costs give margins of 2.5 % and 3.0 %. Only the first, below 3 %,
    // adds the channel alert after the concentration one.
    for (const Case k : {Case{39000000, true}, Case{38800000, false}}) {  // 2.5 % and 3.0 %
        const auto s = ledger({{"<大>通道", 40000000, k.cost}});
        const auto al = findings(compute(s.rows, s.mapping));
        ASSERT_EQ(al.size(), k.fires ? 2u : 1u);
        if (k.fires) {
            EXPECT_EQ(al[1].heading, "走量通道识别");
            EXPECT_EQ(al[1].text, "&lt;大&gt;通道 销售 4,000.0万但毛利率仅 2.5%——是通道不是利润，别被规模误导，单独核算真实贡献。");
        }
    }
}

TEST(CustomerConcentration, TopTenShareAndEmptyNames) {
    std::vector<std::tuple<const char*, double, double>> lines;
    static const char* names[] = {"a", "b", "c", "d", "e", "f", "g", "h", "i", "j", "k", "l"};
    for (const char* n : names) lines.emplace_back(n, 10, 5);
    lines.emplace_back("  ", 80, 100);  // blank name, and a loss
    const auto s = ledger(lines);
    const Figures f = compute(s.rows, s.mapping);
    // The blank name collects 80 in sales against 100 in cost, so it has one losing line and a
    // margin of (80 − 100) / 80 = −25 %. As the largest customer it sorts first, shown as （空）.
    EXPECT_EQ(f.items[0].name, "（空）");
    EXPECT_EQ(f.items[0].losses, 1);
    EXPECT_DOUBLE_EQ(f.items[0].rate, -25.0);
    EXPECT_EQ(f.top10, 85);  // (80 + 9 × 10) / 200
    EXPECT_EQ(f.top20, 100);
}

TEST(CustomerConcentration, LossListOnlyWithLossMakingCustomers) {
    auto s = ledger({{"甲", 100, 90}, {"乙", 100, 97}});
    // Margins of 10 % and 3 % are thin but not negative, so there is no loss list; 3.0 % is marked
    // as a warning.
    std::string h = body(compute(s.rows, s.mapping), "某公司");
    EXPECT_EQ(h.find("亏损客户名单"), std::string::npos);
    EXPECT_NE(h.find("<span class=\"t-warn\">3.0%</span>"), std::string::npos);
    s = ledger({{"甲", 100, 90}, {"乙&丙", 100, 130}});
    h = body(compute(s.rows, s.mapping), "某公司");
    EXPECT_NE(h.find("亏损客户名单"), std::string::npos);
    EXPECT_NE(h.find("1. 乙&amp;丙"), std::string::npos);
    // (100 − 130) / 100 gives −30 %, and the & in the name is escaped.
    EXPECT_NE(h.find("<span class=\"neg\">-30.0%</span>"), std::string::npos);
}

TEST(CustomerConcentration, WithoutCostNoCustomerShowsAMargin) {
    const auto s = test::sheet({"customer", "sale_amount"}, {{c("甲"), c(100)}, {c("乙"), c(50)}});
    // With no cost column every margin would read 100 %, so the page drops the margin and
    // gross-profit columns and says why.
    const Figures f = compute(s.rows, s.mapping);
    EXPECT_FALSE(f.has_cost);
    const std::string page = body(f, "某公司");
    EXPECT_EQ(page.find("100.0%"), std::string::npos);
    EXPECT_EQ(page.find("毛利(万)"), std::string::npos);
    EXPECT_NE(page.find("文件没有成本列"), std::string::npos);
}

}  // namespace
}  // namespace hj::dash::customer
