/*
 * Checks the insight rules. rules takes a Data record and returns insights, each with a severity,
 * a topic and texts; amount_text, every_n, share and figure format the numbers those texts use.
 * topics and find reduce the returned list, so expectations can compare severities and topics or
 * reach one insight's texts.
 */
#include "dashboards/trade/insights.hpp"

#include <gtest/gtest.h>

#include <functional>

namespace hj::dash::insights {
namespace {

std::vector<std::string> topics(const std::vector<Insight>& list) {
    std::vector<std::string> out;
    for (const Insight& i : list) out.push_back(i.sev + ":" + i.topic);
    return out;
}

const Insight* find(const std::vector<Insight>& list, const std::string& topic) {
    for (const Insight& i : list)
        if (i.topic == topic) return &i;
    return nullptr;
}

TEST(InsightText, AmountEveryAndShare) {
    // Amounts are in 万. From 10000 up they read as 亿 with two decimals; below that, as whole 万
    // after rounding.
    EXPECT_EQ(amount_text(std::nullopt), "—");
    EXPECT_EQ(amount_text(12345.0), "1.23亿");
    EXPECT_EQ(amount_text(-20000.0), "-2.00亿");
    EXPECT_EQ(amount_text(9999.4), "9999万");
    EXPECT_EQ(amount_text(2.5), "2万");  // halves to even
    // every_n turns a percentage into "one in how many": 12.5 % is one in 8, and 0 gives no value.
    // share likewise gives no value for a zero total.
    EXPECT_EQ(every_n(12.5), 8);
    EXPECT_EQ(every_n(90), 2);
    EXPECT_FALSE(every_n(0));
    EXPECT_EQ(share(1, 3), 33);
    EXPECT_FALSE(share(1, 0));
    EXPECT_EQ(figure(12.0), "12.0");
    EXPECT_EQ(figure(12.35), "12.35");
}

// Each rule at its trigger and just past its boundary.
TEST(InsightRules, TriggersAndBoundaries) {
    struct Case {
        const char* what;
        std::function<void(Data&)> set;
        std::vector<std::string> want;
    };
    // Each case sets one field of a fresh Data and expects the listed severity:topic pairs. Margin
    // 14.99 warns but 15 does not. An overdue 600 with no credit is red; 499 is not. A channel
    // margin of 2.7 warns but 3.0 does not, nor do sales of 2999.9. Idle stock of (30 + 20) / (60
    // + 40) = 50 % warns; 49 % does not. A top-ten share of 40 warns; 39 does not.
    const std::vector<Case> cases = {
        {"nothing", [](Data&) {}, {}},
        {"loss rate 12.5", [](Data& d) { d.ledger = {100, 0, 0, 0, 20, 12, 12.5}; }, {"yellow:亏损失血"}},
        {"loss rate 15.0", [](Data& d) { d.ledger = {100, 0, 0, 0, 20, 15, 15.0}; }, {"red:亏损失血"}},
        {"loss rate 7.9", [](Data& d) { d.ledger = {1000, 0, 0, 0, 20, 79, 7.9}; }, {}},
        {"thin margin", [](Data& d) { d.ledger = {10, 100, 86, 14, 14.99, 0, 0}; }, {"yellow:毛利过薄"}},
        {"margin 15", [](Data& d) { d.ledger = {10, 100, 85, 15, 15.0, 0, 0}; }, {}},
        {"no revenue", [](Data& d) { d.ledger = {0, 0, 0, 0, 0, 0, 0}; }, {}},
        {"bad debt without credit", [](Data& d) { d.ar = {{"甲", 650, 600, 0, 3}}; }, {"red:头号坏账"}},
        {"bad debt 499", [](Data& d) { d.ar = {{"甲", 650, 499, 0, 3}}; }, {}},
        {"overdue within credit", [](Data& d) { d.ar = {{"甲", 800, 600, 1000, 3}}; }, {}},
        {"over credit", [](Data& d) { d.ar = {{"甲", 800, 600, 100, 3}}; }, {"red:头号坏账", "red:超授信交易"}},
        {"channel customer", [](Data& d) { d.cust_top = {{"甲", 3000, 80, 2.7, 9}}; }, {"yellow:走量通道识别"}},
        {"channel at 3.0", [](Data& d) { d.cust_top = {{"甲", 3000, 90, 3.0, 9}}; }, {}},
        {"channel below 3000", [](Data& d) { d.cust_loss = {{"甲", 2999.9, -1, -0.1, 9}}; }, {}},
        {"unhedged", [](Data& d) { d.kpis = {{"外贸未锁汇", 150.0}}; }, {"yellow:汇率裸奔"}},
        {"hedged", [](Data& d) { d.kpis = {{"外贸未锁汇", 0.0}}; }, {}},
        {"idle stock 50 %", [](Data& d) { d.inventory = {{60, 30}, {40, 20}}; }, {"yellow:库存沉淀"}},
        {"idle stock 49 %", [](Data& d) { d.inventory = {{100, 49}}; }, {}},
        {"top10 40", [](Data& d) { d.top10 = 40; }, {"yellow:客户集中度"}},
        {"top10 39", [](Data& d) { d.top10 = 39; }, {}},
    };
    for (const Case& k : cases) {
        Data d;
        k.set(d);
        EXPECT_EQ(topics(rules(d)), k.want) << k.what;
    }
}

TEST(InsightRules, TextsOfTheRules) {
    Data d;
    d.ledger = {100, 1234.5, 1100, 134.5, 10.9, 16, 16.0};
    d.ar = {{"甲公司", 800, 600, 0, 4}, {"乙", 300, 10, 100, 1}, {"丙", 300, 10, 200, 1}};
    d.kpis = {{"外贸未锁汇", 150.0}};
    const auto all = rules(d);
    // Red insights come before yellow ones in the returned list.
    EXPECT_EQ(topics(all), (std::vector<std::string>{"red:亏损失血", "red:头号坏账", "red:超授信交易", "yellow:毛利过薄", "yellow:汇率裸奔"}));

    const Insight* loss = find(all, "亏损失血");
    // A 16 % loss rate gives 100 / 16 = 6.25, so one in 6.
    EXPECT_EQ(loss->headline, "每 6 单就有 1 单在赔钱");
    EXPECT_EQ(loss->detail, "100 笔生意里 16 笔售价卖到了成本以下（亏损单占比 16.0%）。");
    EXPECT_EQ(loss->basis, "逐笔台账：每单售价−(数量×成本单价)<0 计一笔亏损，共 16/100 笔。");
    EXPECT_EQ(loss->impact, "亏损几乎全来自真实低价甩卖，不是费用或税的问题。");
    const Insight* thin = find(all, "毛利过薄");
    // 10.9 % of 100 rounds to 11. In the detail, 1234.5 and 134.5 round to the even 1234 and 134.
    EXPECT_EQ(thin->headline, "整体毛利率只有 10.9%，卖 100 块只赚 11 块");
    EXPECT_EQ(thin->detail, "营收 1234万、毛利 134万，稍有费用波动就可能由盈转亏。");
    const Insight* debt = find(all, "头号坏账");
    EXPECT_EQ(debt->headline, "甲公司 欠 800万，几乎全部超期");
    EXPECT_EQ(debt->detail, "其中 600万 已超 21 天，授信额度为 0，近一年超期 4 次。");
    const Insight* over = find(all, "超授信交易");
    EXPECT_EQ(over->headline, "有 2 家客户欠款已超过授信额度，仍在继续发货");
    // 乙 and 丙 owe 300 against credits of 100 and 200, so both are over. 甲's credit of 0 does not
    // count as exceeded; 甲 falls under the bad-debt rule instead.
    EXPECT_EQ(over->detail, "乙(欠300万>授信100万)、丙(欠300万>授信200万)");
    EXPECT_EQ(find(all, "汇率裸奔")->headline, "外贸 150.0万美元合同 100% 没锁汇，人民币每波动 1% ≈ 盈亏 10万");

    d = Data{};
    for (const char* n : {"甲", "乙", "丙", "丁", "戊"}) d.ar.push_back({n, 300, 10, 100, 1});
    // Past three companies the list stops and ends with 等.
    EXPECT_EQ(find(rules(d), "超授信交易")->detail,
              "甲(欠300万>授信100万)、乙(欠300万>授信100万)、丙(欠300万>授信100万)等");
}

TEST(InsightRules, CompaniesOnBothSidesAndThreeWays) {
    Data d;
    d.cust_top = {{"华东贸易有限公司", 500, 40, 8.0, 12}, {"北方钢铁有限公司", 300, 20, 6.7, 5}};
    d.cust_loss = {{"南方化工有限公司", 100, -5, -5.0, 3}};
    // 南方化工 appears only among the losing customers yet still counts as a customer. 华东贸易 is a top
    // customer, a supplier and an account owing 120 against a credit of 100, which makes the
    // three-way case.
    d.dom_suppliers = {{"南方化工有限公司", 90}, {"华东贸易有限公司", 200}, {"无关供应商有限公司", 50}};
    d.ar = {{"华东贸易有限公司", 120, 30, 100, 2}};
    const auto all = rules(d);
    const Insight* three = find(all, "关联方三向绑定");
    ASSERT_TRUE(three);
    EXPECT_EQ(three->headline, "华东贸易有限公司 同时是你的大客户、大供应商、高危欠款户");
    EXPECT_EQ(three->detail, "作为客户赚 40万；作为供应商采购 200万；作为欠款户欠 120万，已超授信。");
    const Insight* both = find(all, "购销两栖");
    ASSERT_TRUE(both);
    EXPECT_EQ(both->headline, "有 2 家公司既是你的客户又是你的供应商");
    EXPECT_EQ(both->detail, "华东贸易有限公司、南方化工有限公司——购销双向的对手方要重点盯，防对敲、利益输送。");

    d.dom_suppliers.erase(d.dom_suppliers.begin());  // one company on both sides is not enough
    // With only one company left on both sides, the 购销两栖 insight drops, but 华东贸易's three-way
    // insight stays.
    EXPECT_FALSE(find(rules(d), "购销两栖"));
    EXPECT_TRUE(find(rules(d), "关联方三向绑定"));
}

}  // namespace
}  // namespace hj::dash::insights
