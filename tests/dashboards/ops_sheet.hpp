// Small sheets for the operational report tests: rows written inline and a field
// mapping written by hand, so a test states exactly which column holds which field.
#pragma once

#include <initializer_list>
#include <string>
#include <utility>
#include <vector>

#include "core/value.hpp"
#include "intake/adapters.hpp"

namespace hj::dash::testing {

inline intake::FieldMapping mapping(int header_row, std::initializer_list<std::pair<const char*, int>> fields) {
    intake::FieldMapping m;
    m.header_row = header_row;
    m.data_start = header_row + 1;
    for (const auto& [f, c] : fields) {
        intake::ColumnAssignment a;
        a.col = c;
        m.mapping.emplace_back(f, a);
    }
    return m;
}

// Counts the non-overlapping occurrences of a text.
inline std::size_t count_of(const std::string& hay, const std::string& needle) {
    std::size_t n = 0;
    for (std::size_t p = hay.find(needle); p != std::string::npos; p = hay.find(needle, p + needle.size())) ++n;
    return n;
}

}  // namespace hj::dash::testing
