// Helpers for the reader tests: cells written as "kind:text" and a table comparison
// that names the first differing row and column.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "core/value.hpp"

namespace hj::testing {

// Null cells print as "null"; every other cell prints as its kind, a colon and its text, such as
// "int:7".
inline std::string show(const Cell& c) {
    if (is_null(c)) return "null";
    return std::string(cell_kind(c)) + ":" + cell_text(c);
}

using Table = std::vector<std::vector<std::string>>;

// Row lengths are kept as they are, so a short row stays short in the table.
inline Table shown(const Rows& rows) {
    Table t;
    for (const auto& r : rows) {
        t.emplace_back();
        for (const auto& c : r) t.back().push_back(show(c));
    }
    return t;
}

inline ::testing::AssertionResult same_rows(const Rows& rows, const Table& want) {
    Table got = shown(rows);
    // Running to the longer table makes a missing or extra row a failure; row and column numbers
    // in messages count from 1.
    for (std::size_t i = 0; i < std::max(got.size(), want.size()); ++i) {
        if (i >= got.size()) return ::testing::AssertionFailure() << "missing row " << i + 1;
        if (i >= want.size()) return ::testing::AssertionFailure() << "extra row " << i + 1;
        // A column absent on one side reads as "<end>", so a width difference names the first
        // column past the shorter row.
        for (std::size_t j = 0; j < std::max(got[i].size(), want[i].size()); ++j) {
            std::string g = j < got[i].size() ? got[i][j] : "<end>";
            std::string w = j < want[i].size() ? want[i][j] : "<end>";
            if (g != w)
                return ::testing::AssertionFailure()
                       << "row " << i + 1 << " col " << j + 1 << ": got " << g << ", want " << w;
        }
    }
    return ::testing::AssertionSuccess();
}

inline std::vector<std::string> names(const SheetList& sheets) {
    std::vector<std::string> out;
    for (const auto& s : sheets) out.push_back(s.name);
    return out;
}

// An empty name gives the fixtures folder itself.
inline std::filesystem::path fixture(const std::string& rel) {
    return std::filesystem::path(HJ_TEST_DIR) / "fixtures" / rel;
}

}  // namespace hj::testing
