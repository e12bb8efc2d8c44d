// Stock lists read as stock: a two-level header names each column by its group and its
// sub-label, a quantity-and-amount ledger is no trial balance, a column of units takes no
// field, and a group's closing line is a total row.
#include <gtest/gtest.h>

#include "cells.hpp"
#include "intake/adapters.hpp"
#include "intake/header.hpp"
#include "intake/recognise.hpp"

using namespace hj;
using namespace hj::intake;
using namespace hj::testing;

namespace {

int col(const FieldMapping& m, std::string_view field) { return column_of(m, field); }

// 存货 | 期初结存 (数量 单价 金额) | 本期出库 (数量 单价 金额) | 期末结存 (数量 单价 金额)
Rows stock_summary() {
    Rows rows{{T("收发存汇总表")},
              {T("存货编码"), T("存货"), T("期初结存"), N, N, T("本期出库"), N, N, T("期末结存"), N, N},
              {N, N, T("数量"), T("平均单价"), T("金额"), T("数量"), T("平均单价"), T("金额"), T("数量(主单位)"),
               T("平均单价"), T("金额")}};
    for (int i = 0; i < 4; ++i)
        rows.push_back({T("DB50" + std::to_string(i)), T("材料纸"), F(100), F(2), F(200), F(40), F(2), F(80), F(60),
                        F(2), F(120)});
    rows.push_back({T("合计："), N, F(400), N, N, F(160), N, N, F(240), N, N});
    return rows;
}

// 科目编码 | 科目名称 | 单位 | 期初余额 (方向 数量 金额) | 期末余额 (方向 数量 金额)
Rows quantity_ledger(const char* last_code) {
    return {{T("科目编码"), T("科目名称"), T("单位"), T("期初余额"), N, N, T("期末余额"), N, N},
            {N, N, N, T("方向"), T("数量"), T("金额"), T("方向"), T("数量"), T("金额")},
            {T("1403"), T("\u00a0原材料"), T(""), T("借"), T("300"), T("3,000.00"), T("借"), T("300"), T("3,000.00")},
            {T("1403_01"), T("纸箱"), T("个"), T("借"), T("100"), T("1,000.00"), T("借"), T("100"), T("1,000.00")},
            {T("1403_02"), T("碳带"), T("卷"), T("借"), T("200"), T("2,000.00"), T("借"), T("200"), T("2,000.00")},
            {T(last_code), T("其他"), T("台"), T("借"), T("2"), T("500.00"), T("借"), T("2"), T("500.00")}};
}

TEST(StockReading, KindsAndColumns) {
    const Rows summary = stock_summary();
    const Rows ledger = quantity_ledger("1601");
    const Rows trial = quantity_ledger("6602");
    const Rows stocktake{{T("货号"), T("品名"), T("月初本数"), T("结存本数"), T("结存件数")},
                         {T("1101"), T("总分类账"), F(1980), F(1500), F(25)},
                         {T("1103"), T("日记账"), F(840), F(420), F(7)},
                         {T("合计"), N, F(2820), F(1920), F(32)}};
    struct Case {
        const char* name;
        const Rows* rows;
        const char* type;
        int qty, amount;  // columns of inv_qty and inv_amount, -1 for none
    };
    const Case cases[] = {
        // the closing group's amount, never the opening one nor the issues at cost
        {"stock summary", &summary, "库存表", 8, 10},
        {"quantity ledger", &ledger, "库存表", 7, 8},
        // a profit-and-loss account among the rows: a trial balance after all
        {"trial balance with quantities", &trial, "科目余额表", -1, -1},
        {"stocktake without money", &stocktake, "库存表", 3, -1},
    };
    for (const Case& c : cases) {
        const RecognisedSheet r = recognise(*c.rows, "Sheet1", "");
        ASSERT_TRUE(r.type) << c.name;
        EXPECT_EQ(*r.type, c.type) << c.name;
        if (*r.type != "库存表") continue;
        EXPECT_EQ(col(r.detection.mapping, "inv_qty"), c.qty) << c.name;
        EXPECT_EQ(col(r.detection.mapping, "inv_amount"), c.amount) << c.name;
    }
}

TEST(StockReading, GroupTitlesJoinTheirSubLabels) {
    const Rows summary = stock_summary();
    const EffectiveHeader eh = effective_header(summary);
    ASSERT_EQ(eh.labels.size(), 11u);
    EXPECT_EQ(eh.labels[1], "存货");  // merged down over both rows
    EXPECT_EQ(eh.labels[4], "期初结存金额");
    EXPECT_EQ(eh.labels[10], "期末结存金额");
    EXPECT_EQ(eh.data_start, 3);
    // Titles over sub-labels that never repeat (应发 over 基本工资 | 津贴, 应扣 over 社保 |
    // 个税) need no joining; a query line above a header is no group row.
    EXPECT_FALSE(detail::is_group_row({T("应发"), N, T("应扣"), N}, {T("基本工资"), T("津贴"), T("社保"), T("个税")}));
    EXPECT_FALSE(detail::is_group_row({T("期间:"), N, N, T("单据日期:"), T("2024.10.26")},
                                      {T("数量"), T("金额"), T("数量"), T("金额"), T("备注")}));
}

TEST(StockReading, QuantitiesPricesAndSidesTakeNoMoneyField) {
    const Rows ledger = quantity_ledger("1601");
    const FieldMapping tb = map_schema(ledger, *find_schema("科目余额表"));
    EXPECT_EQ(col(tb, "begin_bal"), 5);  // 期初余额金额, not 期初余额数量
    EXPECT_EQ(col(tb, "end_bal"), 8);
}

TEST(StockReading, UnitsOfMeasureTakeNoField) {
    const Rows words{{T("客户"), T("品名"), T("单位"), T("数量"), T("单价"), T("金额")},
                     {T("甲"), T("纸"), T("箱"), F(2), F(5), F(10)},
                     {T("乙"), T("笔"), T("PCS"), F(3), F(1), F(3)}};
    const Rows codes{{T("客户简称"), T("品名"), T("出货数量"), T("单位"), T("单位说明"), T("销售金额")},
                     {T("甲"), T("纸"), F(2), T("30"), T("PCS"), F(10)},
                     {T("乙"), T("笔"), F(3), T("30"), T("PCS"), F(3)}};
    for (const Rows* rows : {&words, &codes}) {
        const FieldMapping m = map_schema(*rows, *find_schema("销售明细"));
        for (const auto& [field, a] : m.mapping) EXPECT_EQ(text_of(cell_at((*rows)[0], static_cast<std::size_t>(a.col))).find("单位"), std::string::npos) << field;
    }
    // A column of numbers under 单位成本 is a figure, not a unit.
    const Rows cost{{T("客户"), T("单价"), T("单位成本")}, {T("甲"), F(5), F(3)}, {T("乙"), F(6), F(4)}};
    EXPECT_EQ(col(map_schema(cost, *find_schema("销售明细")), "cost_price"), 2);
}

TEST(StockReading, TotalRows) {
    struct Case {
        const char* text;
        bool total;
    };
    const Case cases[] = {{"16K牛卡缝线本 小计", true}, {"16K牛卡缝线本\u3000合计", true}, {"小计", true},
                          {"牛卡缝线本小计", false},     {"合计说明", false},           {"这是一段关于合计的说明", false}};
    for (const Case& c : cases) EXPECT_EQ(is_total_row({T(c.text), F(1)}), c.total) << c.text;
}

}  // namespace
