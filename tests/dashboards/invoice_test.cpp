/*
 * Tests the invoice dashboard. summary_of decides whether a sheet of invoice lines is sales or
 * purchases and which party is the own company, then totals amounts by party, month and product.
 * section renders that summary as labelled HTML. Each test builds rows under the shared
 * five-column header and mapping, then checks the Summary or the rendered text.
 */
#include <gtest/gtest.h>

#include "dashboards/ops/invoice.hpp"
#include "ops_sheet.hpp"

namespace hj::dash {
namespace {

using testing::mapping;
using C = Cell;

const intake::FieldMapping kMap =
    mapping(0, {{"date", 0}, {"seller", 1}, {"buyer", 2}, {"product", 3}, {"amount", 4}});
const Row kHead{C{"开票日期"}, C{"销方名称"}, C{"购买方名称"}, C{"货物名称"}, C{"金额"}};

TEST(Invoice, DirectionFromDistinctNames) {
    struct Case {
        Rows rows;
        const char* dir;
        const char* label;
        const char* own;
    };
    // The side with fewer distinct names is taken as the own side. One seller against two buyers
    // is sales with the seller as own, and two sellers against one buyer is purchases.
    const Case cases[] = {
        {{kHead, {C{"2024-01-02"}, C{"我司"}, C{"甲"}, C{"钢"}, C{100.0}}, {C{"2024-01-03"}, C{"我司"}, C{"乙"}, C{"钢"}, C{100.0}}},
         "销项", "收入(发票)", "我司"},
        {{kHead, {C{"2024-01-02"}, C{"甲"}, C{"我司"}, C{"钢"}, C{100.0}}, {C{"2024-01-03"}, C{"乙"}, C{"我司"}, C{"钢"}, C{100.0}}},
         "进项", "采购(发票)", "我司"},
        // As many sellers as buyers: sales.
        {{kHead, {C{"2024-01-02"}, C{"甲"}, C{"乙"}, C{"钢"}, C{100.0}}}, "销项", "收入(发票)", "甲"},
        // Nobody on the own side: the company passed in.
        {{kHead, {C{"2024-01-02"}, C{}, C{"乙"}, C{"钢"}, C{100.0}}}, "销项", "收入(发票)", "某公司"},
    };
    for (const Case& c : cases) {
        invoice::Summary s = invoice::summary_of(c.rows, kMap, "某公司");
        EXPECT_STREQ(s.dir->name, c.dir);
        EXPECT_EQ(s.own, c.own);
        EXPECT_EQ(invoice::section(c.rows, kMap, "某公司").label, c.label);
    }
}

TEST(Invoice, SalesViewFiguresAndTexts) {
    // The 合计 row is left out, so four records sum to 1000000. The bad date falls into a 未知 month
    // after January and February, and the line with no product is filed under 未分类.
    Rows rows{kHead,
              {C{"2024-01-05"}, C{"我司"}, C{"大客户<有限>"}, C{"钢材"}, C{600000.0}},
              {C{"2024-01-09"}, C{"我司"}, C{""}, C{""}, C{100000.0}},
              {C{"2024-02-01"}, C{"我司"}, C{"乙"}, C{"钢材"}, C{200000.0}},
              {C{"坏日期"}, C{"我司"}, C{"丙"}, C{"铝材"}, C{100000.0}},
              {C{"合计"}, C{}, C{}, C{}, C{1000000.0}}};
    invoice::Summary s = invoice::summary_of(rows, kMap, "某公司");
    EXPECT_EQ(s.records, 4u);
    EXPECT_DOUBLE_EQ(s.total, 1000000);
    EXPECT_EQ(s.parties, 3u);  // （空） is no customer
    ASSERT_EQ(s.months.size(), 3u);
    EXPECT_EQ(s.months[2].name, "未知");
    EXPECT_EQ(s.products[1].name, "（未分类）");

    Section sec = invoice::section(rows, kMap, "某公司");
    const std::string& h = sec.html;
    EXPECT_NE(h.find("销项发票 · 我方=「我司」· 4 行"), std::string::npos);
    // 600000 of 1000000 is 60%, and the customer name appears HTML-escaped.
    EXPECT_NE(h.find("「大客户&lt;有限&gt;」贡献 收入 60.0万，占 60%，集中度偏高、需防大客户波动。"), std::string::npos);
    EXPECT_NE(h.find("前 5 大客户占 收入 100%。"), std::string::npos);
    // 钢材 combines 600000 and 200000, which is 800000, 80.0万 and 80% of the total.
    EXPECT_NE(h.find("「钢材」收入最大，80.0万（占80%）。"), std::string::npos);
    EXPECT_NE(h.find("客户排行 TOP20（按收入）"), std::string::npos);
    EXPECT_NE(h.find("（空）"), std::string::npos);
    EXPECT_NE(h.find("60.0%"), std::string::npos);
}

// With every amount zero, the shares print as 0% and exactly one alert block appears. Two sellers
// and one buyer still make this a purchase view.
TEST(Invoice, AllAmountsZero) {
    Rows rows{kHead, {C{"2024-01-05"}, C{"甲"}, C{"我司"}, C{"钢材"}, C{0.0}}, {C{"2024-01-05"}, C{"乙"}, C{"我司"}, C{"铝"}, C{0.0}}};
    Section sec = invoice::section(rows, kMap, "某公司");
    EXPECT_EQ(sec.label, "采购(发票)");
    EXPECT_EQ(testing::count_of(sec.html, "class=\"alert"), 1u);
    EXPECT_NE(sec.html.find("「钢材」采购最大，0.0万（占0%）。"), std::string::npos);
    EXPECT_NE(sec.html.find("最大供应商占比"), std::string::npos);
}

}  // namespace
}  // namespace hj::dash
