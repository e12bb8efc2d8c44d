/*
 * Checks the purchase dashboard. parse turns a ledger's rows into purchase records, and compute
 * gathers named sheets into Figures: foreign and domestic totals, hedging, statuses and price
 * gaps. norm_co and is_related match suppliers against customer names, and body and section render
 * the result as HTML. The customer names handed to body decide which suppliers are starred and
 * flagged as related.
 */
#include "dashboards/trade/purchase.hpp"

#include <gtest/gtest.h>

#include "trade_sheets.hpp"

namespace hj::dash::purchase {
namespace {

using test::c;

// An import ledger with two header levels; continuation rows leave supplier, currency,
// status and hedging blank; a row above the first supplier and a blank row.
const Rows IMPORT = {
    {c("2024年进口采购台账")},
    {c("合同信息"), c(""), c(""), c("货物"), c(""), c(""), c("信用证"), c("汇率")},
    {c("供应商"), c("币种"), c("合同号"), c("牌号"), c("数量(吨)"), c("单价(USD)"), c("开证状态"), c("锁汇操作方法")},
    {c(""), c(""), c("X0"), c("PP-1"), c(3), c(9), c(""), c("")},
    {c("Acme Ltd"), c("USD"), c("X1"), c("PP-1"), c(1000), c(2.5), c("已开证"), c("不锁汇")},
    {c(""), c(""), c("X1"), c("PE-2"), c("2,000"), c("1.0"), c(""), c("远期锁汇")},
    {c(""), c(""), c(""), c(""), c(""), c(""), c(""), c("")},
    {c("Beta GmbH"), c("EUR"), c("X2"), c("PP-1"), c(10), c(2.6), c(""), c("")},
};

TEST(PurchaseParse, CarriesSupplierCurrencyStatusAndHedgingDown) {
    // The X0 row above the first supplier and the blank row are dropped, leaving three records.
    const auto recs = parse(IMPORT);
    ASSERT_EQ(recs.size(), 3u);
    EXPECT_EQ(recs[0].supplier, "Acme Ltd");
    EXPECT_EQ(recs[0].product, "PP-1");
    // The amount is quantity × price: 1,000 × 2.5 = 2,500.
    EXPECT_DOUBLE_EQ(recs[0].amt, 2500);
    EXPECT_EQ(recs[1].supplier, "Acme Ltd");
    EXPECT_EQ(recs[1].currency, "USD");
    EXPECT_EQ(recs[1].status, "已开证");
    EXPECT_EQ(recs[1].lock, "远期锁汇");
    // The text quantity 2,000, with its thousands separator, times the text price 1.0.
    EXPECT_DOUBLE_EQ(recs[1].amt, 2000);
    EXPECT_EQ(recs[2].status, "已开证");  // carried even across suppliers
    EXPECT_EQ(recs[2].lock, "远期锁汇");

    // Without a supplier or a quantity column nothing is read.
    EXPECT_TRUE(parse(Rows{{c("客户"), c("数量"), c("单价")}, {c("甲"), c(1), c(2)}}).empty());
    EXPECT_TRUE(parse(Rows{{c("供应商"), c("金额"), c("单价")}, {c("甲"), c(1), c(2)}}).empty());
}

TEST(PurchaseExposure, UnhedgedShareSwingAndStatuses) {
    const Rows two = {
        {c("供应商"), c("币种"), c("品名"), c("数量"), c("单价"), c("状态"), c("锁汇")},
        {c("A"), c("USD"), c("g1"), c(1000), c(2.5), c(""), c("不锁汇")},
        {c("B"), c("USD"), c("g2"), c(2000), c(1.0), c("已开证"), c("远期锁汇")},
    };
    const Figures f = compute({{"进口", two}});
    EXPECT_TRUE(f.foreign);
    EXPECT_FALSE(f.domestic);
    // 2,500 + 2,000; only A's 2,500 is marked 不锁汇, so it alone is unhedged.
    EXPECT_DOUBLE_EQ(f.foreign_total, 4500);
    EXPECT_DOUBLE_EQ(f.unhedged, 2500);
    ASSERT_EQ(f.statuses.size(), 2u);
    // A blank status is listed as 未标注.
    EXPECT_EQ(f.statuses[0].first, "未标注");
    const std::string h = body(f, {});
    EXPECT_NE(h.find("外贸采购 0.5万美元，其中 0.2万未锁汇——人民币每波动 1% ≈ 盈亏 0万，建议定锁汇规则。"), std::string::npos);
    // 2,500 / 4,500 = 55.6%, shown as 56%; the 1% swing on 2,500 dollars rounds to 0万.
    EXPECT_NE(h.find("未锁汇 0.2 万美元 / 占 56%"), std::string::npos);

    const Rows million = {{c("供应商"), c("币种"), c("数量"), c("单价")}, {c("A"), c("USD"), c(1000000), c(1)}};
    // 1% of one million dollars is 10,000 dollars, shown as about 7万.
    EXPECT_NE(body(compute({{"进口", million}}), {}).find("≈ 盈亏 7万"), std::string::npos);
}

TEST(PurchaseNames, NormalisedNamesAndRelatedSuppliers) {
    const std::vector<std::pair<std::string, std::string>> norm = {
        {"某某贸易有限公司", "某某贸易"},
        {"某某贸易（上海）有限公司", "某某贸易"},
        {" 甲(集团)股份有限公司 ", "甲"},
        {"乙厂", "乙"},
        {"丙集团有限公司", "丙集团"},  // one suffix only
        {"（香港）", ""},
        {"丁（未闭合", "丁（未闭合"},
    };
    // Trims spaces, removes one bracketed part (full- or half-width) and one company suffix, and
    // keeps an unclosed bracket as it is.
    for (const auto& [in, want] : norm) EXPECT_EQ(norm_co(in), want) << in;

    // （个人） normalises to an empty name, which stays in the list.
    const std::vector<std::string> customers = {norm_co("某某贸易（上海）有限公司"), norm_co("长城"), norm_co("（个人）")};
    EXPECT_TRUE(is_related("某某贸易有限公司", customers));
    EXPECT_TRUE(is_related("长城汽车配件厂", customers));  // contains a customer name
    EXPECT_TRUE(is_related("城", customers));              // contained in one
    EXPECT_FALSE(is_related("华南物流有限公司", customers));  // the empty customer name relates nothing
    // A bare suffix relates to no customer, not even the empty one.
    EXPECT_FALSE(is_related("有限公司", customers));
    EXPECT_FALSE(is_related("某某贸易", {}));
}

TEST(PurchaseDomestic, RelatedLargestSupplierIsStarredAndFlagged) {
    const Rows dom = {
        {c("供应商"), c("品名"), c("数量"), c("单价")},
        {c("某某贸易有限公司"), c("X"), c(10), c(100)},
        {c("乙<厂>"), c("X"), c(1), c(105)},
        {c("丙"), c("X"), c(1), c(8)},
    };
    const Figures f = compute({{"内贸采购", dom}});
    // Prices 100, 105 and 8 have a median of 100; 8 is left out of the range but is still counted
    // among the three suppliers.
    ASSERT_EQ(f.gaps.size(), 1u);  // 8 lies below 30 % of the median 100
    EXPECT_DOUBLE_EQ(f.gaps[0].lowest, 100);
    EXPECT_DOUBLE_EQ(f.gaps[0].highest, 105);
    // 105 is 5% above 100, shown as 5% in the page.
    EXPECT_DOUBLE_EQ(f.gaps[0].gap, 5);
    EXPECT_EQ(f.gaps[0].suppliers, 3);
    const std::string h = body(f, {norm_co("某某贸易（上海）有限公司")});
    EXPECT_NE(h.find("★某某贸易有限公司"), std::string::npos);
    EXPECT_NE(h.find("var(--bad)"), std::string::npos);
    // 1,000 of the 1,113 total is 89.8%, which rounds to 90%; the supplier counts as related
    // because its name normalises to the customer's.
    EXPECT_NE(h.find("最大供应商「某某贸易有限公司」占内贸采购 90%（疑似关联方，需专项额度管理）。"), std::string::npos);
    EXPECT_NE(h.find("<span class=\"neg\">5%</span>"), std::string::npos);
    EXPECT_NE(h.find("3家"), std::string::npos);
}

TEST(PurchaseSection, NothingParsedSaysSo) {
    const Rows none = {{c("客户"), c("数量")}, {c("甲"), c(1)}};
    const Section s = section({{"采购", none}}, "某公司", {});
    EXPECT_EQ(s.label, "采购/汇率");
    EXPECT_NE(s.html.find("未解析到采购明细"), std::string::npos);
}

}  // namespace
}  // namespace hj::dash::purchase
