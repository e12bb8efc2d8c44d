/*
 * Checks the profit-and-loss statement built from a sales ledger. The ledger's header is mapped
 * onto the 销售明细 schema, and compute turns the rows and that mapping into a Statement of totals in
 * 万元 plus its ordered lines. lines_json renders those lines, and body renders the page around
 * them.
 */
#include <gtest/gtest.h>

#include "dashboards/ledger/pnl.hpp"
#include "intake/adapters.hpp"
#include "intake/schemas.hpp"
#include "ledger_sheet.hpp"

namespace hj::dash::pnl {
namespace {

using namespace hj::ledger_sheet;

// The header is matched against the 销售明细 schema, which must be known, because the lookup result is
// dereferenced.
FieldMapping sales_mapping(const Rows& r) { return intake::map_schema(r, *intake::find_schema("销售明细")); }

// One record without a sales amount (quantity × price), one with every amount, one with
// neither, and a total row that counts nowhere.
Rows ledger() {
    return rows({{"销售明细表"},
                 {"日期", "客户", "商品名称", "数量", "销售单价", "销售金额", "成本单价", "成本金额", "城建税", "教育附加",
                  "运费", "其他费用", "增值税"},
                 {"2025-01-03", "甲公司", "A", 10, 50000, _, 30000, _, 70000, 30000, 1000000, 500000, 9000000},
                 {"2025-01-04", "乙公司", "B", 2, 10000000, 20000000, 6000000, 15000000, 140000, 60000, 2000000, 1500000,
                  18000000},
                 {"2025-01-05", "丙公司", "C", _, _, _, _, _, _, _, _, _, _},
                 {"合计", _, _, 12, _, 20500000, _, 15300000, 210000, 90000, 3000000, 2000000, 27000000}});
}

TEST(Pnl, RevenueCostAndExtraColumns) {
    Rows r = ledger();
    Statement s = compute(r, sales_mapping(r));
    // (10 × 50,000 + 20,000,000) / 10,000 = 2,050: the first row's amount comes from quantity ×
    // price, and the 合计 row is not added again, which would double the total.
    EXPECT_DOUBLE_EQ(s.rev, 2050.0);
    EXPECT_DOUBLE_EQ(s.cogs, 1530.0);
    // 2,050 − 1,530.
    EXPECT_DOUBLE_EQ(s.gross, 520.0);
    EXPECT_DOUBLE_EQ(s.surtax, 21.0);  // 城建税 only: 教育附加 holds none of the words
    EXPECT_DOUBLE_EQ(s.freight, 300.0);
    EXPECT_DOUBLE_EQ(s.other, 200.0);
    // Summed like the other extra columns: (9,000,000 + 18,000,000) / 10,000.
    EXPECT_DOUBLE_EQ(s.vat, 2700.0);
    ASSERT_EQ(s.lines.size(), 17u);
    // 520 / 2,050 = 25.37%, shown with one decimal.
    EXPECT_EQ(s.lines[2].note, "毛利率 25.4%");
    EXPECT_EQ(s.lines[3].val, 21.0);
    EXPECT_EQ(s.lines[4].val, 300.0);
    EXPECT_EQ(s.lines[6].val, 200.0);
}

TEST(Pnl, LinesAsJson) {
    // One record, 1,000 × 10 = 10,000, so revenue is 1.0 万, and with no VAT column VAT is 0.
    Rows r = rows({{"客户", "数量", "销售单价", "成本单价"}, {"甲", 1000, 10, 8}});
    Statement s = compute(r, sales_mapping(r));
    EXPECT_DOUBLE_EQ(s.vat, 0.0);
    const std::string j = lines_json(s.lines);
    // rfind at position 0 tests a prefix: the array must open with the revenue line, with its keys
    // in this order.
    EXPECT_EQ(j.rfind(R"([{"k":"rev","label":"一、营业收入","type":"data","val":1.0,"note":"逐笔销售金额合计"})", 0), 0u);
    EXPECT_NE(j.find(R"({"k":"op","label":"三、营业利润","type":"calc"})"), std::string::npos);
    // A calc line carries no val; an input line carries val 0.0, and one lacking data also carries
    // the missing-data note.
    EXPECT_NE(j.find(R"({"k":"noe_in","label":"加：营业外收入","type":"input","val":0.0})"), std::string::npos);
    EXPECT_NE(j.find(R"("label":"　　管理费用—工资/租金/折旧/办公","type":"input","val":0.0,"note":"数据缺失，请填入")"),
              std::string::npos);
    // The company name must come out HTML-escaped in the page.
    const std::string html = body(s, "示例<公司>");
    EXPECT_NE(html.find("示例&lt;公司&gt; · 单位：万元 · 所得税率 25%"), std::string::npos);
    EXPECT_NE(html.find("增值税（销−进）0.0万 为价外税，不进利润表，仅供参考。"), std::string::npos);
    EXPECT_NE(html.find("id=\"pnl-body\""), std::string::npos);
}

}  // namespace
}  // namespace hj::dash::pnl
