// Report-type recognition and record extraction: a sheet's columns are mapped onto the
// fields of each report schema by their header labels and the type of their data, the
// best-fitting type is recognised, and the rows below the header become records keyed
// by field name. Everything is heuristic, local and a pure function of the rows and the
// schema table.
#pragma once

#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "core/dataset.hpp"
#include "core/value.hpp"
#include "intake/header.hpp"
#include "intake/schemas.hpp"

namespace hj::intake {

struct ColumnAssignment {
    int col = -1;
    std::string header;  // the column's label in the effective header
    double conf = 0;     // rounded half to even to two decimals
    std::string level;   // "high", "medium" or "low", judged before rounding
};

// The columns of one sheet mapped onto one schema. No header: rows -1 and no mapping.
struct FieldMapping {
    int header_row = -1;  // the last header line, just above data_start
    int data_start = -1;
    std::vector<std::pair<std::string, ColumnAssignment>> mapping;  // field -> column, highest confidence first
};

struct Candidate {
    std::string type;
    int sig_hit = 0;  // signature fields mapped
    int ctx = 0;      // context words found
    int n = 0;        // fields mapped
    FieldMapping res;
    bool no_money = false;  // the schema has "num" fields and none was mapped
};

struct Detection {
    std::optional<std::string> type;    // none when the best candidate was not accepted
    FieldMapping mapping;               // the best candidate's, even when not accepted
    std::vector<Candidate> candidates;  // every report type, in schema-table order
    std::size_t best = 0;               // index of the best candidate
};

// The sheet's columns mapped onto one schema.
FieldMapping map_schema(std::span<const Row> rows, const Schema& schema);

// The signature fields of a schema that a mapping reads, a pair of the schema's
// standing in for the field it replaces.
int signature_hits(const Schema& schema, const FieldMapping& mapping);

// Recognises the report type of a sheet from its first rows; `context` is the file and
// sheet name (words such as 发票 or 银行 in it tip the balance).
Detection detect_type(std::span<const Row> rows, std::string_view context = "");

// A row labelled as a total or a carried balance (合计, 本月合计, 期末余额, 总 计 ...).
bool is_total_row(const Row& row);

// The rows below the mapping's header as records, in row order; total rows and rows
// whose mapped cells are all empty are left out. Fast over hundreds of thousands of rows.
// The records refer to the rows: they stay valid while `owner` lives, or without an
// owner while the caller keeps the rows.
std::vector<Record> records(std::span<const Row> rows, const FieldMapping& mapping, bool keep_totals = false,
                            std::shared_ptr<const void> owner = {});

// How many records `records` would give (total rows left out), without building them.
std::size_t count_records(std::span<const Row> rows, const FieldMapping& mapping);

namespace detail {

// The fields a header label matches, with their match scores, highest first (ties keep
// field order): 1.0 for an exact alias, (0.75 x shorter) / longer for containment.
std::vector<std::pair<std::string, double>> match(std::string_view header, const std::vector<SchemaField>& fields);
// A label naming an identifier (编号, 账号, 电话 ...): never mapped to a "num" field.
bool is_id_header(std::string_view label);
// A label naming a direction (收入, 借方 ...): never mapped to a field `amount`.
bool is_direction_header(std::string_view label);
// A label naming a tax-inclusive figure (含税, 价税合计; 不含税 is the opposite): revenue
// is read from it only when no other amount column exists.
bool is_vat_inclusive(std::string_view label);
// Half-to-even rounding to two decimals on the exact binary value.
double round2(double v);

}  // namespace detail

}  // namespace hj::intake
