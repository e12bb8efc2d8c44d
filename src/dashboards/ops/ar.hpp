// Receivables aging (应收坏账): per-customer balances, overdue amounts and credit limits
// from a receivables aging list, the risk level of each customer, and the tab that ranks
// them. `aggregate` is the one definition of the receivables figures; the overview
// cockpit calls it too, so a figure never shows two values in one report.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "dashboards/generators.hpp"

namespace hj::dash::ar {

// Above this much overdue for more than 21 days a customer is 高危.
inline constexpr double HIGH_RISK_O21 = 1'000'000;

struct Risk {
    std::string name;
    double bal = 0;  // balance, yuan (0 for a prepayment)
    double ov = 0;   // overdue
    double o21 = 0;  // overdue more than 21 days
    double cr = 0;   // credit limit
    long long tm = 0;  // overdue occurrences in the past year
    bool ol = false;   // over the credit limit
    std::string lvl;   // "高危", "关注" or "正常"
};

struct Aggregate {
    double total = 0;      // receivables (non-negative balances)
    double overdue = 0;
    double overdue21 = 0;
    double prepay = 0;     // negative balances, as positive amounts
    std::vector<Risk> risks;  // first-seen customer order
    std::size_t rows = 0, totals = 0;  // rows read; 合计 rows left out
};

// The receivables figures of an aging list, in yuan.
Aggregate aggregate(RowSpan rows, const FieldMapping& res);

// The whole page: the tab's body in the page frame.
std::string build(RowSpan rows, const FieldMapping& res, std::string_view company);

}  // namespace hj::dash::ar
