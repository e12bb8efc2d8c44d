/*
 * Tests the mapper's text normaliser norm, the per-cell classifier celltype and the per-column
 * vote coltype, mostly as tables run through expect_table.
 */
#include <gtest/gtest.h>

#include <vector>

#include "cells.hpp"
#include "intake/mapper.hpp"

using namespace hj;
using namespace hj::intake;
using namespace hj::testing;

// Figures are rendered and then lose sign and point (9837.17 gives "983717", 2023.0 gives "20230",
// -5 gives "5"). A date-time gives fourteen digits. Ideographic and no-break spaces go, and so do
// the listed ASCII and full-width marks.
TEST(Norm, DropsWhiteSpaceAndHeaderPunctuationOnly) {
    struct Case {
        Cell in;
        std::string want;
    };
    const std::vector<Case> cases = {
        {T(" 客户 名称（全称）"), "客户名称全称"},
        {T("税率/征收率"), "税率征收率"},
        {N, ""},
        {T(""), ""},
        {F(9837.17), "983717"},
        {F(2023.0), "20230"},
        {I(-5), "5"},
        {T("\u3000金额\u00a0(元)"), "金额元"},
        {T("a_b*c-d.e。f:g：h、i,j，k"), "abcdefghijk"},
        {T("【单价】[x]％／%Ab"), "【单价】[x]％／%Ab"},  // brackets, full-width slash, per cent and case stay
        {DT(2023, 1, 5), "20230105000000"},
    };
    expect_table(cases.size(), [&](std::size_t i) { return differs(norm(cases[i].in), cases[i].want); });
}

// Figures may carry a leading minus, a currency sign before or after it, grouping commas and
// full-width digits, but no plus, per cent, parentheses, exponent or bare point at either end.
// Dates need a four-digit year and short month and day parts. A lone time of day counts as text,
// and booleans count as figures.
TEST(CellType, FollowsTheShapeOfTheValue) {
    struct Case {
        Cell in;
        CellType want;
    };
    const auto D = CellType::date, Nm = CellType::num, Tx = CellType::text, No = CellType::none;
    const std::vector<Case> cases = {
        {N, No},
        {T(""), No},
        {T("   "), Tx},  // blanks are not empty
        {T("1,234.56"), Nm},
        {T("-5"), Nm},
        {T("20230105"), Nm},  // an eight-digit run is a figure, not a date
        {T(","), Nm},
        {T(" 12 "), Nm},
        {T("１２３"), Nm},  // full-width digits
        {T("¥100"), Nm},  // payment platforms write every amount with its currency sign
        {T("12%"), Tx},
        {T("(100)"), Tx},
        {T("+5"), Tx},
        {T("-￥1,234.00"), Nm},
        {T("¥-5"), Nm},
        {T("¥-"), Tx},
        {T("¥"), Tx},
        {T(".5"), Tx},
        {T("5."), Tx},
        {T("1.5e3"), Tx},
        {T("-"), Tx},
        {T("1.5.6"), Tx},
        {T("2023年1月5日"), D},
        {T("2023.1.5"), D},
        {T("2023/01/05 10:00"), D},
        {T("2023-13-45"), D},  // impossible, still date-shaped
        {T("２０２３年１月５日"), D},
        {T("2023-01-05T00:00:00.000"), D},
        {T("2023-123-5"), Tx},
        {T("202-1-5"), Tx},
        {T("2023-1-"), Tx},
        {T("08:30:00"), Tx},
        {Cell{TimeOfDay{8, 30, 0, 0}}, Tx},
        {B(true), Nm},
        {B(false), Nm},
        {I(0), Nm},
        {F(-0.5), Nm},
        {DT(2023, 1, 5), D},
        {Cell{Date{2023, 1, 5}}, D},
    };
    expect_table(cases.size(), [&](std::size_t i) {
        return differs(std::string(type_name(celltype(cases[i].in))), std::string(type_name(cases[i].want)));
    });
}

// Non-empty cells a, 1, 2, b split two to two, so text wins as the earliest vote.
TEST(ColType, MajorityOfTheFirstNonEmptyCellsWithEarliestFirstVoteOnTies) {
    Rows tie = {{N}, {T("a")}, {I(1)}, {I(2)}, {T("b")}};
    EXPECT_EQ(coltype(tie, 0), CellType::text);

    Rows late_numbers;
    for (int i = 0; i < 25; ++i) late_numbers.push_back({T("x")});
    for (int i = 0; i < 30; ++i) late_numbers.push_back({I(i)});
    EXPECT_EQ(coltype(late_numbers, 0), CellType::text);
    // With 60 cells sampled, the 30 numbers outnumber the 25 texts.
    EXPECT_EQ(coltype(late_numbers, 0, 60), CellType::num);

    // Short rows and empty cells do not count towards the sample.
    Rows sparse = {{N, N}, {T("x")}, {N, I(1)}, {N, T("")}, {N, I(2)}, {N, T("y")}};
    // Column 1 holds 1, 2 and "y" once null, empty and missing cells are skipped. A sample of two
    // sees only figures, and the full column votes two to one.
    EXPECT_EQ(coltype(sparse, 1, 2), CellType::num);
    EXPECT_EQ(coltype(sparse, 1), CellType::num);

    Rows empty = {{N, N}, {T("a")}, {}};
    EXPECT_EQ(coltype(empty, 1), CellType::none);
    EXPECT_EQ(coltype(empty, 5), CellType::none);
    EXPECT_EQ(coltype(Rows{}, 0), CellType::none);
}
