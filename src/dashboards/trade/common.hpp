// Small helpers the trade reports share: the rounding they show figures with and the
// key a customer or product is grouped under.
#pragma once

#include <string>
#include <string_view>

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

}  // namespace hj::dash::trade
