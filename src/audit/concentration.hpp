// Purchase and sales concentration: invoice amounts grouped by counterparty (matching
// key), the largest groups with their share and nature, and the related share, where
// only confirmed related parties count.
#pragma once

#include <string>
#include <vector>

#include "core/dataset.hpp"
#include "entities/party.hpp"

namespace hj::audit {

struct CounterpartyGroup {
    std::string key;
    std::string display;  // longest display name seen, the first on equal length
    double amount = 0;
    std::size_t display_len = 0;
};

struct Concentration {
    std::vector<CounterpartyGroup> groups;  // descending amount, ties in first-appearance order
    double total = 0;
    double related = 0;  // confirmed related parties only
    // Share of the total; 0 when the total is 0.
    double share(double amount) const { return total == 0 ? 0 : amount / total; }
};

// Groups the lines' readable non-zero amounts by the counterparty in `field`.
Concentration concentrate(const std::vector<const Record*>& lines, const char* field,
                          const entities::PartyResolver& resolver);

// The WP-A02 panel (purchases by supplier), with the orphan count in its note.
Panel wp_a02(const Concentration& c, long long orphans, const entities::PartyResolver& resolver);
// The WP-A03 panel (sales by customer).
Panel wp_a03(const Concentration& c, const entities::PartyResolver& resolver);

}  // namespace hj::audit
