// The dashboards' value helpers: lenient numbers and months from client cells, and the
// one-decimal / 万元 / whole-number forms.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "dashboards/ui.hpp"

namespace ui = hj::dash::ui;
using hj::Cell;

namespace {

// Blank text, including the ideographic space, reads as 0, and brackets of either width mean
// negative. Full-width digits, signs and point are read. 千, 万 and 亿 scale by 1e3, 1e4 and 1e8,
// with an optional 元. Currency signs and % are dropped unscaled, so 12% is 12.
TEST(UiFormat, NumReadsClientFigures) {
    struct Row {
        Cell in;
        double want;
    };
    const Row rows[] = {
        {Cell{}, 0},
        {Cell{std::string()}, 0},
        {Cell{std::string("  \u3000")}, 0},
        {Cell{std::int64_t{42}}, 42},
        {Cell{-3.25}, -3.25},
        {Cell{std::string("(1,234.5)")}, -1234.5},
        {Cell{std::string("（88）")}, -88},
        {Cell{std::string("１２．５万")}, 125000},
        {Cell{std::string("12%")}, 12},
        {Cell{std::string("abc")}, 0},
        {Cell{std::string("¥ 1,000元")}, 1000},
        {Cell{std::string("￥3，500")}, 3500},
        {Cell{std::string("$7.5千")}, 7500},
        {Cell{std::string("2亿")}, 2e8},
        {Cell{std::string("5万元")}, 50000},
        {Cell{std::string("－１２")}, -12},
        {Cell{std::string("＋3")}, 3},
        {Cell{std::string("1.5e3")}, 1500},
        {Cell{std::string("1\u00a0234")}, 1234},
        {Cell{std::string(".5")}, 0.5},
        {Cell{std::string("inf")}, 0},
        {Cell{std::string("nan")}, 0},
        {Cell{std::string("1e999")}, 0},
        {Cell{std::string("万")}, 0},
        {Cell{std::string("()")}, 0},
        {Cell{std::string("12万万")}, 0},
        {Cell{std::string("\xff\xfe")}, 0},
        {Cell{true}, 0},
        {Cell{hj::Date{2024, 1, 1}}, 0},
    };
    // Unreadable, non-finite or overflowing text, a bare or doubled unit, bad UTF-8, and bool or
    // date cells all read as 0. The message names the row index of any case that fails.
    for (std::size_t i = 0; i < std::size(rows); ++i)
        EXPECT_DOUBLE_EQ(ui::num(rows[i].in), rows[i].want) << "row " << i << " " << hj::cell_text(rows[i].in);
}

// Year-first text with 年, -, / or . separators, full-width digits, or a compact YYYYMMDD gives the
// month. Day-first order, an underscore, a month outside 1–12, a year alone and nine digits give
// none.
TEST(UiFormat, MonthOfCells) {
    struct Row {
        Cell in;
        std::optional<std::string> want;
    };
    const std::optional<std::string> none;
    const Row rows[] = {
        {Cell{}, none},
        {Cell{std::string()}, none},
        {Cell{std::string("2024年3月5日")}, "2024-03"},
        {Cell{std::string("20240305")}, "2024-03"},
        {Cell{std::string("3/5/2024")}, none},
        {Cell{std::string(" 2024-11 ")}, "2024-11"},
        {Cell{std::string("2024/7/31")}, "2024-07"},
        {Cell{std::string("2024.09")}, "2024-09"},
        {Cell{std::string("２０２４年１２月")}, "2024-12"},
        {Cell{std::string("2024-13")}, none},
        {Cell{std::string("2024-00")}, none},
        {Cell{std::string("20241305")}, none},
        {Cell{std::string("2024")}, none},
        {Cell{std::string("2024-")}, none},
        {Cell{std::string("2024_03")}, none},
        {Cell{std::string("202403051")}, none},
        {Cell{hj::Date{2023, 2, 28}}, "2023-02"},
        {Cell{hj::DateTime{{2025, 10, 1}, {8, 30, 0, 0}}}, "2025-10"},
        {Cell{45366.0}, "2024-03"},  // 2024-03-15
        {Cell{std::int64_t{45292}}, "2024-01"},
        {Cell{61.0}, "1900-03"},
        {Cell{1.0}, "1900-01"},
        {Cell{0.5}, none},  // a time of day, no month
        {Cell{-1.0}, none},
        {Cell{1e12}, none},
        {Cell{std::numeric_limits<double>::quiet_NaN()}, none},
        {Cell{hj::TimeOfDay{9, 0, 0, 0}}, none},
        {Cell{true}, none},
    };
    // Numbers are read as spreadsheet day serials (1 → 1900-01). Fractions below one day,
    // negatives, 1e12 and NaN give none, as do times of day and bools.
    for (std::size_t i = 0; i < std::size(rows); ++i)
        EXPECT_EQ(ui::month(rows[i].in), rows[i].want) << "row " << i << " " << hj::cell_text(rows[i].in);
}

TEST(UiFormat, OneDecimalWanAndWhole) {
    // wan divides by 10,000 and formats with one decimal: 123456789 → 12,345.6789 → 12,345.7.
    EXPECT_EQ(ui::wan(123456789), "12,345.7");
    EXPECT_EQ(ui::wan(0), "0.0");
    EXPECT_EQ(ui::wan(-98765432.1), "-9,876.5");
    EXPECT_EQ(ui::wan(500), "0.1");  // 0.05 is held just above one half-tenth
    EXPECT_EQ(ui::fmt(1234567.25), "1,234,567.2");  // exact tie: to even
    EXPECT_EQ(ui::fmt(0.15), "0.1");                 // held just below .15
    // A negative value rounding to zero keeps its sign in fmt.
    EXPECT_EQ(ui::fmt(-0.04), "-0.0");
    EXPECT_EQ(ui::fmt(999.96), "1,000.0");
    // fmt on cells formats integers as numbers, escapes text, leaves empty cells empty and writes
    // dates in ISO form.
    EXPECT_EQ(ui::fmt(Cell{std::int64_t{1500}}), "1,500.0");
    EXPECT_EQ(ui::fmt(Cell{std::string("<b>n/a</b>")}), "&lt;b&gt;n/a&lt;/b&gt;");
    EXPECT_EQ(ui::fmt(Cell{}), "");
    EXPECT_EQ(ui::fmt(Cell{hj::Date{2024, 3, 1}}), "2024-03-01");
    // fmt0 rounds halves to even (1234.5 → 1,234, 1235.5 → 1,236, -2.5 → -2) and, unlike fmt,
    // prints no sign on a negative zero.
    EXPECT_EQ(ui::fmt0(1234.5), "1,234");
    EXPECT_EQ(ui::fmt0(1235.5), "1,236");
    EXPECT_EQ(ui::fmt0(-2.5), "-2");
    EXPECT_EQ(ui::fmt0(-0.4), "0");
    EXPECT_EQ(ui::fmt0(1e15), "1,000,000,000,000,000");
    // Infinity prints as inf rather than grouped digits.
    EXPECT_EQ(ui::fmt0(std::numeric_limits<double>::infinity()), "inf");
}

TEST(UiFormat, EscapesAllFive) {
    // The apostrophe becomes &#x27;, and cells are turned into text before escaping.
    EXPECT_EQ(ui::esc("a&b<c>\"d'"), "a&amp;b&lt;c&gt;&quot;d&#x27;");
    EXPECT_EQ(ui::esc(Cell{std::int64_t{7}}), "7");
    EXPECT_EQ(ui::esc(Cell{std::string("<x>")}), "&lt;x&gt;");
}

}  // namespace
