// Two workpapers on the client's invoices: the price paid to confirmed related
// suppliers against the third-party median of the same specification and quarter
// (WP-C01), and two-way trading with one counterparty in one year (WP-C03).
#pragma once

#include <string>

#include "audit/parties.hpp"
#include "core/dataset.hpp"

namespace hj::audit {

// Specification of a product text: white space removed, letters upper-cased.
std::string spec_text(const std::string& product);

// Median of a non-empty list of prices (mean of the two middle ones for an even count).
double median(std::vector<double> prices);

// WP-C01 over the purchase lines. Candidates are neither benchmark nor tested line.
Panel wp_c01(const Lines& purchases, const PartyLookup& parties);

// WP-C03 over the purchase and sales lines. Rows of the same year and the same larger
// amount are ordered by display name, then by grouping key (code-point order).
Panel wp_c03(const Lines& purchases, const Lines& sales, const PartyLookup& parties);

}  // namespace hj::audit
