/*
 * Pins the sales analysis with small hand-built sheets. rev_cost and gross are checked on single
 * rows, then compute is checked over whole sheets for loss rates, margins, months, customers, root
 * causes and price scatter. findings, basis_notes and body are checked on the figures compute
 * returns. The SalesBasis cases fix which lines stay out of revenue: excluded statuses, a group
 * that repeats the others, and blank subtotal lines. parse_detail is checked on a contract detail
 * with a title row, departments that carry down, and industry columns.
 */
#include "dashboards/trade/sales.hpp"

#include <gtest/gtest.h>

#include <cmath>

#include "trade_sheets.hpp"

namespace hj::dash::sales {
namespace {

using test::c;

// Gross comes from the gross column only when that column reads as a nonzero number; otherwise it
// is revenue minus cost. With empty or zero amounts, revenue and cost come from quantity times
// price: 20 × 12.5 = 250 and 20 × 10 = 200. Lenient reading turns ¥1,000 into 1000, and cost
// becomes 5 × 300 = 1500, so gross is −500.
TEST(SalesRecordRules, RevenueCostAndGrossFollowTheLedger) {
    struct Case {
        const char* what;
        std::vector<std::pair<std::string, Cell>> fields;
        double revenue, cost, gross;
    };
    const std::vector<Case> cases = {
        {"amounts as given", {{"sale_amount", c(10000)}, {"cost_amount", c(8500)}}, 10000, 8500, 1500},
        {"the gross column wins", {{"sale_amount", c(10000)}, {"cost_amount", c(8500)}, {"gross", c(1200)}}, 10000, 8500, 1200},
        {"gross as text wins", {{"sale_amount", c(10000)}, {"cost_amount", c(8500)}, {"gross", c("1,200")}}, 10000, 8500, 1200},
        {"empty gross falls back", {{"sale_amount", c(10000)}, {"cost_amount", c(8500)}, {"gross", c("")}}, 10000, 8500, 1500},
        {"zero gross falls back", {{"sale_amount", c(10000)}, {"cost_amount", c(8500)}, {"gross", c(0)}}, 10000, 8500, 1500},
        {"unreadable gross falls back", {{"sale_amount", c(10000)}, {"cost_amount", c(8500)}, {"gross", c("n/a")}}, 10000, 8500, 1500},
        {"revenue and cost from quantity and prices",
         {{"qty", c(20)}, {"sale_price", c(12.5)}, {"cost_price", c(10)}, {"sale_amount", c("")}, {"cost_amount", c(0)}},
         250, 200, 50},
        {"amount text read leniently", {{"sale_amount", c("¥1,000")}, {"qty", c(5)}, {"cost_price", c(300)}}, 1000, 1500, -500},
        {"a return is negative", {{"sale_amount", c(-2000)}, {"cost_amount", c(-1800)}}, -2000, -1800, -200},
        {"nothing readable", {{"customer", c("甲")}}, 0, 0, 0},
    };
    for (const Case& k : cases) {
        // One data row under a header, each field in its own column.
        Row row;
        FieldMapping m;
        m.header_row = 0;
        m.data_start = 1;
        for (const auto& [field, value] : k.fields) {
            // Each field's column index is the row's size before its value is pushed, so field i
            // sits in column i, headed by its own field name.
            m.mapping.push_back({field, intake::ColumnAssignment{static_cast<int>(row.size()), field, 1, "high"}});
            row.push_back(value);
        }
        const Columns col(m);
        const RevCost rc = rev_cost(row, col);
        EXPECT_DOUBLE_EQ(rc.revenue, k.revenue) << k.what;
        EXPECT_DOUBLE_EQ(rc.cost, k.cost) << k.what;
        // gross is given the revenue and cost that rev_cost found, so a fallback gross of 1500 is
        // 10000 − 8500.
        EXPECT_DOUBLE_EQ(gross(row, col, rc.revenue, rc.cost), k.gross) << k.what;
    }
}

// n orders of 100 revenue; the first `losing` of them sold at 110 cost.
test::Sheet orders(int n, int losing) {
    // Products cycle P0, P1, P2; a losing order grosses −10 and every other order grosses +20.
    Rows data;
    for (int i = 0; i < n; ++i)
        data.push_back({c("P" + std::to_string(i % 3)), c(100), c(i < losing ? 110 : 80)});
    return test::sheet({"product", "sale_amount", "cost_amount"}, std::move(data));
}

// loss_rate is losses over orders in percent, so 12 of 100 gives 12.0, and every is 0 when nothing
// loses. The cases give bad at 15 % and 16 %, warn at 8 % and 12 %, and no finding at 7 % or
// below.
TEST(SalesFigures, LossRateEveryAndTone) {
    struct Case {
        int n, losing;
        double rate;
        long long every;
        const char* tone;  // of the 亏损失血 finding, "" when none
    };
    const std::vector<Case> cases = {
        {100, 12, 12.0, 8, "warn"}, {100, 16, 16.0, 6, "bad"}, {100, 15, 15.0, 7, "bad"},
        {100, 8, 8.0, 12, "warn"},  {100, 7, 7.0, 14, ""},     {10, 9, 90.0, 2, "bad"},
        {100, 0, 0.0, 0, ""},
    };
    for (const Case& k : cases) {
        const auto s = orders(k.n, k.losing);
        const Figures f = compute(s.rows, s.mapping);
        EXPECT_EQ(f.n, k.n);
        EXPECT_EQ(f.losses, k.losing);
        EXPECT_DOUBLE_EQ(f.loss_rate, k.rate) << k.losing;
        EXPECT_EQ(f.every, k.every) << k.losing;
        // When the loss finding is present, it is expected first.
        const auto al = findings(f);
        const bool has = !al.empty() && al[0].heading == "亏损失血";
        EXPECT_EQ(has, std::string(k.tone) != "") << k.losing;
        if (has) {
            EXPECT_EQ(al[0].tone, k.tone) << k.losing;
        }
    }
    const auto s = orders(100, 12);
    const auto al = findings(compute(s.rows, s.mapping));
    ASSERT_FALSE(al.empty());
    // Twelve losing orders at −10 each lose 120 yuan, which shows as 0.0万 at one decimal.
    EXPECT_EQ(al[0].text, "每 8 单就有 1 单在赔钱（12/100 单亏，合计亏 0.0万），建议定最低毛利红线。");
}

TEST(SalesFigures, ThinMarginBoundaryAndLossProduct) {
    // Margin exactly 15.0: no thin-margin finding; 14.9 gives one.
    auto s = test::sheet({"product", "sale_amount", "cost_amount"}, {{c("甲"), c(1000), c(850)}});
    EXPECT_DOUBLE_EQ(compute(s.rows, s.mapping).margin, 15.0);
    EXPECT_TRUE(findings(compute(s.rows, s.mapping)).empty());
    s = test::sheet({"product", "sale_amount", "cost_amount"},
                    {{c("甲"), c(1000), c(900)}, {c("<乙>"), c(500), c(520)}, {c("丙"), c(500), c(300)}});
    // Revenue 2000 and cost 900 + 520 + 300 = 1720 give gross 280, a 14.0 % margin. The <乙> order
    // loses 20 (0.0万), and its name comes back escaped.
    const auto al = findings(compute(s.rows, s.mapping));
    ASSERT_EQ(al.size(), 3u);  // one loss order in three: 33.3 % also trips the loss finding
    EXPECT_EQ(al[1].heading, "毛利偏薄");
    EXPECT_EQ(al[1].text, "整体毛利率 14.0%，卖 100 块只赚 14 块。");
    EXPECT_EQ(al[2].heading, "亏损产品");
    EXPECT_EQ(al[2].text, "「&lt;乙&gt;」毛利为负 0.0万，复盘定价或停售。");
}

TEST(SalesFigures, MonthsProductsCustomersRootCauseAndScatter) {
    Rows data;
    // Two months; customer 甲 earns, 乙 loses; product A sold 10 times at scattered prices.
    for (int i = 0; i < 10; ++i)
        data.push_back({c(Date{2024, 1 + i % 2, 5}), c("甲"), c("A"), c(1), c(100.0 + 10 * i), c(80), c(""), c("")});
    data.push_back({c(Date{2024, 2, 1}), c("乙"), c("B"), c(10), c(5), c(8), c(""), c("")});      // below cost
    data.push_back({c(Date{2024, 2, 1}), c("乙"), c("C"), c(1), c(0), c(0), c(-100), c(50)});     // a return
    data.push_back({c("无日期"), c(""), c("B"), c(9), c(5), c(4), c(""), c("")});
    const auto s = test::sheet({"date", "customer", "product", "qty", "sale_price", "cost_price", "sale_amount", "cost_amount"},
                               std::move(data));
    // Amounts are empty, so revenue is quantity times price: A's ten sales run from 100 to 190,
    // alternating January (even i) and February (odd i), and B's sale is 10 × 5 = 50. The return's
    // −100 amount is used as given.
    const Figures f = compute(s.rows, s.mapping);
    ASSERT_EQ(f.months.size(), 2u);
    EXPECT_EQ(f.months[0].month, "2024-01");
    EXPECT_DOUBLE_EQ(f.months[0].sales, (100 + 120 + 140 + 160 + 180) / 10000.0);
    // February adds B's 50 and the return's −100; the undated row joins no month.
    EXPECT_DOUBLE_EQ(f.months[1].sales, (110 + 130 + 150 + 170 + 190 + 50 - 100) / 10000.0);
    // Customers come in descending sales: 甲 with 1450, the blank customer with 45 (9 × 5), then 乙
    // with 50 − 100 = −50.
    ASSERT_EQ(f.customers.size(), 3u);
    EXPECT_EQ(f.customers[0].key, "甲");
    EXPECT_EQ(f.customers[1].key, "（空）");
    EXPECT_EQ(f.customers[2].key, "乙");
    EXPECT_EQ(f.customers[2].losses, 2);
    ASSERT_TRUE(f.root);
    // The sale below its cost price loses 10 × (8 − 5) = 30; the other loss is the return, −100 −
    // 50, counted as 150.
    EXPECT_EQ(f.root->below_n, 1);
    EXPECT_DOUBLE_EQ(f.root->below_loss, 30);
    EXPECT_EQ(f.root->other_n, 1);
    EXPECT_DOUBLE_EQ(f.root->other_loss, 150);
    ASSERT_TRUE(f.spreads);
    ASSERT_EQ(f.spreads->size(), 1u);  // B sold twice; C's price 0 is left out
    const Spread& a = (*f.spreads)[0];
    EXPECT_EQ(a.product, "A");
    EXPECT_EQ(a.count, 10);
    // A's prices have mean 145, and their squared deviations sum to 8250, so the variance over all
    // ten is 825; cv is its root over the mean in percent, about 19.8.
    EXPECT_DOUBLE_EQ(a.mean, 145);
    EXPECT_NEAR(a.cv, std::sqrt(825.0) / 145 * 100, 1e-9);
}

TEST(SalesFigures, ProductSoldNineTimesHasNoScatter) {
    Rows data;
    for (int i = 0; i < 9; ++i) data.push_back({c("A"), c(1), c(i % 2 ? 1.0 : 1000.0)});
    const auto s = test::sheet({"product", "qty", "sale_price"}, std::move(data));
    const Figures f = compute(s.rows, s.mapping);
    ASSERT_TRUE(f.spreads);
    // Nine sales are too few for a spread: the list exists but stays empty, however far apart the
    // prices are.
    EXPECT_TRUE(f.spreads->empty());
    EXPECT_FALSE(f.root);  // no cost price column
}

TEST(SalesBasis, LinesThatAreNotSalesAndRowsThatRepeatOthers) {
    // customer, product, revenue, status → revenue counted, lines set apart, groups left out.
    struct Line {
        const char* customer;
        const char* product;
        double revenue;
        const char* status;
    };
    struct Case {
        const char* what;
        std::vector<Line> lines;
        double revenue;
        long long set_apart;
        std::vector<std::string> totals;
    };
    // 作废, 交易关闭, 已取消 and 退款成功 lines are set apart, leaving 100 + 20 = 120. 全店 matches the others
    // product by product (A: 10 + 30, B: 5 + 2.5); 全平台 goes out by its name although 41 ≠ 40. 甲's
    // 100 equals 乙 + 丙 only overall, so it stays.
    const std::vector<Case> cases = {
        {"voided, closed, cancelled and refunded lines",
         {{"甲", "A", 100, "已过账"}, {"乙", "A", 50, "作废"}, {"甲", "B", 7, "交易关闭"}, {"丙", "B", 8, "已取消"},
          {"丙", "A", 9, "退款成功"}, {"丙", "A", 20, "交易成功"}},
         120, 4, {}},
        {"a group that holds the others product by product",
         {{"京东", "A", 10, ""}, {"京东", "B", 5, ""}, {"淘宝", "A", 30, ""}, {"拼多多", "B", 2.5, ""},
          {"全店", "A", 40, ""}, {"全店", "B", 7.5, ""}},
         47.5, 0, {"全店"}},
        {"a group named as all of them", {{"京东", "A", 10, ""}, {"淘宝", "A", 30, ""}, {"全平台", "A", 41, ""}}, 40, 0,
         {"全平台"}},
        {"a customer as large as the rest, but not product by product",
         {{"甲", "A", 60, ""}, {"甲", "B", 40, ""}, {"乙", "A", 40, ""}, {"丙", "B", 60, ""}}, 200, 0, {}},
        {"two groups that mirror each other are both kept",
         {{"甲", "A", 10, ""}, {"甲", "B", 20, ""}, {"乙", "A", 10, ""}, {"乙", "B", 20, ""}, {"丙", "A", 0, ""}}, 60, 0,
         {}},
    };
    for (const Case& k : cases) {
        Rows data;
        for (const Line& l : k.lines) data.push_back({c(l.customer), c(l.product), c(l.revenue), c(80), c(l.status)});
        const auto s = test::sheet({"customer", "product", "sale_amount", "cost_amount", "status"}, std::move(data));
        const Figures f = compute(s.rows, s.mapping);
        EXPECT_DOUBLE_EQ(f.revenue, k.revenue) << k.what;
        EXPECT_EQ(f.basis.set_apart, k.set_apart) << k.what;
        EXPECT_EQ(f.basis.total_groups, k.totals) << k.what;
    }
}

TEST(SalesBasis, LinesWithoutAnItemThatRepeatTheSumNextToThem) {
    // customer, product, revenue → revenue counted and lines left out as subtotals.
    struct Line {
        const char* customer;
        const char* product;
        double revenue;
    };
    struct Case {
        const char* what;
        std::vector<Line> lines;
        double revenue;
        long long subtotals;
    };
    // A blank line whose revenue equals the items beside it is a subtotal: 30 = 10 + 20 below its
    // items, category lines of 30 and 5 above theirs, and a grand total 40 = 30 + 10. A blank line
    // equal to a single line, or 25 against 30, stays.
    const std::vector<Case> cases = {
        {"a blank line under its items", {{"甲", "A", 10}, {"乙", "B", 20}, {"", "", 30}}, 30, 1},
        {"category lines over their items",
         {{"", "纸品类", 30}, {"甲", "A", 10}, {"乙", "B", 20}, {"", "笔类", 5}, {"甲", "C", 2}, {"乙", "D", 3}}, 35, 2},
        {"subtotals and a grand total",
         {{"甲", "A", 10}, {"乙", "B", 20}, {"", "", 30}, {"甲", "C", 5}, {"乙", "D", 5}, {"", "", 10}, {"", "", 40}}, 40, 3},
        {"a sale that names its item stays", {{"甲", "A", 10}, {"乙", "B", 20}, {"丙", "C", 30}}, 60, 0},
        {"a sale without item but with its customer stays", {{"甲", "A", 10}, {"乙", "B", 20}, {"丙", "", 30}}, 60, 0},
        {"a blank line equal to a single line stays", {{"甲", "A", 10}, {"", "", 10}}, 20, 0},
        {"a blank line that is no sum stays", {{"甲", "A", 10}, {"乙", "B", 20}, {"", "", 25}}, 55, 0},
    };
    for (const Case& k : cases) {
        Rows data;
        for (const Line& l : k.lines) data.push_back({c(l.customer), c(l.product), c(l.revenue), c(l.revenue * 0.8)});
        const auto s = test::sheet({"customer", "product", "sale_amount", "cost_amount"}, std::move(data));
        const Figures f = compute(s.rows, s.mapping);
        EXPECT_DOUBLE_EQ(f.revenue, k.revenue) << k.what;
        EXPECT_EQ(f.basis.subtotal_rows, k.subtotals) << k.what;
        // basis_notes mentions 是小计行 exactly when some line was left out as a subtotal.
        EXPECT_EQ(basis_notes(f.basis).find("是小计行") != std::string::npos, k.subtotals > 0) << k.what;
    }
}

// Both status columns map to status; row 乙, named 作废 in the second one, is set apart with its 50.
TEST(SalesBasis, AStatusNameBesideItsCodeUnderTheSameHeading) {
    const auto s = test::sheet({"customer", "sale_amount", "status", "status"},
                               {{c("甲"), c(100), c("S"), c("已过账")}, {c("乙"), c(50), c("X"), c("作废")}});
    const Figures f = compute(s.rows, s.mapping);
    EXPECT_DOUBLE_EQ(f.revenue, 100);
    EXPECT_EQ(f.basis.set_apart, 1);
    EXPECT_DOUBLE_EQ(f.basis.set_apart_revenue, 50);
}

TEST(SalesBasis, WithoutCostNoMarginIsStatedAndATaxInclusiveRevenueSaysSo) {
    auto s = test::sheet({"customer", "product", "sale_amount"}, {{c("甲"), c("A"), c(100)}, {c("乙"), c("B"), c(50)}});
    // Only the amount column's header changes, to 价税合计, and that is what marks revenue as
    // tax-inclusive.
    s.mapping.mapping[2].second.header = "价税合计";
    const Figures f = compute(s.rows, s.mapping);
    EXPECT_FALSE(f.basis.has_cost);
    EXPECT_TRUE(f.basis.vat_inclusive);
    EXPECT_TRUE(findings(f).empty());
    // The page leaves out margin, cost and loss figures, says why, and shows a dash where a figure
    // would stand.
    const std::string page = body(f, "某公司", std::nullopt);
    for (const char* absent : {">毛利率<", ">营业成本<", ">亏损单占比<", ">100.0%<", "最赚钱客户"})
        EXPECT_EQ(page.find(absent), std::string::npos) << absent;
    for (const char* present : {"文件没有成本列", "收入按含税金额计", "—"})
        EXPECT_NE(page.find(present), std::string::npos) << present;
}

// The title row is skipped to reach the header. A blank department carries down the one above, so
// 华东部 gets 1000 + 2000 + 0 = 3000, with the 2,000 read from text. An empty 一级行业 is not carried
// down, so 华南部's row adds nothing to 化工.
TEST(SalesDetail, DepartmentsCarryDownIndustriesDoNot) {
    const Rows rows = {
        {c("销售合同明细")},
        {c("部门"), c("客户"), c("牌号"), c("数量"), c("金额"), c("一级行业"), c("二级行业")},
        {c("华东部"), c("甲"), c("A"), c(1), c(1000), c("化工"), c("涂料")},
        {c(""), c(""), c("B"), c(1), c("2,000"), c("化工"), c("")},
        {c(""), c(""), c("C"), c(1), c(0), c("化工"), c("涂料")},
        {c("华南部"), c("乙"), c("A"), c(1), c(500), c(""), c("涂料")},
        {c("")},
    };
    const auto d = parse_detail(rows);
    ASSERT_TRUE(d);
    ASSERT_EQ(d->departments.size(), 2u);
    EXPECT_EQ(d->departments[0], (std::pair<std::string, double>{"华东部", 3000}));
    EXPECT_EQ(d->departments[1], (std::pair<std::string, double>{"华南部", 500}));
    // The first exact industry header from the left is 一级行业.
    ASSERT_EQ(d->industries.size(), 1u);
    EXPECT_EQ(d->industries[0], (std::pair<std::string, double>{"化工", 3000}));

    EXPECT_FALSE(parse_detail(Rows{{c("部门"), c("金额")}}));          // one header word only
    EXPECT_FALSE(parse_detail(Rows{{c("数量"), c("单价"), c("部门")}}));  // no amount column
    EXPECT_FALSE(parse_detail(Rows{{c("数量"), c("金额"), c("客户")}}));  // neither department nor industry
    // A header that only contains 行业, such as 客户行业, is taken as the industry column.
    const auto by_word = parse_detail(Rows{{c("金额"), c("数量"), c("客户行业")}, {c(10), c(1), c("钢铁")}});
    ASSERT_TRUE(by_word);
    EXPECT_EQ(by_word->industries.size(), 1u);
}

}  // namespace
}  // namespace hj::dash::sales
