// Shorthands for building rows in intake tests, and the table check that reports the
// first mismatching row.
#pragma once

#include <gtest/gtest.h>

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>

#include "core/value.hpp"

namespace hj::testing {

inline Cell T(std::string s) { return Cell{std::move(s)}; }
inline Cell I(std::int64_t v) { return Cell{v}; }
inline Cell F(double v) { return Cell{v}; }
inline Cell B(bool v) { return Cell{v}; }
inline Cell DT(int y, int m, int d, std::int16_t hh = 0, std::int16_t mm = 0, std::int16_t ss = 0) {
    return Cell{DateTime{{y, m, d}, {hh, mm, ss, 0}}};
}
inline const Cell N{};

// Runs `check` over rows 0..n-1; it returns an empty text for a match, else what differs.
// Reports the first mismatch only, with its row index.
inline void expect_table(std::size_t n, const std::function<std::string(std::size_t)>& check) {
    for (std::size_t i = 0; i < n; ++i) {
        std::string why = check(i);
        if (!why.empty()) {
            ADD_FAILURE() << "first mismatch at row " << i << ": " << why;
            return;
        }
    }
}

// "got X, want Y" when they differ, else the empty text.
template <class A, class B>
std::string differs(const A& got, const B& want) {
    if (got == want) return {};
    return "got [" + ::testing::PrintToString(got) + "], want [" + ::testing::PrintToString(want) + "]";
}

}  // namespace hj::testing
