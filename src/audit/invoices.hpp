// The client's invoices seen from the client: which lines are purchases (the client
// buys), which are sales (the client sells), and how many fit neither.
#pragma once

#include <string>
#include <vector>

#include "core/dataset.hpp"
#include "core/json.hpp"

namespace hj::audit {

struct InvoiceSplit {
    std::vector<const Record*> purchases;  // point into the dataset, input order
    std::vector<const Record*> sales;
    long long orphans = 0;  // client on neither side or on both
};

// The case's client names without white space: client_aliases, or the client alone.
// Throws when the case names no client.
std::vector<std::string> client_names(const Json& case_map);
// Splits the dataset's invoice lines by where a client name occurs (as a substring).
InvoiceSplit split_invoices(const Dataset& ds, const std::vector<std::string>& names);

}  // namespace hj::audit
