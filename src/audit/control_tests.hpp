// The purchase-cycle control tests. The tool prepares what the invoice data allow — the
// sample, the supplier list, the test attributes and the rule for a deviation — and
// leaves empty the columns only the field work can fill. WP-K02, WP-K04 and WP-K05
// share one sample so that one visit to the archive serves all three.
#pragma once

#include <optional>

#include "audit/parties.hpp"
#include "audit/sampling.hpp"
#include "core/dataset.hpp"

namespace hj::audit {

// Mandatory price comparison: the sample list with the batches that must have one.
Panel wp_k04(const Sample& s);
// Requisition and approval authority: attributes on the sample, judged against the
// tolerable deviation rate (shown empty when not configured).
Panel wp_k02(const Sample& s, std::optional<double> tolerable_rate);
// Three-way match: attributes on the sample.
Panel wp_k05(const Sample& s);
// Supplier admission: every invoice supplier with first and last trade dates.
Panel wp_k03(const Lines& purchases, const PartyLookup& parties);

}  // namespace hj::audit
