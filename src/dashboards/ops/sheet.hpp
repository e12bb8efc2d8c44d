// What every operational report reads from a recognised sheet: where a field sits, which
// rows are data rows, the header texts, and the shares written as whole percentages.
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
#include "intake/adapters.hpp"

namespace hj::dash::ops {

// The column the mapping gives a field; -1 when the field is not mapped.
int column_of(const intake::FieldMapping& m, std::string_view field);
// The mapping's header row; 0 when it has none.
std::size_t header_row_of(const intake::FieldMapping& m);
// The cell of a field in a row; null when the field is not mapped.
const Cell& field_cell(const Row& row, int col);
// The trimmed text form of a cell.
std::string trimmed(const Cell& c);

// The indexes of the rows the record reader turns into records: below the header, not a
// total row, at least one mapped cell filled. Empty without a header.
std::vector<std::size_t> record_rows(std::span<const Row> rows, const intake::FieldMapping& m);

// The trimmed texts of one row (empty when the index lies outside the rows).
std::vector<std::string> header_texts(std::span<const Row> rows, std::size_t index);

// A name and the amount summed for it.
struct Amount {
    std::string name;
    double amount = 0;
};

// Sums by name; names in first-seen order, one hash look-up per addition.
class Tally {
public:
    void add(const std::string& name, double v) {
        auto [it, fresh] = at_.try_emplace(name, list_.size());
        if (fresh) list_.push_back({name, 0});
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
    std::unordered_map<std::string, std::size_t> at_;
    std::vector<Amount> list_;
};

// part ÷ whole × 100 as a whole number, halves to even ("0" when whole is 0).
std::string whole_pct(double part, double whole);
// part ÷ whole × 100 with one decimal ("0" when whole is 0).
std::string pct1(double part, double whole);

}  // namespace hj::dash::ops
