// Report schemas, type detection and record extraction: a sheet's first rows are mapped
// onto each of the nine report schemas, the best is recognised, and the rows below the
// header become records keyed by field name.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "core/dataset.hpp"
#include "core/value.hpp"

namespace hj::intake {

struct SchemaField {
    std::string name;
    std::vector<std::string> aliases;  // header texts, compared after normalisation
    std::string type;                  // "date", "num" or "text"
};

struct Schema {
    std::string name;  // report type name, e.g. "发票明细"
    std::vector<std::string> sig;
    std::vector<std::string> ctx;
    std::vector<SchemaField> fields;
};

// The process-wide schema table, in tie-break order. Loads put case aliases in front of
// a field's aliases at run time; they stay for the rest of the run.
std::vector<Schema>& SCHEMAS();

struct ColumnAssignment {
    int col = -1;
    std::string header;
    double conf = 0;  // rounded half to even to two decimals
    std::string level;  // "high", "medium" or "low"
};

struct FieldMapping {
    int header_row = -1;
    int data_start = -1;
    std::vector<std::pair<std::string, ColumnAssignment>> mapping;  // in assignment order
};

struct Candidate {
    std::string type;
    int sig_hit = 0;
    int ctx = 0;
    int n = 0;
    FieldMapping res;
    bool no_money = false;
};

struct Detection {
    std::optional<std::string> type;
    FieldMapping mapping;  // the best candidate's, even when none was accepted
    std::vector<Candidate> candidates;  // schema-table order
};

Detection detect_type(const Rows& rows, std::string_view context = "");
bool is_total_row(const Row& row);
std::vector<Record> records(const Rows& rows, const FieldMapping& mapping, bool keep_totals = false);

}  // namespace hj::intake
