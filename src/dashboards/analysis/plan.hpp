// The analysis router's plan, computed before any generator runs: which sheet (or merged
// set of sheets) stands for each report type, the groups of sheets per type, the
// purchase sheets and the sheets nobody used; and the notes the page shows about it.
#pragma once

#include <deque>
#include <set>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "core/value.hpp"
#include "dashboards/analysis/analysis.hpp"
#include "dashboards/section.hpp"

namespace hj::dash::detail {

struct SheetView {
    std::string name;
    std::span<const Row> rows;
};
std::vector<SheetView> views_of(const SheetList& sheets);

struct Plan {
    Choices best;                                        // per type, in the order first met
    std::vector<std::size_t> best_index;                 // per choice: its sheet's index
    TypeGroups groups;                                   // every sheet of each type
    std::vector<std::vector<std::size_t>> group_index;  // per group: its sheets' indexes
    PurchaseSheets purchases;
    std::vector<std::string> unused;  // non-empty sheets neither recognised nor purchases
    std::set<std::string> merged;     // types whose sheets were merged
    std::deque<Rows> merged_rows;     // owned here; merged choices view them
    std::size_t non_empty = 0;

    std::size_t choice_at(std::string_view type) const;  // SIZE_MAX when absent
    std::size_t group_at(std::string_view type) const;
    std::size_t group_size(std::string_view type) const;
};

// Recognises every sheet (context: label, a blank, the sheet name), logs what it found,
// merges ledgers kept in stretches and picks the latest month of the others.
Plan plan_sheets(const std::vector<SheetView>& sheets, std::string_view label, const ProgressLog& log);

// The hidden sheets of a file that hold data, judged: one recognised with its kind's
// signature fields and figures under its money columns is read beside the visible sheets,
// the others are not. The notice names each with its rows of data and what became of it.
struct HiddenSheets {
    std::vector<SheetView> read;
    std::string notice;  // an alert block; empty when no hidden sheet holds data
};
HiddenSheets judge_hidden(const std::vector<SheetView>& hidden, std::string_view label);

// The note in front of a tab whose type has several sheets: merged, or which one was used and why.
std::string multi_sheet_note(const Plan& plan, std::string_view type, bool merged);

// The notice in front of the first tab: the warning, the unused sheets, the failed tabs.
std::string notice(const Plan& plan, const std::vector<std::string>& failed, std::string_view warning);

}  // namespace hj::dash::detail
