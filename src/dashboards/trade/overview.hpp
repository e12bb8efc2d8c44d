// The overview cockpit (总览驾驶舱): figures gathered across the sales ledger, the
// receivables aging list, the inventory list and the purchase sheets into one insight
// data map, the key figures (also what the summary file keeps), the ranked insights, the
// profit cards, the monthly trend and the card on a company that is customer, supplier
// and debtor at once.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "dashboards/generators.hpp"
#include "dashboards/trade/insights.hpp"
#include "dashboards/ui.hpp"

namespace hj::dash::overview {

// The receivables of the best aging list as the overview and the cash-flow forecast
// take them: overdue totals in yuan, and per customer the figures in 万元 (one decimal).
struct Receivables {
    double overdue = 0;    // yuan
    double overdue21 = 0;  // yuan
    std::vector<insights::ArEntry> entries;
};
// None without a receivables aging sheet.
std::optional<Receivables> receivables(const Choices& best);

// Everything the cockpit shows, gathered once.
struct Collected {
    bool sales = false, ar = false, inventory = false, purchases = false;
    double revenue = 0, cost = 0;  // yuan
    bool has_cost = true;          // false: the sales sheet has no cost column, so no margin is stated
    std::vector<ui::MonthPoint> months;
    double overdue = 0, overdue21 = 0;           // yuan
    double stock_total = 0, stock_over60 = 0;    // yuan
    double unhedged = 0;                         // foreign currency units
    insights::Data data;
};

Collected collect(const Choices& best, const PurchaseSheets& purchases);
// The key figures of the collected areas.
std::vector<ui::Kpi> metrics_of(const Collected& c);
std::string body(const Collected& c, std::string_view company);

}  // namespace hj::dash::overview
