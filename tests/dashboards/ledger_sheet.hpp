// Test sheets written as rows of literals: "text", numbers and _ (an empty cell).
#pragma once

#include <cstdint>
#include <initializer_list>
#include <string>

#include "core/value.hpp"

namespace hj::ledger_sheet {

struct Empty {};
inline constexpr Empty _{};

// One cell literal; a plain const char* would otherwise become a boolean cell.
struct C {
    Cell cell;
    C(const char* s) : cell(std::string(s)) {}
    C(const std::string& s) : cell(s) {}
    C(int v) : cell(static_cast<std::int64_t>(v)) {}
    C(long long v) : cell(static_cast<std::int64_t>(v)) {}
    C(double v) : cell(v) {}
    C(Empty) {}
    C(Date d) : cell(d) {}
};

inline Row row(std::initializer_list<C> cells) {
    Row r;
    for (const C& c : cells) r.push_back(c.cell);
    return r;
}

inline Rows rows(std::initializer_list<std::initializer_list<C>> lines) {
    Rows out;
    for (auto& l : lines) out.push_back(row(l));
    return out;
}

}  // namespace hj::ledger_sheet
