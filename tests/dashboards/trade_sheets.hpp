// Sheets for the trade report tests: a header row of field names over data rows, mapped
// field by field onto columns in the order given, the way the router hands them over.
#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "core/value.hpp"
#include "intake/adapters.hpp"

namespace hj::test {

inline Cell c(const char* s) { return Cell(std::string(s)); }
inline Cell c(const std::string& s) { return Cell(s); }
inline Cell c(double v) { return Cell(v); }
inline Cell c(int v) { return Cell(static_cast<std::int64_t>(v)); }
inline Cell c(Date d) { return Cell(d); }
inline Cell c(std::nullptr_t) { return Cell(); }

struct Sheet {
    Rows rows;
    intake::FieldMapping mapping;
};

// fields: the mapped field of each column; the header row holds the field names.
inline Sheet sheet(const std::vector<std::string>& fields, Rows data) {
    Sheet s;
    Row head;
    for (const std::string& f : fields) head.push_back(Cell(f));
    s.rows.push_back(std::move(head));
    for (Row& r : data) s.rows.push_back(std::move(r));
    s.mapping.header_row = 0;
    s.mapping.data_start = 1;
    for (std::size_t i = 0; i < fields.size(); ++i)
        if (!fields[i].empty()) {
            intake::ColumnAssignment a;
            a.col = static_cast<int>(i);
            a.header = fields[i];
            a.conf = 1;
            a.level = "high";
            s.mapping.mapping.emplace_back(fields[i], a);
        }
    return s;
}

}  // namespace hj::test
