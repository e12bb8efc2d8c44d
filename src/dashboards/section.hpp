// What the analysis router hands the report generators and what they hand back: the
// sheet chosen for each report type, the groups of sheets of one type, the purchase
// sheets, and a tab (label and body). Rows are views into the sheets the router holds
// (or into the rows it merged); they live as long as one analysis.
#pragma once

#include <cstddef>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "core/value.hpp"
#include "intake/adapters.hpp"

namespace hj::dash {

// Where one headline figure came from, so its reader can check it against his own file:
// the columns summed (header text with the column letter, "本币税前金额 (K)"), how many
// rows went in, and which rows were left out and why (合计 rows, voided, cancelled …).
// A generator fills what it knows; the router fills the file and sheet it chose.
struct Basis {
    std::string figure;  // the card's label
    std::string value;   // as the card shows it
    std::string unit;
    std::string file;
    std::string sheet;
    std::vector<std::string> columns;
    std::size_t rows_used = 0;
    std::vector<std::pair<std::string, std::size_t>> left_out;  // reason → rows
    std::string note;                                           // how the columns combine, when not a plain sum
};

// One dashboard tab. Its body holds `kBasisSlot` where the sources of its headline
// figures belong (under the key-figure row); the router renders them there.
struct Section {
    std::string label;
    std::string html;
    std::vector<Basis> basis = {};
};
inline constexpr std::string_view kBasisSlot = "<!--basis-->";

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
