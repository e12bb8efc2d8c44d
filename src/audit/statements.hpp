// Workpapers on the client's statements and books: the balance-sheet tie-out (WP-E03),
// the input-VAT transfer-out rate (WP-G01) and receivables by customer (WP-E05).
#pragma once

#include <optional>
#include <string>

#include "audit/parties.hpp"
#include "core/dataset.hpp"

namespace hj::audit {

// A caption in comparable form: white space removed, full-width brackets as ASCII ones.
std::string caption_text(const std::string& item);

// WP-E03 over the financial-statement records.
//
// A total is found by equal caption first and by containment only after that, and a
// caption holding "流动" never stands for a grand total: a standard balance sheet lists
// "流动资产合计" before "资产合计" and containment alone would take the subtotal.
Panel wp_e03(const Table& statement);

// WP-G01 from the voucher journal, else the trial balance; nothing without input VAT.
std::optional<Panel> wp_g01(const Dataset& ds);

// WP-E05 over the receivable records; only confirmed parties count as related.
Panel wp_e05(const Table& receivables, const PartyLookup& parties);

}  // namespace hj::audit
