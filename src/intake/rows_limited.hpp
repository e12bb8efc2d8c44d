// The bounded row reader: takes a sheet's rows as they stream in and keeps what the
// intake will look at, so that a sheet declaring a million rows or running into a long
// blank tail is never materialised. Also the reader limits shared by the readers.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "core/value.hpp"

namespace hj::intake {

inline constexpr std::size_t MAX_ROWS = 200000;    // most rows kept per sheet
inline constexpr std::size_t MAX_BLANK_RUN = 500;  // this many blank rows in a row end a sheet
inline constexpr std::int64_t DECLARE_ALERT = 5000000;  // declared cells worth recording

// A sheet that would hold more cells or more text than this is given up rather than
// exhausting memory (a tiny compressed package can describe billions of cells, or one
// long shared string repeated in every cell).
inline constexpr std::size_t MAX_SHEET_CELLS = 25'000'000;
inline constexpr std::size_t MAX_SHEET_TEXT_BYTES = std::size_t{1} << 30;

namespace detail {
// How worksheet parts of an .xlsx package are read: by the fast scanner, falling back to
// the full parser for parts it declines (scanner), by the full parser alone (parser), or
// by the scanner with no fallback (scanner_only, to compare the two).
enum class SheetPath : unsigned char { scanner, parser, scanner_only };
}  // namespace detail

struct ReadLimits {
    std::size_t max_cells = MAX_SHEET_CELLS;
    std::size_t max_text_bytes = MAX_SHEET_TEXT_BYTES;
    detail::SheetPath sheet_path = detail::SheetPath::scanner;
};

class RowsLimited {
public:
    explicit RowsLimited(std::size_t max_cells = MAX_SHEET_CELLS) : max_cells_(max_cells) {}

    // Offers the next row: `row` followed by nulls up to `length` cells (length >= row.size()),
    // so that a row whose tail is merely styled costs nothing. False when the walk must
    // stop; the row is then taken unless it was the blank row that completed a blank run.
    bool take(Row&& row, std::size_t length);
    bool take(Row&& row) {
        std::size_t n = row.size();
        return take(std::move(row), n);
    }
    // Makes room for this many rows (at most MAX_ROWS) before they arrive; finish() gives
    // back what a sheet that declared more rows than it holds did not use.
    void expect_rows(std::size_t rows);
    // True when the sheet was given up for holding more than the cell limit.
    bool over_limit() const { return over_limit_; }
    // The rows taken, trailing blank rows removed, each cut to the widest non-empty width.
    Rows finish();

private:
    std::size_t max_cells_;
    std::size_t cells_ = 0;
    std::size_t blank_run_ = 0;
    std::size_t width_ = 0;  // greatest position of a non-empty cell + 1
    bool over_limit_ = false;
    Rows rows_;
    std::vector<std::size_t> lengths_;
};

// The bounded walk over rows already in memory.
Rows rows_limited(Rows rows);

}  // namespace hj::intake
