// Inventory aging (库存库龄): how much cash the stock ties up, in which categories, and
// how much of it is older than 60 days. `aging_cols` and `over60_of` are the one
// definition of the 60-day figure; the overview cockpit uses them too.
#pragma once

#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "dashboards/generators.hpp"

namespace hj::dash::inventory {

struct AgingCols {
    int within30 = -1;  // first header holding both 30以内 and 金额
    int within45 = -1;  // first header holding both 45以内 and 金额
    bool any() const { return within30 >= 0 || within45 >= 0; }
};

struct Item {
    std::string name;
    double amt = 0;  // yuan
    double qty = 0;
    double over60 = 0;
};

struct Stock {
    bool aging = false;       // aging columns were found
    bool money = true;        // an amount or unit-cost column was found; else quantities only
    std::vector<Item> items;  // by amount (by quantity without money), highest first; ties in sheet order
    double total = 0, top5 = 0, over60 = 0;
    double qty = 0;               // closing quantity over the items
    int negatives = 0;            // items whose book value is below zero
    double negative_total = 0;    // yuan
};

// The two aging columns of a header row, found by their text.
AgingCols aging_cols(RowSpan rows, std::size_t header_row);
// The amount older than 60 days: the amount less the row's 30- and 45-day amounts, never
// below 0. The age buckets are disjoint and the 60-day bucket of these exports holds
// the older goods, so the figure is derived rather than read from a bucket.
double over60_of(const Row& row, double amount, const AgingCols& cols);

// The stock items of an inventory list. A list read by account code (a quantity-and-amount
// ledger) counts the stock accounts' (14xx) lowest rows only, so that no balance is added
// twice and fixed assets are left out; a 贷 side makes a balance negative.
Stock stock_of(RowSpan rows, const FieldMapping& res);

// The whole page: the tab's body in the page frame.
std::string build(RowSpan rows, const FieldMapping& res, std::string_view company);

}  // namespace hj::dash::inventory
