// Header detection: finds the column-header row among the first rows of a sheet (client
// exports put titles, query conditions and blank rows above it) and builds the effective
// header, one label per column, with a two-line header (本期发生 over 借方 | 贷方) merged
// into single labels. Pure functions of the rows, except the header-word set, which is
// built once from the report schemas as first set up.
#pragma once

#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "core/value.hpp"

namespace hj::intake {

// The labels of the header's columns (from position 0) and the index of the first data
// row. No header: no labels and data start 0.
struct EffectiveHeader {
    std::vector<std::string> labels;
    int data_start = 0;
};

// Index of the header row among the first `maxscan` rows, or -1 when no row scores above 0.
int detect_header(std::span<const Row> rows, int maxscan = 18);

// The labels and data start of the sheet's header.
EffectiveHeader effective_header(std::span<const Row> rows);

// The period a column title names instead of a field, as a sortable key yyyymmdd:
// "2019 年 12 月 31 日" and "2019-12-31" give 20191231, "2019 年度" and "2019年" the year's
// end 20191231, "2019年6月" its month (20190631); 0 when the title is no period.
long period_key(std::string_view label);

// The amount columns of a statement whose columns are titled by period: the latest
// period is the current one, the next latest the comparison (leftmost first on a tie);
// -1 when absent. Titles of more than three periods (a month-by-month table) give none.
struct PeriodColumns {
    int current = -1;
    int comparison = -1;
};
PeriodColumns period_columns(std::span<const std::string> labels);

namespace detail {

// The cell text without its English notes ("金额(USD)" -> "金额"), trimmed.
std::string clean_header(const Cell& c);
// Number of cells that equal, contain or are contained in a known header word.
int alias_hits(const Row& row);
// High for a row of short text labels, low for titles, sentences and figures.
int headerish(const Row& row);
// Number and date cells in the three rows under row i.
int data_below(std::span<const Row> rows, std::size_t i);
// Whether the row is a second header line of qualifier words (借方 | 贷方, 数量 | 金额).
bool is_qual_row(const Row& row);
// The row's labels with gaps filled from the left.
std::vector<std::string> ffill(const Row& row);
// A second-line cell's text when it is a label; empty for figures (an opening balance
// printed on the qualifier line must not become part of a label).
std::string sub_label(const Cell& c);
// Whether `top` holds group titles over runs of `sub`'s labels that repeat under several
// titles (期初结存 / 期末结存, each over 数量 | 金额).
bool is_group_row(const Row& top, const Row& sub);
// The effective header for a header row already found (-1: none).
EffectiveHeader effective_header_at(std::span<const Row> rows, int h);

}  // namespace detail

}  // namespace hj::intake
