/*
 * Tests the overview tab: the KPI row from `metrics`, the figures and insight rules from
 * `collect`, and the HTML from `section` and `body`, all fed with `Choices` built from the
 * `test::sheet` helpers. Each test first picks which sheet types are present, such as sales,
 * aging, stock or purchases, and then checks which KPIs appear, in what order and with what value.
 * It then looks for the page text that depends on those figures. The helpers `labels` and `kpi`
 * read KPIs by label, so a test states the expected order only where order matters.
 */
#include "dashboards/trade/overview.hpp"

#include <gtest/gtest.h>

#include "dashboards/ops/inventory.hpp"
#include "trade_sheets.hpp"

namespace hj::dash::overview {
namespace {

using test::c;

// Passes the type for the first two fields and 0 for the last.
Choice choice(const char* type, const test::Sheet& s) { return Choice{type, type, s.rows, s.mapping, 0}; }

std::vector<std::string> labels(const std::vector<ui::Kpi>& k) {
    std::vector<std::string> out;
    for (const ui::Kpi& x : k) out.push_back(x.label);
    return out;
}

// Throws with the label, so a KPI that is missing fails the test instead of being read from the
// wrong entry.
const ui::Kpi& kpi(const std::vector<ui::Kpi>& k, const std::string& label) {
    for (const ui::Kpi& x : k)
        if (x.label == label) return x;
    throw std::runtime_error(label);
}

// Overdue amounts are 800000 + 50000 = 850000, shown as 85.0 万. The first customer's balance of
// 1200000 is above its credit of 1000000.
const test::Sheet AGING = test::sheet({"customer", "balance", "overdue", "overdue21", "credit", "times"},
                                      {{c("华东贸易有限公司"), c(1200000), c(800000), c(300000), c(1000000), c(2)},
                                       {c("北方钢铁有限公司"), c(200000), c(50000), c(0), c(0), c(0)}});

// With aging and stock but no sales, the KPI row has no revenue or margin items, only the four
// receivable and stock ones.
TEST(Overview, ReceivablesAndStockWithoutSalesOrAgingColumns) {
    // One stock row has no amount: quantity × unit cost counts, as on the inventory tab.
    const auto stock = test::sheet({"inv_product", "inv_qty", "inv_amount", "inv_cost"},
                                   {{c("钢板"), c(10), c(0), c(50000)}, {c("铝锭"), c(1), c(300000), c(0)}});
    const Choices best = {choice("应收账龄", AGING), choice("库存表", stock)};
    const auto k = metrics(best, {});
    EXPECT_EQ(labels(k), (std::vector<std::string>{"应收超期", "21天以上超期", "库存占款", "库存60天+"}));
    EXPECT_EQ(std::get<std::string>(kpi(k, "应收超期").value), "85.0");
    // 钢板 has amount 0, so 10 × 50000 = 500000 counts for it; add 铝锭's 300000 to get 800000 = 80.0
    // 万.
    EXPECT_EQ(std::get<std::string>(kpi(k, "库存占款").value), "80.0");
    // Without aging columns there is no 60-day figure: nothing counts as old stock.
    EXPECT_EQ(std::get<std::string>(kpi(k, "库存60天+").value), "0.0");
    const Collected col = collect(best, {});
    // Neither the stock-ageing rule nor the thin-margin rule may fire, since there is no age
    // column and no sales sheet.
    for (const auto& i : insights::rules(col.data)) {
        EXPECT_NE(i.topic, "库存沉淀");
        EXPECT_NE(i.topic, "毛利过薄");
    }
    // The company name is escaped in the heading, and without sales neither the profit block nor
    // 会计毛利 is shown.
    const std::string h = section(best, {}, "某&公司").html;
    EXPECT_NE(h.find("某&amp;公司 · 一屏看懂：赚不赚 / 钱够不够 / 谁在坑你"), std::string::npos);
    EXPECT_EQ(h.find("盈利概览"), std::string::npos);
    EXPECT_EQ(h.find("会计毛利"), std::string::npos);
}

TEST(Overview, SixtyDayStockMatchesTheInventoryTab) {
    Rows data = {{c("钢板"), c(10), c(600000), c(100000), c(0)}, {c("铝锭"), c(1), c(400000), c(200000), c(100000)}};
    // The two columns mapped as "" get their meaning only from the header names set below.
    const auto stock = test::sheet({"inv_product", "inv_qty", "inv_amount", "", ""}, std::move(data));
    test::Sheet named = stock;
    // Replaces row 0 so the unmapped columns carry the 30以内金额 and 45以内金额 headers.
    named.rows[0] = {c("牌号"), c("数量"), c("金额"), c("30以内金额"), c("45以内金额")};
    const Choices best = {choice("库存表", named)};
    const auto k = metrics(best, {});
    const auto tab = inventory::stock_of(named.rows, named.mapping);
    // The overview must show the same 60-day figure as the inventory tab, formatted by `ui::wan`.
    EXPECT_EQ(std::get<std::string>(kpi(k, "库存60天+").value), ui::wan(tab.over60));
    // 60.0 equals each amount less its two younger-age columns: (600000 − 100000 − 0) + (400000 −
    // 200000 − 100000) = 600000, out of 1000000 in stock, which the headline states as 60%.
    EXPECT_EQ(std::get<std::string>(kpi(k, "库存60天+").value), "60.0");
    const auto found = insights::rules(collect(best, {}).data);
    ASSERT_EQ(found.size(), 1u);
    EXPECT_EQ(found[0].headline, "库存 100万 里有 60% 库龄超 60 天，压着 60万 现金");
}

// The gross column is blank in two rows. Its values are then 500000 − 400000 = 10万, the given
// 90000 = 9万, and 100000 − 120000 = −2万, for 17万 in all.
TEST(Overview, SalesReceivablesAndPurchasesWithAThreeWayCompany) {
    const auto sales = test::sheet(
        {"date", "customer", "sale_amount", "cost_amount", "gross"},
        {{c(Date{2024, 1, 3}), c("华东贸易有限公司"), c(500000), c(400000), c("")},
         {c(Date{2024, 2, 3}), c("华东贸易（上海）有限公司"), c(300000), c(200000), c(90000)},
         {c(Date{2024, 2, 9}), c("北方钢铁有限公司"), c(100000), c(120000), c("")}});
    // The purchase sheet has no amount column; 华东贸易有限公司's 100 × 3000 = 300000 matches the 采购 30.0万
    // the page shows.
    const Rows purchases = {{c("供应商"), c("品名"), c("数量"), c("单价")},
                            {c("华东贸易有限公司"), c("钢板"), c(100), c(3000)},
                            {c("北方钢铁有限公司"), c("钢板"), c(10), c(3100)}};
    const Choices best = {choice("销售明细", sales), choice("应收账龄", AGING)};
    const PurchaseSheets ps = {{"采购", purchases}};

    const auto k = metrics(best, ps);
    // Adds the sales KPIs ahead of the receivable ones. The revenue of 900000 gives a margin of 17
    // / 90 = 18.89%, and one loss order in three gives 33.3%.
    EXPECT_EQ(labels(k), (std::vector<std::string>{"营业收入", "营业成本", "会计毛利", "毛利率", "亏损单占比", "应收超期",
                                                   "21天以上超期", "外贸未锁汇"}));
    EXPECT_DOUBLE_EQ(std::get<double>(kpi(k, "会计毛利").value), 17.0);  // 10 + 9 − 2 万
    EXPECT_DOUBLE_EQ(std::get<double>(kpi(k, "毛利率").value), 18.89);
    EXPECT_DOUBLE_EQ(std::get<double>(kpi(k, "亏损单占比").value), 33.3);
    EXPECT_EQ(std::get<std::string>(kpi(k, "外贸未锁汇").value), "0.0");
    EXPECT_EQ(kpi(k, "会计毛利").tone, "good");

    const Collected col = collect(best, ps);
    ASSERT_EQ(col.months.size(), 2u);
    // February is 300000 + 100000 = 400000 of sales with a margin of 90000 − 20000, so its rate is
    // 0.175.
    EXPECT_DOUBLE_EQ(col.months[1].rate, (90000.0 - 20000) / 400000);
    const std::string h = body(col, "某公司");
    // 华东贸易有限公司 appears as customer, supplier and debtor, giving the three-way block. The 赚 10万 is
    // only the row with that exact name; the 上海 branch row is not merged into it.
    EXPECT_NE(h.find("关联方专项 · 三向绑定"), std::string::npos);
    EXPECT_NE(h.find("「华东贸易有限公司」购、销、资金三向绑定于同一关联方"), std::string::npos);
    EXPECT_NE(h.find("赚 10万"), std::string::npos);
    EXPECT_NE(h.find("采购 30.0万"), std::string::npos);
    EXPECT_NE(h.find("超期30.0万·已超授信"), std::string::npos);
    EXPECT_NE(h.find("🔴 亏损失血"), std::string::npos);
    EXPECT_NE(h.find("<div class=\"mini\">→ 建议：定一条「最低毛利红线」，低于红线的订单必须审批才能成交。</div>"),
              std::string::npos);
    EXPECT_NE(h.find("占比 33.3% · 每 3 单 1 单亏"), std::string::npos);
    EXPECT_NE(h.find("月度销售 / 毛利率趋势"), std::string::npos);
}

// Both orders earn 50%, so no rule fires: 0 insights, the all-clear block, and a dash where the
// orders-per-loss figure would be.
TEST(Overview, NoInsightsShowsTheAllClearBlock) {
    const auto sales = test::sheet({"customer", "sale_amount", "cost_amount"},
                                   {{c("甲"), c(100), c(50)}, {c("乙"), c(100), c(50)}});
    const std::string h = section({choice("销售明细", sales)}, {}, "某公司").html;
    EXPECT_NE(h.find("（0 条，按严重度排序 · 结论→动作→依据）"), std::string::npos);
    EXPECT_NE(h.find("🟢 暂无红黄级风险"), std::string::npos);
    EXPECT_NE(h.find("占比 0.0% · 每 — 单 1 单亏"), std::string::npos);
}

}  // namespace
}  // namespace hj::dash::overview
