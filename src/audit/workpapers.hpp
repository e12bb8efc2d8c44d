// The workpapers that follow concentration in panel order: price comparison and two-way
// trading, the statement, voucher, tax and receivables workpapers, and the purchase
// control tests on one seeded sample. Which of them the loaded tables allow is decided
// here; the computation driver calls this between WP-A03 and WP-K07.
#pragma once

#include "audit/invoices.hpp"
#include "core/dataset.hpp"
#include "core/json.hpp"
#include "entities/party.hpp"

namespace hj::audit {

// Appends WP-C01 … WP-K05 as the data allow. With purchase lines it reads the audit
// spec and throws, naming audit_spec.json, when that cannot be read.
void append_workpapers(Panels& panels, const Dataset& ds, const Json& case_map, const InvoiceSplit& inv,
                       const entities::PartyResolver& resolver);

}  // namespace hj::audit
