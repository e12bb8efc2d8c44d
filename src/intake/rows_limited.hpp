// The bounded row reader: takes a sheet's rows as they stream in and keeps what the
// intake will look at, so that a sheet declaring a million rows or running into a long
// blank tail is never materialised. Also the reader limits shared by the readers.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include <string>

#include "core/value.hpp"
#include "intake/budget.hpp"

namespace hj::intake {

inline constexpr std::size_t MAX_ROWS = 200000;    // most rows kept per sheet
inline constexpr std::size_t MAX_BLANK_RUN = 500;  // this many blank rows in a row end a sheet
inline constexpr std::int64_t DECLARE_ALERT = 5000000;  // declared cells worth recording

class RowsLimited {
public:
    // Without a budget the rows are bounded by the limits alone; with one, every cell held
    // (and every row) is spent from the workbook's budget under the sheet's name.
    RowsLimited() = default;
    RowsLimited(Budget* budget, std::string sheet)
        : budget_(budget), sheet_(std::move(sheet)), keep_(budget ? budget->limits().keep_rows : SIZE_MAX) {}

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
    // The sheet's name as the budget's reason gives it.
    const std::string& sheet() const { return sheet_; }
    // True when the sheet was given up because the workbook passed its cell budget.
    bool over_limit() const { return over_limit_; }
    // The rows taken, trailing blank rows removed, each cut to the widest non-empty width.
    Rows finish();

private:
    Budget* budget_ = nullptr;
    std::string sheet_;
    std::size_t blank_run_ = 0;
    std::size_t width_ = 0;  // greatest position of a non-empty cell + 1
    std::size_t used_ = 0;   // rows up to the last non-blank one
    std::size_t keep_ = SIZE_MAX;  // rows held; later ones are counted as blank placeholders
    bool over_limit_ = false;
    Rows rows_;
    std::vector<std::size_t> lengths_;
};

// The bounded walk over rows already in memory.
Rows rows_limited(Rows rows);

}  // namespace hj::intake
