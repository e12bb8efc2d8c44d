// Sheets from fuzz input: lines are rows, tabs separate cells, and a cell's first byte
// picks its kind, so texts, figures, dates, booleans and nulls all occur.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "core/value.hpp"

namespace hj::fuzz {

inline Cell make_cell(std::string_view s) {
    if (s.empty()) return Cell{};
    std::string rest(s.substr(1));
    switch (s[0]) {
        case '#': return Cell{static_cast<double>(rest.size()) * 1.25 - 3.0};
        case '@': return Cell{static_cast<std::int64_t>(rest.size()) * 7 - 5};
        case '!': return Cell{rest.size() % 2 == 0};
        case '^': {
            int n = static_cast<int>(rest.size());
            return Cell{DateTime{{2000 + n, 1 + n % 12, 1 + n % 28}, {static_cast<std::int16_t>(n % 24), 0, 0, 0}}};
        }
        default: return Cell{std::string(s)};
    }
}

inline Rows rows_from_text(std::string_view in) {
    Rows rows(1);
    std::size_t start = 0;
    for (std::size_t i = 0; i <= in.size(); ++i) {
        if (i == in.size() || in[i] == '\t' || in[i] == '\n') {
            rows.back().push_back(make_cell(in.substr(start, i - start)));
            if (i < in.size() && in[i] == '\n') rows.emplace_back();
            start = i + 1;
        }
    }
    return rows;
}

}  // namespace hj::fuzz
