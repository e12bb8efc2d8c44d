/*
 * Reads the fixture files with read_xls and checks three things: the cell kind and text at chosen
 * positions, the order and visibility of the sheets, and the width of every row. Each case reads
 * its file again from disk.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/value.hpp"
#include "intake/xls_reader.hpp"

namespace {

// HJ_TEST_DIR comes in as a preprocessor define. A file that cannot be read gives an empty list,
// which the size assertions below catch.
hj::SheetList fixture(const std::string& name) {
    return hj::intake::read_xls(std::string(HJ_TEST_DIR) + "/fixtures/xls/" + name);
}

}  // namespace

// What real files written by an office suite (and, for BIFF5, by our own writer) deliver.
TEST(XlsReader, FixturesDeliverRawValues) {
    // sheet, row and col are zero-based indices. kind and text are compared as one "kind:text"
    // string.
    struct Case {
        const char* file;
        std::size_t sheet, row, col;
        const char* kind;
        std::string text;
    };
    // Date cells come through as raw day serials, where .5 means noon. Error results are given as
    // int codes, and empty cells as empty text.
    const Case cases[] = {
        {"xls_dates_1900.xls", 0, 1, 0, "float", "45292.0"},  // 2024-01-01 as serial days
        {"xls_dates_1900.xls", 0, 1, 1, "float", "45292.5"},
        {"xls_dates_1904.xls", 0, 1, 0, "float", "43830.0"},  // the 1904 mode is not applied
        {"xls_formula_cached_results.xls", 0, 1, 0, "text", "甲乙"},
        {"xls_formula_cached_results.xls", 0, 1, 1, "float", "0.3333333333333333"},
        {"xls_formula_cached_results.xls", 0, 1, 2, "int", "1"},
        {"xls_formula_cached_results.xls", 0, 1, 3, "int", "0"},
        {"xls_formula_cached_results.xls", 0, 1, 4, "int", "7"},  // #DIV/0!
        {"xls_formula_cached_results.xls", 0, 1, 5, "text", ""},
        {"xls_formula_cached_results.xls", 0, 1, 6, "int", "42"},  // #N/A
        {"xls_formula_cached_results.xls", 0, 2, 2, "int", "1"},   // a boolean constant
        {"xls_merged_cells.xls", 0, 0, 0, "text", "科目余额表"},
        {"xls_merged_cells.xls", 0, 0, 1, "text", ""},
        {"xls_merged_cells.xls", 0, 3, 1, "text", ""},
        {"xls_mulrk_mulblank.xls", 0, 1, 5, "float", "6.0"},
        {"xls_mulrk_mulblank.xls", 0, 2, 5, "float", "12345.67"},
        {"xls_mulrk_mulblank.xls", 0, 4, 0, "text", ""},  // a styled blank row stays, empty
        {"xls_mulrk_mulblank.xls", 0, 6, 0, "text", "末行"},
        {"xls_biff5_cp936.xls", 0, 2, 1, "text", "上海测试贸易有限公司（ＧＢＫ全角）"},
        {"xls_biff5_cp936.xls", 0, 3, 3, "text", ""},
        {"xls_sst_split_across_continue.xls", 0, 449, 2, "text", "mixed 混合 449 ü é 文本/备注"},
    };
    // ASSERT_* returns from the whole test, so one case that is too short ends the later cases as
    // well.
    for (const Case& k : cases) {
        auto list = fixture(k.file);
        ASSERT_GT(list.size(), k.sheet) << k.file;
        const auto& rows = list[k.sheet].rows;
        ASSERT_GT(rows.size(), k.row) << k.file;
        ASSERT_GT(rows[k.row].size(), k.col) << k.file << " row " << k.row;
        const hj::Cell& c = rows[k.row][k.col];
        EXPECT_EQ(std::string(hj::cell_kind(c)) + ":" + hj::cell_text(c), std::string(k.kind) + ":" + k.text)
            << k.file << " row " << k.row << " col " << k.col;
    }
}

TEST(XlsReader, VisibleSheetsThenTheHiddenOnesAndRowsAreRectangular) {
    struct Case {
        const char* file;
        std::vector<std::string> names;
        std::size_t width;
    };
    // width is the length that every row of the first sheet must have, since the reader pads rows
    // to a rectangle.
    const Case cases[] = {
        {"xls_hidden_and_very_hidden_sheets.xls", {"可见一", "可见二", "隐藏", "深度隐藏"}, 2},
        {"xls_biff5_cp936.xls", {"发票明细", "隐藏表"}, 4},
        {"xls_mulrk_mulblank.xls", {"数字"}, 6},
        {"xls_merged_cells.xls", {"合并"}, 4},
    };
    for (const Case& k : cases) {
        auto list = fixture(k.file);
        std::vector<std::string> names;
        for (const auto& s : list) names.push_back(s.name);
        EXPECT_EQ(names, k.names) << k.file;
        // Only the first sheet in the list is checked for width.
        for (const auto& r : list.front().rows) EXPECT_EQ(r.size(), k.width) << k.file;
    }
    auto hidden = fixture("xls_hidden_and_very_hidden_sheets.xls");
    ASSERT_EQ(hidden.size(), 4u);
    EXPECT_EQ(hidden[1].visibility, hj::Visibility::visible);
    EXPECT_EQ(hidden[2].visibility, hj::Visibility::hidden);
    // Only "not visible" is required, since this fixture stores the last sheet as hidden.
    EXPECT_NE(hidden[3].visibility, hj::Visibility::visible);  // this writer keeps very hidden as hidden
    // A formula's text result longer than one record continues in the next.
    auto formulas = fixture("xls_formula_cached_results.xls");
    // 15000 is a byte count of the UTF-8 text, 5000 × 3.
    EXPECT_EQ(hj::cell_text(formulas[0].rows[2][0]).size(), 5000u * 3);
}
