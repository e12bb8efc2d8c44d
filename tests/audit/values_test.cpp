/*
 * Table-driven checks of the cell readers: num turns a text or numeric cell into an optional
 * double, date into an optional calendar date, and norm_name strips white space from a name. Each
 * row runs under a trace naming its index and the cell text, so a failure points at its input.
 */
#include "audit/values.hpp"

#include <gtest/gtest.h>

#include <cmath>

namespace hj::audit {
namespace {

TEST(Values, NumTable) {
    using O = std::optional<double>;
    // Accepted forms include thousands commas (ASCII or full-width), balanced parentheses as a
    // minus sign, a trailing percent divided by 100, currency signs, an inner U+3000 space,
    // full-width digits, signs and exponents. Dashes or a slash alone, words, inf, nan, overflow,
    // hex, digits split by an ASCII space, empty text, null, booleans and dates give no value.
    const std::vector<std::pair<Cell, O>> table = {
        {std::string("1,234.50"), 1234.5},
        {std::string("(1,000)"), -1000},
        {std::string("（500）"), -500},
        {std::string("12.5%"), 0.125},
        {std::string("50%"), 0.5},
        {std::string("¥3,000"), 3000},
        {std::string("￥3，000"), 3000},
        {std::string(" 1\u30002 "), 12},
        {std::string("１２３"), 123},
        {std::string("-7.5e2"), -750},
        {std::string("+.5"), 0.5},
        {std::string("(12"), 12},  // unbalanced: stripped, not negated
        {std::string("—"), O{}},
        {std::string("/"), O{}},
        {std::string("-"), O{}},
        {std::string("abc"), O{}},
        {std::string("inf"), O{}},
        {std::string("nan"), O{}},
        {std::string("1e999"), O{}},
        {std::string("0x10"), O{}},
        {std::string("1 2"), O{}},
        {std::string(""), O{}},
        {Cell{}, O{}},
        {Cell{true}, O{}},
        {Cell{std::int64_t{42}}, 42},
        {Cell{2.5}, 2.5},
        {Cell{Date{2023, 5, 8}}, O{}},
    };
    for (std::size_t i = 0; i < table.size(); ++i) {
        SCOPED_TRACE("row " + std::to_string(i) + ": " + cell_text(table[i].first));
        O got = num(table[i].first);
        // ASSERT ends the test at the first row whose presence differs, so the expected value is
        // only dereferenced when both sides hold one.
        ASSERT_EQ(got.has_value(), table[i].second.has_value());
        if (got) {
            EXPECT_DOUBLE_EQ(*got, *table[i].second);
        }
    }
}

TEST(Values, DateTable) {
    using O = std::optional<Date>;
    const Date may8{2023, 5, 8};
    // Dates are read from 年月日 text, dotted text with a trailing time, eight bare digits, dashes or
    // slashes with or without leading zeros, full-width digits, an eight-digit integer, a
    // date-time or a date. Impossible months or days, day-first order, a three-digit month, nine
    // digits and floats give none; 2024-02-29 is kept as a leap day.
    const std::vector<std::pair<Cell, O>> table = {
        {std::string("2023年5月8日"), may8},
        {std::string("2023.5.8 10:00"), may8},
        {std::string("20230508"), may8},
        {std::string(" 2023-05-08 "), may8},
        {std::string("2023/5/08"), may8},
        {std::string("２０２３-5-8"), may8},
        {Cell{std::int64_t{20230508}}, may8},
        {Cell{DateTime{may8, {10, 0, 0, 0}}}, may8},
        {Cell{may8}, may8},
        {std::string("2023-13-01"), O{}},
        {std::string("2023-02-30"), O{}},
        {std::string("2024-02-29"), Date{2024, 2, 29}},
        {std::string("5/8/2023"), O{}},
        {std::string("2023-123-1"), O{}},
        {std::string("202305081"), O{}},
        {std::string("20231301"), O{}},
        {Cell{45054.0}, O{}},  // serial day numbers are not read
        {Cell{}, O{}},
    };
    for (std::size_t i = 0; i < table.size(); ++i) {
        SCOPED_TRACE("row " + std::to_string(i) + ": " + cell_text(table[i].first));
        EXPECT_EQ(date(table[i].first), table[i].second);
    }
}

TEST(Values, NormNameRemovesAllWhiteSpaceOnly) {
    // U+3000 and U+00A0 are dropped along with ASCII spaces, while the parentheses stay.
    EXPECT_EQ(norm_name(std::string(" 某某 新材料\u3000(上海)\u00a0有限公司 ")), "某某新材料(上海)有限公司");
    EXPECT_EQ(norm_name(Cell{}), "");
}

}  // namespace
}  // namespace hj::audit
