// Customer concentration (客户): sales and gross profit per customer, the Pareto ABC
// classes, the share of the ten and twenty largest, findings on concentration and on
// high-volume customers that earn almost nothing, and the best and loss-making customers.
// Gross profit here is always revenue − cost, whatever gross column the ledger has.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "dashboards/generators.hpp"
#include "dashboards/trade/sales.hpp"
#include "dashboards/ui.hpp"

namespace hj::dash::customer {

struct Item {
    std::string name;  // trimmed, "（空）" when empty
    double sales = 0;
    double gp = 0;  // revenue − cost
    long long orders = 0;
    long long losses = 0;  // records with revenue − cost below 0
    double rate = 0;       // gp ÷ sales × 100, one decimal
    char cls = 'C';        // 'A', 'B' or 'C'
};

struct Figures {
    std::vector<Item> items;  // by sales descending, ties in first-appearance order
    sales::Basis sales_rows;  // the sales rows the figures stand on
    double total = 1;         // sum of sales; 1 when that is 0
    double top10 = 0;         // whole per cent
    double top20 = 0;
    long long a = 0, b = 0, c = 0;
    bool has_cost = true;  // false: the ledger has no cost column, so no gross profit is shown
};

Figures compute(RowSpan rows, const FieldMapping& res);
// Customers aggregated in first-appearance order (no classes yet).
std::vector<Item> aggregate(RowSpan rows, const FieldMapping& res);
std::vector<ui::Alert> findings(const Figures& f);
std::string body(const Figures& f, std::string_view company);
// A whole page around the body.
std::string build(RowSpan rows, const FieldMapping& res, std::string_view company);

}  // namespace hj::dash::customer
