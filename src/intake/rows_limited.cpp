#include "intake/rows_limited.hpp"

#include <algorithm>

namespace hj::intake {

bool RowsLimited::take(Row&& row, std::size_t length) {
    if (over_limit_) return false;
    std::size_t last = row.width();
    if (ended_) {
        if (last != 0) ++left_out_;
        return true;
    }
    if (last == 0) {
        if (++blank_run_ >= MAX_BLANK_RUN) {
            // A long blank stretch ends the table; what lies below it is another matter
            // (notes, a second table), counted so that leaving it out is never silent.
            ended_ = true;
            return true;
        }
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
    return true;
}

bool RowsLimited::take_blank(std::size_t n) {
    for (; n > 0 && !ended_; --n)
        if (!take(Row{}, 0)) return false;
    return !over_limit_;
}

void RowsLimited::expect_rows(std::size_t rows) {
    // A declared count is a claim, not a fact: room for no more than the grid holds. Room
    // reserved and not used is never touched, and finish() gives it back.
    constexpr std::size_t kMaxReserved = 1u << 20;
    rows = std::min(rows, kMaxReserved);
    rows_.reserve(rows);
    lengths_.reserve(rows);
}

std::string RowsLimited::cut_reason() const {
    if (left_out_ == 0) return {};
    return "连续 " + std::to_string(MAX_BLANK_RUN) + " 行空白之后的 " + std::to_string(left_out_) + " 行数据未读入";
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

Sheet finished_sheet(std::string name, RowsLimited& walk) {
    Sheet s{std::move(name), walk.finish()};
    if (walk.left_out() > 0 && walk.budget_) walk.budget_->cut({s.name, s.rows.size(), walk.left_out(), walk.cut_reason()});
    return s;
}

Rows rows_limited(Rows rows) {
    RowsLimited walk;
    for (auto& r : rows)
        if (!walk.take(std::move(r))) break;
    return walk.finish();
}

}  // namespace hj::intake
