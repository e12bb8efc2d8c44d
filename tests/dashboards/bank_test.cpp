/*
 * Checks the bank-statement reader and page section. flow_of splits one record into in, out or
 * neutral from debit/credit columns, a signed amount or a direction word. day_of reads many date
 * forms. date_order decides file order against sorted order. statement_of sums a sheet into
 * balances, months and parties, with BalanceCheck saying whether the running balance confirms or
 * swaps the columns. The last tests feed real-looking exports through intake::recognise first, so
 * mapping and summing are tested together.
 */
#include <gtest/gtest.h>

#include <algorithm>

#include "dashboards/ops/bank.hpp"
#include "intake/recognise.hpp"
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
        {0, 0, 2000, "/", 0, 0},        // own transfer on a payment platform: neither side
        {0, 0, -80, "中性交易", 0, 0},
    };
    for (const Case& c : cases) {
        bank::Flow f = bank::flow_of(c.credit, c.debit, c.amount, c.direction);
        EXPECT_DOUBLE_EQ(f.in, c.in) << c.amount << c.direction;
        EXPECT_DOUBLE_EQ(f.out, c.out) << c.amount << c.direction;
        // Neutral holds the absolute amount exactly when a record counts as neither in nor out, as
        // in the "/" and 中性交易 cases.
        EXPECT_DOUBLE_EQ(f.neutral, c.in == 0 && c.out == 0 ? std::abs(c.amount) : 0) << c.amount << c.direction;
    }
}

// Every readable form must give the same day number as 2024-03-05. That includes the spreadsheet
// serial 45356, yyyymmdd both as text and as a number, and full-width digits. An impossible 30
// February, month-first order, a bare year-month and empty cells give nullopt.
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
        {C{20240305.0}, d},  // yyyymmdd stored as a number: no serial comes near it
        {C{std::int64_t{20240305}}, d},
        {C{20240230.0}, std::nullopt},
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
// Headers for kMap: date, income, expense, balance, counterparty, summary, at columns 0 to 5.
const Row kHead{C{"交易日期"}, C{"收入"}, C{"支出"}, C{"余额"}, C{"对方户名"}, C{"摘要"}};

// Opening is 11000 − 1000 = 10000. In is 1000 + 500 + 50 = 1550, out is 300 + 200 + 100 = 600, and
// the closing balance is 10950. One row has no counterparty and one has a long summary, for the
// section test.
Rows oldest_first() {
    return {kHead,
            {C{"2024-01-05"}, C{1000.0}, C{}, C{11000.0}, C{"甲公司"}, C{"货款"}},
            {C{"2024-01-05"}, C{}, C{300.0}, C{10700.0}, C{"房东"}, C{"一月房租及物业管理费用和水费"}},
            {C{"2024-01-20"}, C{}, C{200.0}, C{10500.0}, C{"电力公司"}, C{}},
            {C{"2024-02-03"}, C{500.0}, C{}, C{11000.0}, C{"乙公司"}, C{}},
            {C{"2024-02-03"}, C{}, C{100.0}, C{10900.0}, C{}, C{}},
            {C{"2024-02-03"}, C{50.0}, C{}, C{10950.0}, C{"甲公司"}, C{}}};
}

// Builds the same records newest first: the header, then data rows reversed. rend() − 1 stops
// before the header. Both orders must give the same opening, closing and months.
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
    // Each case gives one day per record, and the expected result is the index order the records
    // are summed in.
    for (const Case& c : cases) EXPECT_EQ(bank::date_order(c.days), c.order);
}

// 10000 shows as 1.0万 and 10950 as 1.1万. 甲公司 pays 1050 of 1550, which rounds to 68%. The largest
// payment of 300 shows as 0.0万, with its summary cut short. The blank counterparty gets its own
// label, and no thin-balance warning appears.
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

// Signed text amounts with thousands separators net to −3000, which shows as a 0.3万 outflow. The
// payee cell holds markup and must appear escaped. Without a balance column, the header line says
// only receipts and payments are counted.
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

    // A closing balance of 1000 against average monthly spending of 9000 triggers the thin-cushion
    // warning.
    Rows thin{{C{"日期"}, C{"支出"}, C{"余额"}}, {C{"2024-01-02"}, C{9000.0}, C{1000.0}}};
    Section t = bank::section(thin, mapping(0, {{"bank_date", 0}, {"debit", 1}, {"balance", 2}}), "某公司");
    EXPECT_NE(t.html.find("期末余额 0.1万，不足一个月的平均支出，现金垫子偏薄。"), std::string::npos);
}

// Statement shapes as exported, read the way a user meets them: recognised by the intake,
// then summed. Each case names the columns that must be read and the figures that follow.
TEST(BankStatement, ExportShapesReadTheRightWayRound) {
    struct Case {
        const char* what;
        Rows rows;
        std::vector<std::pair<const char*, const char*>> columns;  // field, header
        std::size_t records;
        double in, out, opening, closing;
        bool has_balance;
        bank::BalanceCheck sides;
        double neutral;
        const char* top_party;  // the largest payer or payee shown
    };
    // Case one: opening is 3598.77 − 3500 = 98.77, out is 1000 + 200 + 47.69, the word in the
    // credit column is ignored and the disclaimer is not a record. Case two: the balance rises on
    // 借方, so the sides swap, and opening is 57000 − 5000. Case three: "/" rows are neutral, 2000 +
    // 500. Case four: newest first, opening is 0.00 + 100, and the name is split from the account
    // digits.
    const Case cases[] = {
        {"bank's own 借 (out) and 贷 (in) with a running balance; a hand-added row with a word in a money column; a "
         "disclaimer under the rows",
         {{C{"交易日期"}, C{"交易金额(借)"}, C{"交易金额(贷)"}, C{"账户余额"}, C{"对方账号"}, C{"对方账号名称"}},
          {C{"2020-01-03"}, C{""}, C{3500.0}, C{3598.77}, C{"310000100555"}, C{"某某物流有限公司"}},
          {C{"2020-01-16"}, C{1000.0}, C{""}, C{2598.77}, C{"10200000000000001"}, C{"张某某"}},
          {C{"2020-01-20"}, C{""}, C{400.0}, C{2998.77}, C{"310000100555"}, C{"某某物流有限公司"}},
          {C{"2020-01-28"}, C{200.0}, C{""}, C{2798.77}, C{"10200000000000001"}, C{"张某某"}},
          {C{"2020-02-17"}, C{47.69}, C{"个税"}, C{""}, C{""}, C{""}},
          {C{"以上数据仅供参考|具体内容请以柜台为准"}}},
         {{"debit", "交易金额(借)"}, {"credit", "交易金额(贷)"}, {"counterparty", "对方账号名称"}},
         5, 3900, 1247.69, 98.77, 2798.77, true, bank::BalanceCheck::agrees, 0, "某某物流有限公司"},
        {"借方 raises the balance: the balance wins over the headers",
         {{C{"日期"}, C{"借方金额"}, C{"贷方金额"}, C{"余额"}, C{"对方户名"}},
          {C{"2024-03-01"}, C{5000.0}, C{}, C{57000.0}, C{"甲公司"}},
          {C{"2024-03-02"}, C{}, C{2000.0}, C{55000.0}, C{"乙物流"}},
          {C{"2024-03-05"}, C{3000.0}, C{}, C{58000.0}, C{"甲公司"}},
          {C{"2024-03-09"}, C{}, C{1000.0}, C{57000.0}, C{"乙物流"}}},
         {{"debit", "借方金额"}, {"credit", "贷方金额"}},
         4, 8000, 3000, 52000, 57000, true, bank::BalanceCheck::swapped, 0, "甲公司"},
        {"payment platform: 收/支 is the direction, / rows are own transfers, no balance",
         {{C{"交易时间"}, C{"交易类型"}, C{"交易对方"}, C{"收/支"}, C{"金额(元)"}},
          {C{"2019-09-26 12:45:27"}, C{"商户消费"}, C{"某米线店"}, C{"支出"}, C{"¥28.16"}},
          {C{"2019-09-24 10:10:11"}, C{"转账"}, C{"某某"}, C{"收入"}, C{"¥100.00"}},
          {C{"2021-01-17 10:07:31"}, C{"转入零钱通-来自工商银行"}, C{"/"}, C{"/"}, C{"¥2000.00"}},
          {C{"2021-01-18 10:07:31"}, C{"零钱提现"}, C{"/"}, C{"/"}, C{"¥500.00"}}},
         {{"direction", "收/支"}, {"amount", "金额(元)"}, {"counterparty", "交易对方"}},
         4, 100, 28.16, 0, 0, false, bank::BalanceCheck::untested, 2500, "某某"},
        {"newest first, yyyymmdd numbers, signed texts, account digits run into the name",
         {{C{"摘要"}, C{"交易日期"}, C{"交易金额"}, C{"账户余额"}, C{"对方账号与户名"}},
          {C{"自定义"}, C{20190610.0}, C{""}, C{""}, C{"11001000000000000001某某科技股份有限公司"}},
          {C{"自定义"}, C{20190510.0}, C{"-19.00"}, C{"41.98"}, C{"11001000000000000001某某科技股份有限公司"}},
          {C{"自定义"}, C{20190410.0}, C{"+60.98"}, C{"60.98"}, C{"11001000000000000001某某科技股份有限公司"}},
          {C{"自定义"}, C{20181210.0}, C{"-100.00"}, C{"0.00"}, C{"11001000000000000001某某科技股份有限公司"}}},
         {{"bank_date", "交易日期"}, {"amount", "交易金额"}},
         4, 60.98, 119, 100, 41.98, true, bank::BalanceCheck::untested, 0, "某某科技股份有限公司"},
    };
    // Each export goes through recognition first. The test checks that the expected headers were
    // mapped, then that the sums match to half a cent.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const intake::RecognisedSheet r = intake::recognise(c.rows, "Sheet1", "交易明细");
        ASSERT_EQ(r.type.value_or(""), "银行对账单");
        for (const auto& [field, header] : c.columns) {
            const int col = intake::column_of(r.mapping(), field);
            ASSERT_GE(col, 0) << field;
            EXPECT_EQ(text_of(c.rows[0][static_cast<std::size_t>(col)]), header) << field;
        }
        const bank::Statement st = bank::statement_of(c.rows, r.mapping());
        EXPECT_EQ(st.records, c.records);
        EXPECT_NEAR(st.in, c.in, 0.005);
        EXPECT_NEAR(st.out, c.out, 0.005);
        EXPECT_EQ(st.has_balance, c.has_balance);
        if (c.has_balance) {
            EXPECT_NEAR(st.opening, c.opening, 0.005);
            EXPECT_NEAR(st.closing, c.closing, 0.005);
        }
        EXPECT_EQ(st.sides, c.sides);
        EXPECT_NEAR(st.neutral, c.neutral, 0.005);
        // Takes payees when there are no payers or when the top payee's amount is larger,
        // otherwise payers. The largest party on either side is checked by name.
        const std::vector<bank::Party>& top = st.payers.empty() || (!st.payees.empty() &&
                                                                     st.payees.front().amount > st.payers.front().amount)
                                                  ? st.payees
                                                  : st.payers;
        ASSERT_FALSE(top.empty());
        EXPECT_EQ(top.front().name, c.top_party);
        // Every record had a readable date, so no month may fall into the unknown bucket.
        for (const bank::MonthFlow& m : st.months) EXPECT_NE(m.month, "未知");
    }
}

// When the balance swaps the columns, the page says the direction was read from the balance. When
// the evidence points both ways, the headers stand as unconfirmed and the page says so. The one
// "/" record of 2000 is listed apart as neutral, showing as 1 record and 0.2万.
TEST(BankSection, SaysWhenTheBalanceOverrodeTheHeadersAndWhatWasSetApart) {
    Rows swapped{{C{"日期"}, C{"借方"}, C{"贷方"}, C{"余额"}},
                 {C{"2024-03-01"}, C{5000.0}, C{}, C{57000.0}},
                 {C{"2024-03-02"}, C{}, C{2000.0}, C{55000.0}},
                 {C{"2024-03-05"}, C{3000.0}, C{}, C{58000.0}},
                 {C{"2024-03-09"}, C{}, C{1000.0}, C{57000.0}}};
    const intake::FieldMapping m = mapping(0, {{"bank_date", 0}, {"debit", 1}, {"credit", 2}, {"balance", 3}});
    EXPECT_NE(bank::section(swapped, m, "某公司").html.find("收付方向按余额读"), std::string::npos);

    // Evidence both ways: the headers stand, and the page says the balance does not bear them out.
    Rows shuffled{swapped[0],
                  {C{"2024-03-01"}, C{}, C{5000.0}, C{57000.0}},
                  swapped[2],
                  {C{"2024-03-05"}, C{}, C{3000.0}, C{58000.0}},
                  swapped[4]};
    EXPECT_EQ(bank::statement_of(shuffled, m).sides, bank::BalanceCheck::unconfirmed);
    EXPECT_NE(bank::section(shuffled, m, "某公司").html.find("收付方向未经余额印证"), std::string::npos);

    Rows platform{{C{"收/支"}, C{"金额"}}, {C{"/"}, C{2000.0}}, {C{"支出"}, C{28.16}}};
    const std::string html = bank::section(platform, mapping(0, {{"direction", 0}, {"amount", 1}}), "某公司").html;
    EXPECT_NE(html.find("中性交易（不计收支）"), std::string::npos);
    EXPECT_NE(html.find("1 笔、0.2万"), std::string::npos);
}

}  // namespace
}  // namespace hj::dash
