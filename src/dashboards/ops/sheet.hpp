// What every operational report reads from a recognised sheet besides its fields: the
// header row and texts, trimmed cell texts, sums by name, and the shares written as whole
// percentages.
// Works on the rows in place, so a report over hundreds of thousands of rows copies none.
#pragma once

#include <algorithm>
#include <cstddef>
#include <span>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "core/value.hpp"
#include "intake/recognise.hpp"

namespace hj::dash::ops {

// The mapping's header row; 0 when it has none.
std::size_t header_row_of(const intake::FieldMapping& m);
// The trimmed text form of a cell.
std::string trimmed(const Cell& c);
// The same without a copy for a text cell: a view into the cell, or into `scratch` for
// any other kind. Valid while both live.
std::string_view trimmed_view(const Cell& c, std::string& scratch);

// Hash maps keyed by text that are looked up with views, so a look-up copies nothing.
struct TextHash {
    using is_transparent = void;
    std::size_t operator()(std::string_view s) const { return std::hash<std::string_view>{}(s); }
};
template <class V>
using TextMap = std::unordered_map<std::string, V, TextHash, std::equal_to<>>;

// A name and the amount summed for it.
struct Amount {
    std::string name;
    double amount = 0;
};

// Sums by name; names in first-seen order, one hash look-up per addition.
class Tally {
public:
    void add(std::string_view name, double v) {
        auto it = at_.find(name);
        if (it == at_.end()) {
            it = at_.emplace(std::string(name), list_.size()).first;
            list_.push_back({std::string(name), 0});
        }
        list_[it->second].amount += v;
    }
    const std::vector<Amount>& seen() const { return list_; }
    // By amount, highest first; equal amounts in first-seen order.
    std::vector<Amount> ranked() const {
        std::vector<Amount> out = list_;
        std::stable_sort(out.begin(), out.end(), [](const Amount& a, const Amount& b) { return a.amount > b.amount; });
        return out;
    }

private:
    TextMap<std::size_t> at_;
    std::vector<Amount> list_;
};

// A money column a tab reads: its field and the name the user knows it by.
struct MoneyColumn {
    std::string_view field;
    std::string_view name;
};
// The one sentence, as an alert block, of a tab that read no figure at all from a
// recognised sheet: the money columns that were not found (and the columns that were),
// or the found one under which no figure but 0 stands. `kind` names the sheet (银行流水).
std::string nothing_read(std::string_view kind, const intake::FieldMapping& m, std::span<const MoneyColumn> columns);

// part ÷ whole × 100 as a whole number, halves to even ("0" when whole is 0).
std::string whole_pct(double part, double whole);
// part ÷ whole × 100 with one decimal ("0" when whole is 0).
std::string pct1(double part, double whole);

}  // namespace hj::dash::ops
