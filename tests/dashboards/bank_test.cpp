#include <gtest/gtest.h>

#include <algorithm>

#include "dashboards/ops/bank.hpp"
#include "ops_sheet.hpp"

namespace hj::dash {
namespace {

using testing::mapping;
using C = Cell;

TEST(BankFlow, ThreeExportShapes) {
    struct Case {
        double credit, debit, amount;
        const char* direction;
        double in, out;
    };
    const Case cases[] = {
        {0, 300, 900, "贷", 0, 300},   // debit/credit columns win over amount and flag
        {200, 0, -50, "借", 200, 0},
        {0, 0, -500, "", 0, 500},      // signed amount
        {0, 0, 500, "借", 0, 500},      // amount with a direction flag
        {0, 0, 500, "借贷", 500, 0},    // both kinds of keyword: in
        {0, 0, 500, "往账", 0, 500},
        {0, 0, 500, "", 500, 0},
        {0, 0, 0, "借", 0, 0},
    };
    for (const Case& c : cases) {
        bank::Flow f = bank::flow_of(c.credit, c.debit, c.amount, c.direction);
        EXPECT_DOUBLE_EQ(f.in, c.in) << c.amount << c.direction;
        EXPECT_DOUBLE_EQ(f.out, c.out) << c.amount << c.direction;
    }
}

TEST(BankFlow, DayReading) {
    const std::int64_t d = days_from_civil({2024, 3, 5});
    const std::pair<Cell, std::optional<std::int64_t>> cases[] = {
        {C{Date{2024, 3, 5}}, d},
        {C{DateTime{{2024, 3, 5}, {10, 0, 0, 0}}}, d},
        {C{45356.0}, d},
        {C{std::int64_t{45356}}, d},
        {C{"2024-03-05 10:22:01"}, d},
        {C{"2024/3/5"}, d},
        {C{"2024年3月5日"}, d},
        {C{"2024.03.05"}, d},
        {C{"20240305"}, d},
        {C{"２０２４-03-05"}, d},
        {C{"2024-02-30"}, std::nullopt},
        {C{"3/5/2024"}, std::nullopt},
        {C{"2024-03"}, std::nullopt},
        {C{""}, std::nullopt},
        {C{}, std::nullopt},
    };
    for (const auto& [cell, want] : cases) EXPECT_EQ(bank::day_of(cell), want) << cell_text(cell);
}

// 日期, 收入, 支出, 余额, 对方户名, 摘要
const intake::FieldMapping kMap = mapping(0, {{"bank_date", 0}, {"credit", 1}, {"debit", 2}, {"balance", 3},
                                              {"counterparty", 4}, {"summary", 5}});
const Row kHead{C{"交易日期"}, C{"收入"}, C{"支出"}, C{"余额"}, C{"对方户名"}, C{"摘要"}};

Rows oldest_first() {
    return {kHead,
            {C{"2024-01-05"}, C{1000.0}, C{}, C{11000.0}, C{"甲公司"}, C{"货款"}},
            {C{"2024-01-05"}, C{}, C{300.0}, C{10700.0}, C{"房东"}, C{"一月房租及物业管理费用和水费"}},
            {C{"2024-01-20"}, C{}, C{200.0}, C{10500.0}, C{"电力公司"}, C{}},
            {C{"2024-02-03"}, C{500.0}, C{}, C{11000.0}, C{"乙公司"}, C{}},
            {C{"2024-02-03"}, C{}, C{100.0}, C{10900.0}, C{}, C{}},
            {C{"2024-02-03"}, C{50.0}, C{}, C{10950.0}, C{"甲公司"}, C{}}};
}

TEST(BankStatement, NewestFirstGivesTheSameBalances) {
    Rows old = oldest_first();
    Rows newest{old.front()};
    newest.insert(newest.end(), old.rbegin(), old.rend() - 1);
    for (const Rows* rows : {&old, &newest}) {
        bank::Statement st = bank::statement_of(*rows, kMap);
        EXPECT_DOUBLE_EQ(st.opening, 10000);
        EXPECT_DOUBLE_EQ(st.closing, 10950);
        EXPECT_DOUBLE_EQ(st.in, 1550);
        EXPECT_DOUBLE_EQ(st.out, 600);
        ASSERT_EQ(st.months.size(), 2u);
        EXPECT_EQ(st.months[0].month, "2024-01");
    }
}

TEST(BankStatement, DateOrder) {
    using D = std::optional<std::int64_t>;
    struct Case {
        std::vector<D> days;
        std::vector<std::size_t> order;
    };
    const Case cases[] = {
        {{3, 3, 1, 1}, {3, 2, 1, 0}},                   // newest first: turned round, then sorted
        {{1, 1, 3, 2}, {0, 1, 3, 2}},                   // oldest first: a plain stable sort
        {{2, std::nullopt, 1, 3, 3}, {2, 0, 1, 3, 4}},  // unknown day takes the latest known day
        {{5, std::nullopt, std::nullopt, 1}, {0, 1, 2, 3}},  // half the days known: file order
        {{7}, {0}},                                     // one record never counts as enough
    };
    for (const Case& c : cases) EXPECT_EQ(bank::date_order(c.days), c.order);
}

TEST(BankSection, FiguresConclusionsAndTables) {
    Section s = bank::section(oldest_first(), kMap, "某公司");
    EXPECT_EQ(s.label, "资金链");
    EXPECT_NE(s.html.find("6 笔 · 期初余额 1.0万 → 期末 1.1万"), std::string::npos);
    EXPECT_NE(s.html.find("本期净流入 0.1万，现金在积累。"), std::string::npos);
    EXPECT_NE(s.html.find("最大收款来源「甲公司」占流入 68%，客户过于集中。"), std::string::npos);
    EXPECT_NE(s.html.find("最大一笔付款 0.0万 给「房东」·一月房租及物业管理费用和，确认是否必要。"), std::string::npos);
    EXPECT_NE(s.html.find("（未填对方）"), std::string::npos);
    EXPECT_NE(s.html.find("<div class=\"two\">"), std::string::npos);
    EXPECT_EQ(s.html.find("余额偏薄"), std::string::npos);
}

TEST(BankSection, SignedAmountWithoutBalanceAndThinCushion) {
    Rows rows{{C{"日期"}, C{"金额"}, C{"付款人"}, C{"收款人"}, C{"用途"}},
              {C{"2024-01-02"}, C{"-5,000.00"}, C{}, C{"<script>x</script>"}, C{}},
              {C{"2024-01-03"}, C{"2,000.00"}, C{"客户A"}, C{}, C{}}};
    Section s = bank::section(rows, mapping(0, {{"bank_date", 0}, {"amount", 1}, {"payer", 2}, {"payee", 3}, {"summary", 4}}),
                              "某公司");
    EXPECT_NE(s.html.find("2 笔 · 本表没有余额列，只统计收付"), std::string::npos);
    EXPECT_NE(s.html.find("本期净流出 0.3万，花的比收的多，盯紧后续回款与刚性支出。"), std::string::npos);
    EXPECT_NE(s.html.find("&lt;script&gt;"), std::string::npos);
    EXPECT_EQ(s.html.find("<script>"), std::string::npos);
    EXPECT_NE(s.html.find(">笔<"), std::string::npos);

    Rows thin{{C{"日期"}, C{"支出"}, C{"余额"}}, {C{"2024-01-02"}, C{9000.0}, C{1000.0}}};
    Section t = bank::section(thin, mapping(0, {{"bank_date", 0}, {"debit", 1}, {"balance", 2}}), "某公司");
    EXPECT_NE(t.html.find("期末余额 0.1万，不足一个月的平均支出，现金垫子偏薄。"), std::string::npos);
}

}  // namespace
}  // namespace hj::dash
