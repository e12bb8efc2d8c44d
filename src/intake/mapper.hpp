// Cell typing and header words: the small stateless rules that header detection and
// report-type recognition judge cells by — the normalised text header words are
// compared in, the type of one cell, and the type of a column from a sample of it.
#pragma once

#include <cstddef>
#include <span>
#include <string>
#include <string_view>

#include "core/value.hpp"

namespace hj::intake {

// "date", "num", "text", or none for an empty cell. Also the value types of schema fields.
enum class CellType { none, date, num, text };

// "date", "num", "text", or the empty text for none.
const char* type_name(CellType t);
// The type named "date", "num" or "text"; none for anything else.
CellType type_from_name(std::string_view name);

// The cell text without white space and without ( ) （ ） / 、 , ， . 。 : ： - _ *.
std::string norm(const Cell& c);
// The same rule over a text already in hand.
std::string norm_text(std::string_view s);

// The cell's type: dates and date-times "date", numbers and booleans "num", a text by
// its shape (date-like prefix, plain figure), anything else "text"; none when empty.
CellType celltype(const Cell& c);

// The type of column `col` over `rows`: majority of the first `sample` non-empty cells,
// ties to the type seen first; none when no row has a non-empty cell there.
CellType coltype(std::span<const Row> rows, std::size_t col, std::size_t sample = 25);

}  // namespace hj::intake
