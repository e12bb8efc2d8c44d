/*
 * Checks the receivables-ageing aggregation and page section. Sheets are built as a title row, a
 * header row and data, mapped with the header at row 1. The aggregate tests fix how repeated
 * customer rows combine, how levels and the over-limit flag are chosen, and which total rows are
 * skipped. The section tests fix the wording of conclusions in 万 with one decimal, and that
 * customer names are escaped.
 */
#include <gtest/gtest.h>

#include "dashboards/ops/ar.hpp"
#include "ops_sheet.hpp"

namespace hj::dash {
namespace {

using testing::mapping;
using C = Cell;

// 客户, 余额, 超期, 21天以上, 授信, 超期次数
const intake::FieldMapping kMap =
    mapping(1, {{"customer", 0}, {"balance", 1}, {"overdue", 2}, {"overdue21", 3}, {"credit", 4}, {"times", 5}});

// Puts a title row and a header row before the data, so data starts at index 2, after the header
// index 1 that kMap names.
Rows sheet(std::initializer_list<Row> data) {
    Rows rows{{C{"某公司应收账龄表"}}, {C{"客户"}, C{"余额"}, C{"超期"}, C{"21天以上"}, C{"授信额度"}, C{"超期次数"}}};
    rows.insert(rows.end(), data);
    return rows;
}

// Throws for a missing customer, so a lost row fails the test loudly instead of reading a wrong
// entry.
const ar::Risk& risk(const ar::Aggregate& a, const std::string& name) {
    for (const auto& r : a.risks)
        if (r.name == name) return r;
    throw std::runtime_error("no customer " + name);
}

// For 甲, balances add to 300000 while the repeated overdue of 50000 counts once and times takes
// the highest, 3. For 乙, the differing overdue figures add to 100000 while the repeated 5 counts
// once. 丙's −800 becomes prepay with a balance of 0. The 小计 and 合计 rows are skipped. The
// blank-named rows fold into one entry listed last, and their 60 joins the total.
TEST(ArAggregate, RepeatedCustomerFiguresCountOnceDetailLinesAdd) {
    Rows rows = sheet({
        {C{"甲"}, C{100000.0}, C{50000.0}, C{0.0}, C{0.0}, C{1.0}},
        {C{"甲"}, C{100000.0}, C{50000.0}, C{0.0}, C{0.0}, C{3.0}},
        {C{"甲"}, C{100000.0}, C{50000.0}, C{0.0}, C{0.0}, C{2.0}},
        {C{"乙"}, C{10.0}, C{20000.0}, C{5.0}},
        {C{"乙"}, C{10.0}, C{30000.0}, C{5.0}},
        {C{"乙"}, C{10.0}, C{50000.0}, C{5.0}},
        {C{"丙"}, C{-800.0}},
        {C{"小计"}, C{300030.0}, C{150000.0}},
        {C{"合计"}, C{300030.0}, C{150000.0}},
        {C{""}, C{0.0}, C{0.0}, C{7.0}},
        {C{""}, C{60.0}},
    });
    ar::Aggregate a = ar::aggregate(rows, kMap);
    ASSERT_EQ(a.risks.size(), 4u);
    EXPECT_EQ(a.risks[3].name, "（未填）");
    EXPECT_DOUBLE_EQ(risk(a, "甲").ov, 50000);
    EXPECT_DOUBLE_EQ(risk(a, "甲").bal, 300000);
    EXPECT_EQ(risk(a, "甲").tm, 3);
    EXPECT_DOUBLE_EQ(risk(a, "乙").ov, 100000);
    EXPECT_DOUBLE_EQ(risk(a, "乙").o21, 5);
    EXPECT_DOUBLE_EQ(risk(a, "丙").bal, 0);
    EXPECT_DOUBLE_EQ(a.prepay, 800);
    EXPECT_DOUBLE_EQ(a.total, 300000 + 30 + 60);
    EXPECT_DOUBLE_EQ(a.overdue, 150000);
}

TEST(ArAggregate, LevelsAndLimits) {
    struct Case {
        Row row;
        const char* lvl;
        bool ol;
    };
    const Case cases[] = {
        {{C{"a"}, C{10.0}, C{0.0}, C{1000000.0}}, "正常", false},  // exactly the threshold: not by itself
        {{C{"a"}, C{10.0}, C{0.0}, C{1000001.0}}, "高危", false},
        {{C{"a"}, C{500.0}, C{0.0}, C{0.0}, C{0.0}}, "正常", false},  // a limit of 0 is no limit
        {{C{"a"}, C{500.0}, C{0.0}, C{0.0}, C{400.0}}, "高危", true},
        {{C{"a"}, C{400.0}, C{0.0}, C{0.0}, C{400.0}}, "正常", false},
        {{C{"a"}, C{1.0}, C{0.0}, C{0.0}, C{0.0}, C{5.0}}, "关注", false},
        {{C{"a"}, C{1.0}, C{0.0}, C{0.0}, C{0.0}, C{4.9}}, "正常", false},
        {{C{"a"}, C{1.0}, C{0.0}, C{0.0}, C{0.0}, C{"20"}}, "高危", false},
        {{C{"a"}, C{1.0}, C{"1,000"}}, "关注", false},
        {{C{"a"}, C{1.0}, C{0.0}, C{0.0}, C{0.0}, C{1e300}}, "高危", false},  // no overflow on a stray number
    };
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        ar::Aggregate a = ar::aggregate(sheet({cases[i].row}), kMap);
        ASSERT_EQ(a.risks.size(), 1u) << "case " << i;
        EXPECT_EQ(a.risks[0].lvl, cases[i].lvl) << "case " << i;
        EXPECT_EQ(a.risks[0].ol, cases[i].ol) << "case " << i;
    }
}

// The mapping has no customer column. Both 本月合计 and 总 计, with its inner space, are still taken as
// total rows, so the total stays 5.
TEST(ArAggregate, FlaggedTotalRowsAndUnmappedCustomerColumn) {
    Rows rows{{C{"名称"}, C{"余额"}}, {C{"甲"}, C{5.0}}, {C{"本月合计"}, C{5.0}}, {C{"总 计"}, C{5.0}}};
    ar::Aggregate a = ar::aggregate(rows, mapping(0, {{"balance", 1}}));
    ASSERT_EQ(a.risks.size(), 1u);
    EXPECT_DOUBLE_EQ(a.total, 5);
}

// 2000000 shows as 200.0万. High risk counts 小店 and the over-limit customer: 2000000 + 80000 gives
// 208.0万. The overdue share is 1500000 of 2080100, which is 72%. Credit 50000 against a balance of
// 80000 prints as 8.0>5.0.
TEST(ArSection, RiskOrderConclusionsAndEscaping) {
    Rows rows = sheet({
        {C{"<b>小店</b>"}, C{2000000.0}, C{1500000.0}, C{1200000.0}, C{0.0}, C{2.0}},
        {C{"超额客户"}, C{80000.0}, C{0.0}, C{0.0}, C{50000.0}},
        {C{"好客户"}, C{100.0}},
    });
    Section s = ar::section(rows, kMap, "某公司");
    EXPECT_EQ(s.label, "应收坏账");
    EXPECT_NE(s.html.find("&lt;b&gt;小店&lt;/b&gt; 欠 200.0万，其中超期 150.0万，近一年超期 2 次，建议停货+催收。"),
              std::string::npos);
    EXPECT_EQ(s.html.find("<b>小店"), std::string::npos);
    EXPECT_NE(s.html.find("1 家客户欠款已超过授信额度仍在发货：超额客户(欠8.0>授信5.0)，建议系统硬卡点。"),
              std::string::npos);
    EXPECT_NE(s.html.find("超期 150.0万占应收 72%，回款拖累现金，加快催收。"), std::string::npos);
    EXPECT_NE(s.html.find("5.0⚠"), std::string::npos);
    EXPECT_NE(s.html.find("高危 2家 · 208.0万"), std::string::npos);
    EXPECT_NE(s.html.find("<b style=\"color:#2f8f4e\">正常</b>"), std::string::npos);
    EXPECT_NE(s.html.find("某公司 · 3 家客户 · 超期 150.0万"), std::string::npos);
}

// A single healthy customer raises no alert box, but the conclusions heading is still written.
TEST(ArSection, CleanListHasNoConclusions) {
    Section s = ar::section(sheet({{C{"甲"}, C{100.0}}}), kMap, "某公司");
    EXPECT_EQ(s.html.find("alert"), std::string::npos);
    EXPECT_NE(s.html.find("应收体检结论 · 老板必看"), std::string::npos);
}

}  // namespace
}  // namespace hj::dash
