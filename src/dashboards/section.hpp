// What the analysis router hands the report generators and what they hand back: the
// sheet chosen for each report type, the groups of sheets of one type, the purchase
// sheets, and a tab (label and body). Rows are views into the sheets the router holds
// (or into the rows it merged); they live as long as one analysis.
#pragma once

#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "core/value.hpp"
#include "intake/adapters.hpp"

namespace hj::dash {

// One dashboard tab.
struct Section {
    std::string label;
    std::string html;
};

// The sheet (or merged set of sheets) that stands for one report type.
struct Choice {
    std::string type;
    std::string sheet;
    std::span<const Row> rows;
    intake::FieldMapping mapping;
    int score = 0;
};
// Per-type choices, in the order the types were first met.
using Choices = std::vector<Choice>;
// The choice of a type; null when the type was not recognised.
const Choice* find_choice(const Choices& best, std::string_view type);

// One sheet of a type group (also the by-month items of the payroll report).
struct GroupSheet {
    std::string sheet;
    std::span<const Row> rows;
    intake::FieldMapping mapping;
};
struct TypeGroup {
    std::string type;
    std::vector<GroupSheet> sheets;
};
using TypeGroups = std::vector<TypeGroup>;
// The group of a type; null when the type was not recognised.
const TypeGroup* find_group(const TypeGroups& groups, std::string_view type);

// A sheet taken as a purchase ledger.
struct NamedRows {
    std::string name;
    std::span<const Row> rows;
};
using PurchaseSheets = std::vector<NamedRows>;

}  // namespace hj::dash
