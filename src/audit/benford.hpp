// Digit analysis of the voucher journal by account subject (WP-E08): the first-two-
// digits Benford test and the share of whole-thousand amounts. It ranks subjects for
// manual sampling and concludes nothing by itself.
#pragma once

#include <array>
#include <optional>

#include "core/dataset.hpp"

namespace hj::audit {

// Expected share of each first-two-digits value 10…99 (index d − 10).
const std::array<double, 90>& benford_table();

// The first-two-digits value 10…99 of a positive amount, read from its fixed-point
// text with ten decimals (1234.5 -> 12, 0.05 -> 50, 5 -> 50); nothing when none.
std::optional<int> first_two_digits(double amount);

// Mean absolute deviation of the observed pair counts from the expected shares.
double benford_mad(const std::array<long long, 90>& counts, long long pairs);

// The verdict for a subject: too few pairs, or the band of its MAD.
const char* benford_verdict(std::optional<double> mad);

// WP-E08 over the voucher-journal records.
Panel wp_e08(const Table& journal);

}  // namespace hj::audit
