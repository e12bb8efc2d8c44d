/*
 * Tests the core value layer: cell_text for every cell kind, emptiness and reads past a row's end,
 * and UTF-8 text helpers that count and cut by code point. It also covers the civil calendar
 * conversions, Dataset table bookkeeping and the formatters. Finally it covers the sparse Row that
 * reads as a dense vector and Text cells whose copies share one buffer. The trimming test compares
 * rtrim with a simple forward reference on many generated byte strings.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "core/dataset.hpp"
#include "core/text.hpp"
#include "core/value.hpp"

using namespace hj;

TEST(CellText, Table) {
    struct Row {
        Cell in;
        const char* want;
    };
    // A float always shows a fraction or exponent (2023.0, 0.0) in shortest round-trip digits. It
    // switches to an exponent at 1e16 and below 1e-4, with at least two exponent digits. Booleans
    // print True, and a date-time shows microseconds only when they are nonzero.
    const Row rows[] = {
        {Cell{}, ""},
        {Cell{std::string("  客户 ")}, "  客户 "},
        {Cell{std::int64_t{2023}}, "2023"},
        {Cell{std::int64_t{-5}}, "-5"},
        {Cell{2023.0}, "2023.0"},
        {Cell{9837.17}, "9837.17"},
        {Cell{-0.5}, "-0.5"},
        {Cell{0.1 + 0.2}, "0.30000000000000004"},
        {Cell{1e16}, "1e+16"},
        {Cell{9999999999999998.0}, "9999999999999998.0"},
        {Cell{1e-5}, "1e-05"},
        {Cell{1.5e-5}, "1.5e-05"},
        {Cell{0.0001}, "0.0001"},
        {Cell{1.25e22}, "1.25e+22"},
        {Cell{1e100}, "1e+100"},
        {Cell{0.0}, "0.0"},
        {Cell{true}, "True"},
        {Cell{DateTime{{2023, 1, 5}, {0, 0, 0, 0}}}, "2023-01-05 00:00:00"},
        {Cell{DateTime{{2023, 1, 5}, {8, 30, 1, 250}}}, "2023-01-05 08:30:01.000250"},
        {Cell{Date{2024, 3, 11}}, "2024-03-11"},
        {Cell{TimeOfDay{8, 30, 0, 0}}, "08:30:00"},
    };
    for (std::size_t i = 0; i < std::size(rows); ++i)
        EXPECT_EQ(cell_text(rows[i].in), rows[i].want) << "row " << i;
}

TEST(CellText, EmptinessAndPositionsBeyondTheRow) {
    // An empty-string cell is empty but not null; position 7 lies past the two cells and reads as
    // null.
    Row r{Cell{std::string()}, Cell{std::int64_t{0}}};
    EXPECT_TRUE(is_empty(cell_at(r, 0)));
    EXPECT_FALSE(is_empty(cell_at(r, 1)));
    EXPECT_TRUE(is_null(cell_at(r, 7)));
    EXPECT_STREQ(cell_kind(Cell{1.0}), "float");
}

TEST(Text, CountsAndCutsByCodePoint) {
    // Each Chinese character counts as one code point though it takes three bytes, so substr with
    // start 2 and count 3 takes 名称a.
    EXPECT_EQ(text::length("客户名称abc"), 7u);
    EXPECT_EQ(text::head("客户名称abc", 3), "客户名");
    EXPECT_EQ(text::substr("客户名称abc", 2, 3), "名称a");
    EXPECT_EQ(text::length("\xff\xfe"), 2u);  // malformed bytes still advance
}

TEST(Text, UnicodeSpaceAndDigits) {
    EXPECT_EQ(text::trim("\u3000\u00a0 客户 \t\u3000"), "客户");
    EXPECT_EQ(text::remove_space("客\u3000户 名\u00a0称"), "客户名称");
    // Full-width and Arabic-Indic digits fold to ASCII and letters are kept.
    EXPECT_EQ(text::ascii_digits("１２３ab٣"), "123ab3");
    EXPECT_EQ(text::digit_value(U'９'), 9);
    EXPECT_EQ(text::digit_value(U'a'), -1);
    EXPECT_TRUE(text::is_space(0x3000));
    EXPECT_FALSE(text::is_space(0x200B));  // zero-width space is not white space
}

// Trimming from the end must agree with a forward decoding on any bytes, malformed ones
// next to white space included.
TEST(Text, TrimFromTheEndAgreesWithForwardDecoding) {
    // The reference decodes forward with next_cp and keeps the end of the last non-space code
    // point, so rtrim's backward scan has to stop at that same byte.
    auto forward_rtrim = [](std::string_view s) {
        std::size_t end = 0;
        for (std::size_t i = 0; i < s.size();) {
            char32_t cp = text::next_cp(s, i);
            if (!text::is_space(cp)) end = i;
        }
        return std::string(s.substr(0, end));
    };
    // The pieces mix ASCII, U+3000 and U+00A0 spaces, letters, and lone or cut-short multi-byte
    // sequences.
    const std::string_view pieces[] = {" ", "\u3000", "\u00a0", "a", "客", "\x80", "\xe3", "\xe3\x80", "\xc2", "\xf0\x9f\x98"};
    // A fixed-seed linear congruential generator picks 1 to 7 pieces per string (n % 7 + 1), so
    // every run checks the same 20000 strings.
    std::uint32_t x = 7;
    for (int n = 0; n < 20000; ++n) {
        std::string s;
        for (int k = (n % 7); k >= 0; --k) s += pieces[((x = x * 1103515245u + 12345u) >> 16 & 0xffff) % std::size(pieces)];
        ASSERT_EQ(text::rtrim(s), forward_rtrim(s)) << testing::PrintToString(s);
    }
    EXPECT_EQ(text::trim_view("\u3000 客户\u00a0"), "客户");
}

TEST(Calendar, RoundTrip) {
    // Day 0 is 1970-01-01; 2000 is a leap year and 2023 is not.
    EXPECT_EQ(days_from_civil({1970, 1, 1}), 0);
    EXPECT_EQ(civil_from_days(days_from_civil({2024, 2, 29})), (Date{2024, 2, 29}));
    EXPECT_FALSE(is_valid_date(2023, 2, 29));
    EXPECT_TRUE(is_valid_date(2000, 2, 29));
    EXPECT_FALSE(is_valid_date(2023, 13, 1));
}

TEST(DatasetValue, TablesKeepFirstMetOrderAndMissingTypesAreEmpty) {
    Dataset ds;
    // Asking again for a name reuses its table, so the order is that of first mention and only two
    // tables remain.
    ds.table_for("银行对账单");
    ds.table_for("发票明细").push_back(Record{});
    ds.table_for("银行对账单");
    ASSERT_EQ(ds.tables.size(), 2u);
    EXPECT_EQ(ds.tables[0].first, "银行对账单");
    EXPECT_EQ(ds.n("发票明细"), 1u);
    EXPECT_EQ(ds.n("工资表"), 0u);
    // has is true for an empty list and false here, where 银行对账单 holds no rows.
    EXPECT_TRUE(ds.has({}));
    EXPECT_FALSE(ds.has({"发票明细", "银行对账单"}));
}

#include "core/format.hpp"

TEST(Format, AmountsCountsPercentages) {
    // fmt rounds on the exact binary value and escapes text that is not a number; esc of a null
    // Json is empty.
    EXPECT_EQ(fmt(1234567.891), "1,234,567.89");
    EXPECT_EQ(fmt(-5.0), "-5.00");
    EXPECT_EQ(fmt(-1234.5), "-1,234.50");
    EXPECT_EQ(fmt(2.675), "2.67");  // the binary value lies below the tie
    EXPECT_EQ(fmt0(1234.5), "1,234");
    EXPECT_EQ(fmt0(1235.5), "1,236");
    EXPECT_EQ(fmt0(999.0), "999");
    EXPECT_EQ(pct(0.1234), "12.34%");
    EXPECT_EQ(pct(-0.0123), "-1.23%");
    EXPECT_EQ(fmt(" 12.5 "), "12.50");
    EXPECT_EQ(fmt("a<b"), "a&lt;b");
    EXPECT_EQ(fmt(std::optional<double>{}), "");
    EXPECT_EQ(esc("&<>\"'"), "&amp;&lt;&gt;&quot;&#x27;");
    EXPECT_EQ(esc(Json()), "");
}

// Rows read like a dense vector whatever the file implied: positions between held cells
// are nulls, a far cell costs one held cell, and cutting or widening keeps the same view.
TEST(SparseRow, ReadsAsDenseVector) {
    Row r;
    r.push_back(Cell{Text("甲")});
    r.push_back(Cell{});
    r.push_back(Cell{std::int64_t{3}});  // a short gap stays in the dense run
    r.set(16383, Cell{Text("末")});      // the last column: one held cell
    r.set(9000, Cell{1.5});              // placed out of order, inside the sparse part
    // size is one past the highest position, while stored counts held cells: the three pushed
    // cells, the null among them, plus the two set ones.
    EXPECT_EQ(r.size(), 16384u);
    EXPECT_EQ(r.stored(), 5u);
    EXPECT_EQ(r.width(), 16384u);
    std::size_t i = 0, non_null = 0;
    for (const Cell& c : r) {
        EXPECT_EQ(&c, &r[i]) << i;  // iteration and indexing agree place by place
        if (!is_null(c)) ++non_null;
        ++i;
    }
    EXPECT_EQ(i, 16384u);
    EXPECT_EQ(non_null, 4u);
    EXPECT_EQ(text_of(r.back()), "末");
    EXPECT_TRUE(is_null(r[5000]));
    EXPECT_EQ(cell_text(r[9000]), "1.5");

    // Cutting to 9001 drops 末; clearing 9000 leaves the held cells at 0 to 2, so width, the end of
    // the last held cell, falls to 3.
    Row cut = r;
    cut.resize(9001);
    EXPECT_EQ(cut.width(), 9001u);
    cut.set(9000, Cell{});  // a null put in place of a held cell is not held
    EXPECT_EQ(cut.width(), 3u);
    EXPECT_NE(cut, r);
    // Setting the same cells again makes the copy equal to r, so equality compares the cells read,
    // not how they were placed.
    cut.resize(16384);
    cut.set(9000, Cell{1.5});
    cut.set(16383, Cell{Text("末")});
    EXPECT_EQ(cut, r);

    // With the same first three cells and the full size, this row still differs from r because it
    // lacks 1.5 and 末.
    Row same{Cell{Text("甲")}, Cell{}, Cell{std::int64_t{3}}};
    same.resize(16384);
    EXPECT_NE(same, r);
    EXPECT_EQ(Row{}.width(), 0u);

    // fill_nulls puts empty Text at the null positions among the first 5, so positions 1 and 4
    // become text and five cells are held.
    Row filled = same;
    filled.fill_nulls(5, Cell{Text()});
    EXPECT_EQ(filled.stored(), 5u);
    EXPECT_TRUE(is_text(filled[1]) && is_text(filled[4]));
}

TEST(SharedText, CopiesShareOneBuffer) {
    Text big(std::string(1000, 'x'));
    // Copying a Text cell shares its 1000-byte buffer, and a Text cell equals a std::string cell
    // with the same content.
    Cell a{big}, b = a;
    EXPECT_TRUE(std::get<Text>(a).shares_with(std::get<Text>(b)));
    EXPECT_EQ(text_of(b).size(), 1000u);
    EXPECT_EQ(cell_text(Cell{Text("短")}), "短");
    EXPECT_TRUE(is_empty(Cell{Text()}));
    EXPECT_EQ(Cell{Text("a")}, Cell{std::string("a")});
}
