// The pieces a generator puts into a figure's basis: its columns as the file names them,
// the 合计 rows its records leave out, and the card's figure as shown.
#pragma once

#include <initializer_list>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "dashboards/section.hpp"
#include "dashboards/ui.hpp"

namespace hj::dash {

// A column's letter as a spreadsheet names it: 0 → A, 25 → Z, 26 → AA; empty below 0.
std::string column_letter(int col);
// The mapped columns of the fields, in the order given, as "header (K)"; unmapped
// fields are skipped.
std::vector<std::string> basis_columns(const intake::FieldMapping& m, std::initializer_list<std::string_view> fields);
// A header row's column as a basis names it, "header (K)"; empty for -1.
std::string column_label(const Row& header, int col);
// The labels that are not empty.
std::vector<std::string> named(std::initializer_list<std::string> labels);
// The 合计/小计 rows below the header that carry something in a mapped column: the rows
// every record reader leaves out.
std::size_t total_rows(std::span<const Row> rows, const intake::FieldMapping& m);
// The basis of a card: its label, figure as shown and unit, and where it came from.
// Reasons with no rows are dropped.
Basis basis_of(const ui::Kpi& card, std::vector<std::string> columns, std::size_t rows_used,
               std::vector<std::pair<std::string, std::size_t>> left_out = {}, std::string note = "");

// What a generator's figures were read from, and where their bases go: the sheet's
// mapping and its 合计 rows (`total_rows`).
struct Read {
    const intake::FieldMapping& res;
    std::size_t totals;
    std::vector<Basis>& out;
};

// The body with the "读数依据" block in the first `kBasisSlot` and no other slot left.
std::string with_basis(std::string html, const std::vector<Basis>& basis);

}  // namespace hj::dash
