// The bounded row reader: takes a sheet's rows as they stream in and keeps what the
// intake will look at, so that a sheet declaring a million rows or running into a long
// blank tail is never materialised. Every row up to the blank tail is kept, however
// many: the workbook's budget, not a row count, bounds what a sheet may hold. Also the
// reader limits shared by the readers.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include <string>

#include "core/value.hpp"
#include "intake/budget.hpp"

namespace hj::intake {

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
    // stop: the workbook passed its budget. After a blank run the rows offered are no
    // longer held; those that hold data are counted as left out.
    bool take(Row&& row, std::size_t length);
    bool take(Row&& row) {
        std::size_t n = row.size();
        return take(std::move(row), n);
    }
    // Whether the next row offered is held with its cells; when not, only which of its
    // cells are empty counts, so a reader may spare itself converting them.
    bool holds_next() const { return !ended_ && rows_.size() < keep_; }
    // Offers n blank rows (a gap in the stored row numbers) at once.
    bool take_blank(std::size_t n);
    // Makes room for this many rows (a sheet's declared count, bounded) before they arrive;
    // finish() gives back what a sheet that declared more rows than it holds did not use.
    void expect_rows(std::size_t rows);
    // The sheet's name as the budget's reason gives it.
    const std::string& sheet() const { return sheet_; }
    // True when the sheet was given up because the workbook passed its cell budget.
    bool over_limit() const { return over_limit_; }
    // Rows holding data that came after the blank run which ended the sheet: not read.
    std::size_t left_out() const { return left_out_; }
    // Why those rows were not read, for the auditor; empty when none were left out.
    std::string cut_reason() const;
    // The rows taken, trailing blank rows removed, each cut to the widest non-empty width.
    Rows finish();

private:
    friend Sheet finished_sheet(std::string name, RowsLimited& walk);
    Budget* budget_ = nullptr;
    std::string sheet_;
    std::size_t blank_run_ = 0;
    std::size_t width_ = 0;  // greatest position of a non-empty cell + 1
    std::size_t used_ = 0;   // rows up to the last non-blank one
    std::size_t keep_ = SIZE_MAX;  // rows held; later ones are counted as blank placeholders
    bool over_limit_ = false;
    bool ended_ = false;  // a blank run ended the sheet: rows are only counted from here on
    std::size_t left_out_ = 0;
    Rows rows_;
    std::vector<std::size_t> lengths_;
};

// The bounded walk over rows already in memory.
Rows rows_limited(Rows rows);

// A sheet as the walk left it; the rows with data it did not take are recorded as a cut
// in the walk's budget (when it has one).
Sheet finished_sheet(std::string name, RowsLimited& walk);

}  // namespace hj::intake
