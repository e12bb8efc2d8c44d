// Small helpers the trade reports share: the rounding they show figures with and the
// key a customer or product is grouped under.
#pragma once

#include <functional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "core/value.hpp"

namespace hj::dash::trade {

// Rounded to `digits` decimals from the exact binary value, exact ties to even.
double round_to(double v, int digits);
// Rounded to a whole number, ties to even.
double round0(double v);
// The value with one decimal ("12.0"), as a rounded figure reads in a sentence.
std::string one_decimal(double v);
// The value rounded to a whole number, without separators ("12").
std::string whole(double v);
// The first n characters of a client text, escaped for mark-up.
std::string esc_head(std::string_view s, std::size_t n);
// The trimmed text of a cell, "（空）" when that is empty.
std::string group_key(const Cell& c);
// The same key as a view: into the cell's own text when it needs no trimming, else into
// `buf`. Grouping hundreds of thousands of rows this way copies no text per row.
std::string_view group_key_view(const Cell& c, std::string& buf);

// Items grouped under a text key, kept in order of first appearance; looked up by view.
template <class Item>
class Grouped {
public:
    // The item of a key, made by make(key) on its first appearance.
    template <class Make>
    Item& at(std::string_view key, Make make) {
        auto it = index_.find(key);
        if (it == index_.end()) {
            it = index_.emplace(std::string(key), items_.size()).first;
            items_.push_back(make(it->first));
        }
        return items_[it->second];
    }
    std::vector<Item>& items() { return items_; }

private:
    struct Hash {
        using is_transparent = void;
        std::size_t operator()(std::string_view s) const { return std::hash<std::string_view>{}(s); }
    };
    std::unordered_map<std::string, std::size_t, Hash, std::equal_to<>> index_;
    std::vector<Item> items_;
};

}  // namespace hj::dash::trade
