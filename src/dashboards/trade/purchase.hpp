// Purchases and exchange rates (采购/汇率): purchase ledgers of a trading company read
// with their own column search (several header levels, continuation rows that leave the
// supplier, currency and status blank), the unhedged foreign-currency exposure, the
// status of letters of credit, supplier concentration with suspected related parties
// marked, and the price gaps between suppliers of one product grade.
#pragma once

#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "dashboards/generators.hpp"
#include "dashboards/ui.hpp"

namespace hj::dash::purchase {

struct Purchase {
    std::string supplier;  // carried down from the last non-empty supplier cell
    std::string currency;  // carried down; non-empty means a foreign purchase
    std::string product;
    double qty = 0;
    double price = 0;
    double amt = 0;  // qty × price
    std::string status;  // letter-of-credit status, carried down
    std::string lock;    // hedging method, carried down
};

// Name -> amount, in order of first appearance.
using Totals = std::vector<std::pair<std::string, double>>;

struct Gap {
    std::string product;
    double lowest = 0;
    double highest = 0;
    double gap = 0;            // (highest − lowest) ÷ lowest × 100
    long long suppliers = 0;  // before dropping outliers
};

struct Figures {
    bool foreign = false;   // any record with a currency
    bool domestic = false;  // any record without one
    double foreign_total = 0;
    double unhedged = 0;  // hedging text containing 不锁, or empty
    Totals foreign_suppliers;
    Totals statuses;  // an empty status counts as 未标注
    double domestic_total = 0;
    Totals domestic_suppliers;
    std::vector<Gap> gaps;  // by gap descending
};

// The purchase records of one sheet; none without a supplier or a quantity column.
std::vector<Purchase> parse(RowSpan rows);
// A company name without bracketed parts and one trailing organisation suffix.
std::string norm_co(std::string_view name);
// Whether a supplier looks related to a sales customer: its normalised name contains, or
// is contained in, a non-empty normalised customer name.
bool is_related(std::string_view name, const std::vector<std::string>& customers_normalised);

Figures compute(const PurchaseSheets& sheets);
std::string body(const Figures& f, const std::vector<std::string>& customers_normalised);

}  // namespace hj::dash::purchase
