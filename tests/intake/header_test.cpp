/*
 * Tests header detection for intake. The covered steps are cleaning header text, scoring candidate
 * rows (alias hits, header-likeness and data below), spotting qualifier rows that turn two lines
 * into one header, and building the effective header with its labels and first data row. Table
 * cases go through expect_table, which stops at the first mismatching case. check_header turns
 * each HeaderCase into a one-line verdict.
 */
#include <gtest/gtest.h>

#include <vector>

#include "cells.hpp"
#include "intake/header.hpp"

using namespace hj;
using namespace hj::intake;
using namespace hj::testing;

namespace {

// One input grid with the labels and data_start that effective_header must return; `what` prefixes
// any failure text.
struct HeaderCase {
    const char* what;
    Rows rows;
    std::vector<std::string> labels;
    int data_start;
};

// Empty text means a match. data_start is compared only after the labels agree, so each failure
// shows one difference.
std::string check_header(const HeaderCase& c) {
    EffectiveHeader eh = effective_header(c.rows);
    std::string why = differs(eh.labels, c.labels);
    if (why.empty()) why = differs(eh.data_start, c.data_start);
    return why.empty() ? why : std::string(c.what) + ": " + why;
}

// A row of n figures 100.5, 101.5, … that stands for the numeric data below a header.
Row figures(int n) {
    Row r;
    for (int i = 0; i < n; ++i) r.push_back(F(100.5 + i));
    return r;
}

}  // namespace

// A bracketed note is dropped only when its first non-blank character is a letter. An unclosed
// note runs to the end ("单价(RMB" gives "单价"). Blanks left at the end are trimmed ("客户 【Name】"
// gives "客户"). A digit note such as "[1]" stays.
TEST(CleanHeader, DropsEnglishNotesOnly) {
    struct Case {
        Cell in;
        std::string want;
    };
    const std::vector<Case> cases = {
        {T("金额(USD)"), "金额"},
        {T("数量（pcs）"), "数量"},
        {T("客户 【Name】"), "客户"},
        {T("单价(RMB"), "单价"},
        {T("金额(元)"), "金额(元)"},        // a Chinese note stays
        {T("金额( usd)合计"), "金额合计"},  // blanks before the letter
        {T("A(b]c(d"), "Ac"},               // a note ends at the first closing bracket of any kind
        {T("[1] 日期"), "[1] 日期"},
        {N, ""},
        {I(21), "21"},
    };
    expect_table(cases.size(), [&](std::size_t i) { return differs(detail::clean_header(cases[i].in), cases[i].want); });
}

TEST(HeaderScores, HitsLikenessAndDataBelow) {
    // Whole numbers hit header words that contain their digits (21天, 超期金额21天以上).
    EXPECT_EQ(detail::alias_hits({I(1), I(2), I(21)}), 3);
    // Only "日期(Date)" hits; unrelated text, null and empty text add nothing.
    EXPECT_EQ(detail::alias_hits({T("日期(Date)"), T("无关"), N, T("")}), 1);
    EXPECT_EQ(detail::alias_hits({T("超期金额(21天以上)")}), 1);
    // A header word found after 3000 filler characters still scores its hit, and the all-filler
    // cell scores none.
    EXPECT_EQ(detail::alias_hits({T(std::string(3000, 'x') + "其中含交易日期字样"), T(std::string(3000, 'y'))}), 1);

    // A lone title followed by two nulls is scored against being a header.
    EXPECT_EQ(detail::headerish({T("某公司"), N, N}), -5);
    EXPECT_EQ(detail::headerish({T("日期"), T("摘要"), T("金额"), T("   ")}), 3);  // blanks fill but are not short
    // The expected value is written as its parts: one for the short label, minus two for each of
    // the date and the whole number, minus two for the text longer than sixteen characters, which
    // gives -5.
    EXPECT_EQ(detail::headerish({T("日期"), DT(2023, 1, 5), I(3), T("这是一段超过十六个字的很长很长的说明文字")}), 1 - 2 * 2 - 2);

    Rows rows = {{T("h")}, {F(1), T("x"), DT(2023, 1, 1)}, {}, {I(1), I(2)}, {I(9)}};
    EXPECT_EQ(detail::data_below(rows, 0), 4);
    // Only the row holding 9 lies below index 3.
    EXPECT_EQ(detail::data_below(rows, 3), 1);
    // Nothing lies below the last row, so it scores 0.
    EXPECT_EQ(detail::data_below(rows, 4), 0);
}

// Across these cases a qualifier row has two to four non-blank cells, and a figure may be among
// them.
TEST(HeaderLines, QualifierRowsFillAndSecondLineLabels) {
    EXPECT_TRUE(detail::is_qual_row({N, N, N, T("借方"), T("贷方"), N}));
    EXPECT_TRUE(detail::is_qual_row({T("收入"), T("支出"), F(9837.17)}));
    EXPECT_TRUE(detail::is_qual_row({T("数量"), T("金额"), T("x"), T("y")}));
    EXPECT_FALSE(detail::is_qual_row({T("数量"), T("金额"), T("x"), T("y"), T("z")}));
    EXPECT_FALSE(detail::is_qual_row({T("借方"), T("  "), T("")}));  // blanks do not count as cells
    EXPECT_FALSE(detail::is_qual_row({T("借方")}));

    // Each null or empty cell takes the trimmed label to its left; the leading gap stays empty
    // because nothing precedes it.
    EXPECT_EQ(detail::ffill({N, T(" 本期发生 "), N, T(""), T("余额")}),
              (std::vector<std::string>{"", "本期发生", "本期发生", "本期发生", "余额"}));

    struct Case {
        Cell in;
        std::string want;
    };
    // Text is trimmed; non-text cells and texts that read as figures (grouping commas, exponent,
    // bare leading point) give no label, while "1e" and "12%" stay labels.
    const std::vector<Case> cases = {
        {N, ""},       {T(""), ""},           {T("  "), ""},      {F(9837.17), ""}, {I(5), ""},
        {B(true), ""}, {T(" 9,837.17 "), ""}, {T("1e3"), ""},     {T("-.5"), ""},   {T(" 借方 "), "借方"},
        {T("1e"), "1e"}, {T("12%"), "12%"},   {T("合计"), "合计"},
    };
    expect_table(cases.size(), [&](std::size_t i) { return differs(detail::sub_label(cases[i].in), cases[i].want); });
}

TEST(EffectiveHeader, FindsOneAndTwoLineHeaders) {
    // In two-line headers each lower label is appended to the filled-in label above. In the
    // inventory case the three-cell title fills across three columns, so the fourth column keeps
    // only "金额". English notes are dropped only on one-line headers. A tie keeps the upper row. No
    // positive score gives no labels and data_start 0.
    const std::vector<HeaderCase> cases = {
        {"bank journal under title rows",
         {{T("某某有限公司")},
          {T("查询条件：2023年1月1日至2023年12月31日")},
          {},
          {T("交易日期"), T("摘要"), T("收入"), T("支出"), T("余额")},
          {DT(2023, 1, 5), T("货款"), F(100.0), N, F(200.0)},
          {DT(2023, 1, 6), T("货款"), N, F(50.0), F(150.0)},
          {DT(2023, 1, 7), T("货款"), F(10.0), N, F(160.0)}},
         {"交易日期", "摘要", "收入", "支出", "余额"},
         4},
        {"category line over a qualifier line",
         {{T("日期"), T("凭证号"), T("摘要"), T("本期发生"), N, T("余额")},
          {N, N, N, T("借方"), T("贷方"), N},
          {DT(2023, 1, 5), T("记-1"), T("x"), F(1.0), N, F(1.0)},
          {DT(2023, 1, 6), T("记-2"), T("y"), N, F(1.0), F(0.0)}},
         {"日期", "凭证号", "摘要", "本期发生借方", "本期发生贷方", "余额"},
         2},
        {"opening balance on the qualifier line is not a label",
         {{T("日期"), T("摘要"), T("金额"), N, T("余额")},
          {N, N, T("收入"), T("支出"), F(9837.17)},
          {DT(2023, 1, 5), T("x"), F(1.0), N, F(9838.17)}},
         {"日期", "摘要", "金额收入", "金额支出", "余额"},
         2},
        {"title row becomes the top line of a qualifier header",
         {{T("某公司存货表"), N, N},
          {T("数量"), T("金额"), T("数量"), T("金额")},
          figures(4),
          figures(4),
          figures(4)},
         {"某公司存货表数量", "某公司存货表金额", "某公司存货表数量", "金额"},
         2},
        {"English note dropped on a one-line header",
         {{T("品名"), T("数量（pcs）"), T("金额(USD)")}, {T("a"), F(1), F(2)}},
         {"品名", "数量", "金额"},
         1},
        {"English note kept on the top line of a two-line header",
         {{T("品名"), T("数量（pcs）"), N}, {N, T("借"), T("贷")}, {T("a"), F(1), F(2)}},
         {"品名", "数量（pcs）借", "数量（pcs）贷"},
         2},
        {"equal scores: the upper row wins",
         {{T("日期"), T("摘要"), T("余额")}, {T("日期"), T("摘要"), T("余额")}},
         {"日期", "摘要", "余额"},
         1},
        {"nothing scores above 0", {{T("说明")}, {T("某公司")}}, {}, 0},
        {"no rows", {}, {}, 0},
    };
    expect_table(cases.size(), [&](std::size_t i) { return check_header(cases[i]); });
}

TEST(DetectHeader, ScoresAndScanLimit) {
    Rows bank = {{T("某某有限公司")},
                 {T("查询条件：2023年1月1日至2023年12月31日")},
                 {},
                 {T("交易日期"), T("摘要"), T("收入"), T("支出"), T("余额")},
                 {DT(2023, 1, 5), T("货款"), F(100.0), N, F(200.0)},
                 {DT(2023, 1, 6), T("货款"), N, F(50.0), F(150.0)},
                 {DT(2023, 1, 7), T("货款"), F(10.0), N, F(160.0)}};
    // The header is found at index 3, below the title, query and empty rows.
    EXPECT_EQ(detect_header(bank), 3);
    EXPECT_EQ(detail::alias_hits(bank[3]), 5);  // 3 x 5 + 5 + 6 = 26
    EXPECT_EQ(detail::headerish(bank[3]), 5);
    EXPECT_EQ(detail::data_below(bank, 2), 6);  // the empty row above scores -5 + 6
    // A header at index 18 is never found.
    Rows deep(18, Row{T("x")});
    deep.push_back({T("日期"), T("摘要"), T("金额")});
    deep.push_back({DT(2023, 1, 5), T("x"), F(1.0)});
    EXPECT_EQ(detect_header(deep), -1);
    EXPECT_EQ(detect_header(deep, 19), 18);
    // effective_header uses the default limit, so it reports the same empty result as a grid with
    // no header.
    EffectiveHeader none = effective_header(deep);
    EXPECT_TRUE(none.labels.empty());
    EXPECT_EQ(none.data_start, 0);
}
