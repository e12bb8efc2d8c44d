// One recognition for every entry point: the rows a sheet is judged by, the context its
// type is judged in, the purchase-ledger test and the name fallback. The analysis, the
// pre-check, the audit load and --inspect all ask `recognise`, so a sheet is the same
// kind wherever it is looked at, and nothing else calls type detection.
#pragma once

#include <cstddef>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "core/dataset.hpp"
#include "core/value.hpp"
#include "intake/adapters.hpp"

namespace hj::intake {

// Rows a sheet's kind is recognised from: the head of the sheet only.
inline constexpr std::size_t kRecognitionRows = 20;
// Rows the purchase-ledger test looks at; they lie within the recognition rows.
inline constexpr std::size_t kPurchaseTestRows = 12;
static_assert(kPurchaseTestRows <= kRecognitionRows);

// A report of one of the schema types, a purchase ledger (which has no schema: its
// generator reads the sheet itself), or neither.
enum class SheetKind { none, report, purchases };

struct RecognisedSheet {
    SheetKind kind = SheetKind::none;
    // The report type recognised from the head, also when the name makes the sheet a
    // purchase ledger: the audit load has no purchase table and goes by the type alone.
    std::optional<std::string> type;
    Detection detection;              // the evidence: every candidate, the best one and its mapping
    std::string context;              // the text the context words were looked for in
    std::span<const Row> rows;        // every row of the sheet, for the records view

    const FieldMapping& mapping() const { return detection.mapping; }
};

// The sheet's own name: the part after the last "·" that joins a file's base name to it.
std::string own_sheet_name(std::string_view full_name);

// True when, within the first rows, one row's non-empty cell texts joined hold at least
// two of the purchase-ledger words (金额, 单价, 数量, 采购额 ...). A name alone is not enough.
bool looks_like_purchase(std::span<const Row> rows);

// True when the first four rows hold a department or industry label and a brand or
// amount label: the sheet of sales by department or industry kept beside a sales ledger.
bool looks_like_sales_detail(std::span<const Row> rows);

// What one sheet is. `sheet_name` is the name the caller shows (a file's base name, "·"
// and the sheet's name when several files are looked at together); `file_context` is the
// file's name or the caller's label for the files. The context is both, joined by a blank.
// A sheet whose own name holds 采购 and whose head looks like a purchase ledger is a
// purchase ledger; otherwise it is the report type recognised from its head; an
// unrecognised sheet whose name holds 采购 is still taken as a purchase ledger.
RecognisedSheet recognise(std::span<const Row> rows, std::string_view sheet_name, std::string_view file_context);

// The indexes of the rows below the mapping's header that become records, in row order:
// total rows (unless kept) and rows whose mapped cells are all empty are left out. The one
// rule for every reader of a recognised sheet, by record or in place. Empty without a header.
std::vector<std::size_t> record_rows(std::span<const Row> rows, const FieldMapping& mapping, bool keep_totals = false);

// A field's handle: the column the mapping gives it, -1 when the field is not mapped.
// Resolved once per sheet; each row is then read by `field_cell`, without a name look-up.
int column_of(const FieldMapping& mapping, std::string_view field);
// The cell of a resolved field in a row; null when the field is not mapped.
const Cell& field_cell(const Row& row, int col);

// The columns of a report type's column group in a header row, from the left: every
// matching label for a group that takes every one, else the first; none when the type
// has no such group. A label is the cell's text, trimmed.
std::vector<int> group_columns(const Row& header, std::string_view type, std::string_view group);
// The same over header labels already in hand (an effective header's, say).
std::vector<int> group_columns(std::span<const std::string> labels, std::string_view type, std::string_view group);
// The first column of the group; -1 when none matches.
int group_column(const Row& header, std::string_view type, std::string_view group);
int group_column(std::span<const std::string> labels, std::string_view type, std::string_view group);

// True when a single label belongs to the report type's column group (the test
// `group_columns` applies to each label of a header row).
bool in_group(std::string_view label, std::string_view type, std::string_view group);

// The recognised sheet's rows below its header as records (total rows left out); none
// without a report type. The records refer to the rows; see `records`.
std::vector<Record> records_of(const RecognisedSheet& sheet, std::shared_ptr<const void> owner = {});
// How many records `records_of` would give, without building them.
std::size_t count_records_of(const RecognisedSheet& sheet);

}  // namespace hj::intake
