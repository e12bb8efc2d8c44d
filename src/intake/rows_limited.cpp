#include "intake/rows_limited.hpp"

#include <algorithm>

namespace hj::intake {

bool RowsLimited::take(Row&& row, std::size_t length) {
    if (over_limit_) return false;
    std::size_t last = row.width();
    if (last == 0) {
        if (++blank_run_ >= MAX_BLANK_RUN) return false;
    } else {
        blank_run_ = 0;
        width_ = std::max(width_, last);
    }
    if (budget_ && !budget_->cells(row.stored() + 1, sheet_)) {
        over_limit_ = true;
        rows_.clear();
        lengths_.clear();
        return false;
    }
    if (last != 0) used_ = rows_.size() + 1;
    lengths_.push_back(std::max(length, row.size()));
    rows_.push_back(rows_.size() < keep_ ? std::move(row) : Row{});
    return rows_.size() < MAX_ROWS;
}

void RowsLimited::expect_rows(std::size_t rows) {
    rows = std::min(rows, MAX_ROWS);
    rows_.reserve(rows);
    lengths_.reserve(rows);
}

Rows RowsLimited::finish() {
    if (over_limit_) return {};
    rows_.resize(used_);  // trailing blank rows go
    lengths_.resize(used_);
    if (width_ == 0) return {};
    // The styled-only tails come back as implied nulls up to the width: they cost nothing.
    for (std::size_t i = 0; i < rows_.size(); ++i) rows_[i].resize(std::min(lengths_[i], width_));
    lengths_.clear();
    if (rows_.capacity() > 2 * rows_.size() + 1024) rows_.shrink_to_fit();
    return std::move(rows_);
}

Rows rows_limited(Rows rows) {
    RowsLimited walk;
    for (auto& r : rows)
        if (!walk.take(std::move(r))) break;
    return walk.finish();
}

}  // namespace hj::intake
