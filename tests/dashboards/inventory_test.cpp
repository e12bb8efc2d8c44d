/*
 * Tests the inventory dashboard. It covers how over-60-day stock is derived from an item's amount
 * and its aging columns, and how those columns are found by header text. It covers how stock_of
 * turns a sheet into per-item rows and totals, whether the sheet has aging, money only or account
 * codes, and which sentences and figures section writes into its HTML. Each test builds Rows in
 * memory with a FieldMapping from testing::mapping and checks the returned Stock or Section. The
 * only shared state is the two header constants.
 */
#include <gtest/gtest.h>

#include "dashboards/ops/inventory.hpp"
#include "ops_sheet.hpp"

namespace hj::dash {
namespace {

using testing::mapping;
using C = Cell;

// 品名, 数量, 金额, 单价, 30以内金额, 45以内金额, 60以内金额
const intake::FieldMapping kAged = mapping(0, {{"inv_product", 0}, {"inv_qty", 1}, {"inv_amount", 2}, {"inv_cost", 3}});
// Columns 4 and 5 are the 30- and 45-day amounts that aging_cols should find by text. Column 6,
// the 60-day amount, is not read as a bucket because over-60 is computed instead.
const Row kAgedHead{C{"品名"}, C{"数量"}, C{"金额"}, C{"单价"}, C{"30以内金额"}, C{"31-45以内金额"}, C{"60以内金额"}};

TEST(InventoryAging, Over60IsDerivedNeverNegative) {
    const inventory::AgingCols cols{4, 5};
    struct Case {
        double amount, d30, d45, over60;
    };
    // Over-60 is the amount less the 30- and 45-day amounts, floored at zero. For
    // 100000-30000-20000 it gives 50000. For 100000-70000-50000 it would be -20000 and gives 0. A
    // negative amount of -500 also gives 0.
    const Case cases[] = {{100000, 30000, 20000, 50000}, {100000, 70000, 50000, 0}, {-500, 0, 0, 0}};
    for (const Case& c : cases) {
        // Column 6 holds 999999, so any result that read it instead of deriving over-60 would fail
        // every case.
        Row row{C{"x"}, C{}, C{}, C{}, C{c.d30}, C{c.d45}, C{999999.0}};
        EXPECT_DOUBLE_EQ(inventory::over60_of(row, c.amount, cols), c.over60) << c.amount << " " << c.d30;
    }
    // A missing column counts 0, and so does a row too short to reach it.
    EXPECT_DOUBLE_EQ(inventory::over60_of(Row{C{"x"}}, 10, {4, -1}), 10);
}

// Only header cells naming an aged amount count. The plain header has a bare 30以内 and a 45以内
// quantity column, and neither is matched. Header row 7 lies past the one-row sheet, so any() is
// false both times.
TEST(InventoryAging, ColumnsFoundByText) {
    Rows rows{kAgedHead};
    inventory::AgingCols c = inventory::aging_cols(rows, 0);
    EXPECT_EQ(c.within30, 4);
    EXPECT_EQ(c.within45, 5);
    Rows plain{{C{"品名"}, C{"30以内"}, C{"45以内数量"}}};
    EXPECT_FALSE(inventory::aging_cols(plain, 0).any());
    EXPECT_FALSE(inventory::aging_cols(plain, 7).any());
}

TEST(InventoryAging, ItemsTakeTheirOwnRowAcrossATotalRow) {
    Rows rows{kAgedHead,
              {C{"钢材"}, C{1.0}, C{100000.0}, C{}, C{30000.0}, C{20000.0}, C{50000.0}},
              {C{"小计"}, C{}, C{100000.0}, C{}, C{30000.0}, C{20000.0}},
              {C{"螺丝"}, C{10.0}, C{}, C{5.5}, C{55.0}},
              {C{"木材"}, C{2.0}, C{100000.0}, C{}, C{0.0}, C{0.0}},
              {C{""}, C{2.0}, C{9.0}},
              {C{"零件"}, C{2.0}, C{0.0}}};
    // The 小计 subtotal row, the row with an empty name and the row whose amount is 0 all drop out.
    // 螺丝 has no amount, but quantity 10 at unit cost 5.5 gives 55, all within 30 days, so its
    // over-60 is 0.
    inventory::Stock s = inventory::stock_of(rows, kAged);
    ASSERT_TRUE(s.aging);
    ASSERT_EQ(s.items.size(), 3u);
    EXPECT_EQ(s.items[0].name, "钢材");  // equal amounts keep sheet order
    EXPECT_DOUBLE_EQ(s.items[0].over60, 50000);
    EXPECT_EQ(s.items[1].name, "木材");
    EXPECT_DOUBLE_EQ(s.items[1].over60, 100000);
    EXPECT_EQ(s.items[2].name, "螺丝");
    EXPECT_DOUBLE_EQ(s.items[2].amt, 55);
    EXPECT_DOUBLE_EQ(s.items[2].over60, 0);
    // The total is 100000 + 100000 + 55. Over-60 is 钢材's 50000 plus 木材's whole 100000, since both
    // of 木材's aged buckets are 0.
    EXPECT_DOUBLE_EQ(s.total, 200055);
    EXPECT_DOUBLE_EQ(s.over60, 150000);

    // 150000 of 200055 rounds to 75% and prints as 15.0万 of 20.0万. 钢材's 100000 is 50% of stock.
    // The 100% row share is 木材, whose entire amount is over 60 days.
    Section sec = inventory::section(rows, kAged, "某公司");
    EXPECT_EQ(sec.label, "库存库龄");
    EXPECT_NE(sec.html.find("库存 20.0万里有 75%（15.0万）库龄偏长（60天+），压着现金，对呆滞品类清理促销、把死钱换活钱。"),
              std::string::npos);
    EXPECT_NE(sec.html.find("「钢材」占用库存 10.0万，占总库存 50%，注意周转与呆滞。"), std::string::npos);
    EXPECT_NE(sec.html.find("<span class=\"neg\">100%</span>"), std::string::npos);
    EXPECT_NE(sec.html.find("60天+占比"), std::string::npos);
    EXPECT_NE(sec.html.find("某公司 · 3 个品类 · 占款 20.0万"), std::string::npos);
}

TEST(InventoryAging, WithoutAgingColumnsShowsTopFive) {
    // The header has a 60以内金额 column but no 30- or 45-day column, so no aging is found and the 5.0
    // in each row is never used.
    Rows rows{{C{"品名"}, C{"金额"}, C{"60以内金额"}}};
    for (int i = 0; i < 7; ++i) rows.push_back({C{"品" + std::to_string(i)}, C{double(10000 * (i + 1))}, C{5.0}});
    Section sec = inventory::section(rows, mapping(0, {{"inv_product", 0}, {"inv_amount", 1}}), "某公司");
    EXPECT_NE(sec.html.find("前5大占款"), std::string::npos);
    // The seven items hold 10000 through 70000, 280000 in all. The top five run from 70000 down to
    // 30000.
    EXPECT_NE(sec.html.find(">25.0<"), std::string::npos);     // 7+6+5+4+3 万
    EXPECT_NE(sec.html.find(">89<"), std::string::npos);       // 25 ÷ 28, whole percent
    EXPECT_NE(sec.html.find("库存共占用 28.0万现金，定期清理慢动销品类、把死钱换活钱。"), std::string::npos);
    EXPECT_NE(sec.html.find("25.0%"), std::string::npos);  // 7 of 28 with one decimal
    EXPECT_EQ(sec.html.find("库龄60天+"), std::string::npos);
}

TEST(InventoryStock, LedgerByAccountCountsEachStockBalanceOnce) {
    // 科目编码, 科目名称, 期末方向, 期末数量, 期末金额: the parent 1403 repeats its leaves,
    // 1601 is a fixed asset, a 贷 side is a negative balance.
    Rows rows{{C{"科目编码"}, C{"科目名称"}, C{"方向"}, C{"数量"}, C{"金额"}},
              {C{"1403"}, C{"\u00a0原材料"}, C{"借"}, C{"300"}, C{"3,000.00"}},
              {C{"1403_01"}, C{"纸箱"}, C{"借"}, C{"100"}, C{"1,000.00"}},
              {C{"1403_02"}, C{"碳带"}, C{"借"}, C{"200"}, C{"2,000.00"}},
              {C{"1405"}, C{"库存商品"}, C{"贷"}, C{"5"}, C{"400.00"}},
              {C{"1405_01"}, C{"平掉的"}, C{"平"}, C{""}, C{""}},
              {C{"1601"}, C{"固定资产"}, C{"借"}, C{"2"}, C{"311,965.82"}}};
    // Codes, quantities and amounts arrive as text, with thousands separators and a leading
    // no-break space in one name. The expected totals show that they are read as numbers.
    const auto m = mapping(0, {{"inv_account", 0}, {"inv_product", 1}, {"inv_side", 2}, {"inv_qty", 3}, {"inv_amount", 4}});
    const inventory::Stock s = inventory::stock_of(rows, m);
    ASSERT_EQ(s.items.size(), 2u);  // 1405 has a child row, so only its (empty) leaf stands for it
    EXPECT_DOUBLE_EQ(s.total, 3000);
    EXPECT_DOUBLE_EQ(s.qty, 300);
    EXPECT_EQ(s.negatives, 0);
    // Removing 1601 and then 1405_01 leaves 1405 as a leaf. Its 400 on the 贷 side reads as -400,
    // so the total becomes 3000 - 400 = 2600.
    rows.pop_back();
    rows.erase(rows.begin() + 5);  // 1405 now a leaf on its credit side
    const inventory::Stock t = inventory::stock_of(rows, m);
    EXPECT_DOUBLE_EQ(t.total, 2600);
    EXPECT_EQ(t.negatives, 1);
    // -400 is -0.04万, which prints with one decimal as -0.0万.
    EXPECT_NE(inventory::section(rows, m, "某公司").html.find("1 个品类期末账面金额为负（合计 -0.0万"), std::string::npos);
}

// With only a quantity column, money is false. The quantities 1500 + 420 - 20 sum to 1900, and the
// negative return line still counts.
TEST(InventoryStock, QuantitiesAloneStateNoMoney) {
    Rows rows{{C{"品名"}, C{"结存本数"}}, {C{"总分类账"}, C{1500.0}}, {C{"日记账"}, C{420.0}}, {C{"退货"}, C{-20.0}}};
    const auto m = mapping(0, {{"inv_product", 0}, {"inv_qty", 1}});
    const inventory::Stock s = inventory::stock_of(rows, m);
    EXPECT_FALSE(s.money);
    ASSERT_EQ(s.items.size(), 3u);
    EXPECT_DOUBLE_EQ(s.qty, 1900);
    const std::string html = inventory::section(rows, m, "某公司").html;
    EXPECT_NE(html.find("这份库存表只有数量，没有单价或金额，因此不计算库存占款。"), std::string::npos);
    // The quantity total is printed with a thousands separator, and every money wording is absent.
    EXPECT_NE(html.find("1,900"), std::string::npos);
    for (const char* money : {"总库存占款", "万元", "占款集中", "压现金"}) EXPECT_EQ(html.find(money), std::string::npos) << money;
}

}  // namespace
}  // namespace hj::dash
