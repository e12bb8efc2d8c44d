// Sales profitability (盈利分析): revenue, cost and gross profit per sales record, the
// ledger's totals and loss orders, the monthly trend, product and customer rankings, the
// loss root cause, the price scatter of one product, and department and industry totals
// from an optional detail sheet without costs. The per-record rules are shared with the
// profit-and-loss statement and the overview.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "core/dataset.hpp"
#include "dashboards/generators.hpp"
#include "dashboards/ui.hpp"

namespace hj::dash::sales {

struct RevCost {
    double revenue = 0;
    double cost = 0;
};

// Where the sales fields sit in a sheet's rows (-1 when a field is not mapped), so a
// long ledger is read in place instead of record by record.
struct Columns {
    int date, customer, product, qty, sale_price, sale_amount, cost_price, cost_amount, gross;
    explicit Columns(const FieldMapping& res);
};
// Revenue = sale_amount, or qty × sale_price when that is 0; cost = cost_amount, or
// qty × cost_price when that is 0; read from a data row of the mapped sheet.
RevCost rev_cost(const Row& row, const Columns& c);
// The row's own gross column when it holds a non-empty, non-zero value (it carries
// freight and taxes the books already count); otherwise revenue − cost.
double gross(const Row& row, const Columns& c, double revenue, double cost);

// The rows that are sales, and what the figures read from them can state. Every reader of
// a sales sheet (this tab, customers, the overview, the income statement) counts these
// rows and no others.
struct Basis {
    std::vector<std::size_t> rows;  // record rows that are sales, in row order
    bool has_cost = true;           // false: no cost column is mapped, so no margin can be stated
    bool vat_inclusive = false;     // revenue comes from a tax-inclusive column
    long long set_apart = 0;        // voided, closed or cancelled lines, not sales
    double set_apart_revenue = 0;
    std::vector<std::string> total_groups;  // customer values whose rows repeat the others' sum
    long long total_group_rows = 0;
    long long subtotal_rows = 0;  // lines without an item that repeat the sum of the lines next to them
};
// A line whose status says 作废, 关闭, 取消 or 退款成功 is set apart. A customer value
// (全平台, 全部 ...) whose rows repeat, product by product, the sum of the other customers'
// rows is a total and is left out, as is one named as all of them. A line without an item
// name (or named as a category) whose amount is the sum of the run of item lines above or
// below it, or of every item line above it, is an unlabelled subtotal and is left out.
Basis basis_of(RowSpan rows, const FieldMapping& res);
// Where a figure read from the sales rows came from: the revenue columns (with the cost
// columns when `with_cost`), the sales rows, and the rows left out (合计 rows as `totals`
// counts them, lines set apart, rows of a total customer).
dash::Basis figure_basis(const ui::Kpi& card, const Basis& b, const FieldMapping& res, std::size_t totals,
                         bool with_cost, std::string note = "");
// The sentences that say on which basis the figures stand: no cost column, revenue with
// VAT, lines set apart, total rows left out. Mark-up; empty when there is nothing to say.
std::string basis_notes(const Basis& b);

// Totals of one product or customer.
struct Group {
    std::string key;  // trimmed text, "（空）" when empty
    double revenue = 0;
    double gross = 0;
    long long records = 0;
    long long losses = 0;  // records with negative gross profit
};

struct RootCause {
    long long below_n = 0;  // sold under the cost price
    double below_loss = 0;
    long long other_n = 0;
    double other_loss = 0;
};

struct Spread {
    std::string product;
    long long count = 0;
    double min = 0;
    double max = 0;
    double mean = 0;
    double cv = 0;  // population standard deviation ÷ mean × 100
};

struct Figures {
    double revenue = 0;
    double cost = 0;
    double gross = 0;
    long long n = 0;
    long long losses = 0;
    double loss_amount = 0;  // sum of the negated negative gross profits
    double margin = 0;       // %, one decimal
    double loss_rate = 0;    // %, one decimal
    long long every = 0;     // one loss order in every so many; 0 without losses
    std::vector<ui::MonthPoint> months;  // empty without a date column
    std::vector<Group> products;         // by gross profit descending
    std::vector<Group> customers;        // by gross profit descending; empty without a customer column
    bool has_customer = false;
    Basis basis;
    std::optional<RootCause> root;       // with sale and cost price columns
    std::optional<std::vector<Spread>> spreads;  // with sale price and product columns; by CV descending
};

// Department and industry sales of the detail sheet, name -> amount in sheet order.
struct Detail {
    std::vector<std::pair<std::string, double>> departments;
    std::vector<std::pair<std::string, double>> industries;
};

Figures compute(RowSpan rows, const FieldMapping& res);
// The plain-language findings, in their fixed order.
std::vector<ui::Alert> findings(const Figures& f);
// The detail sheet's department and industry totals; none when it cannot be read.
std::optional<Detail> parse_detail(RowSpan rows);
// The section body.
std::string body(const Figures& f, std::string_view company, const std::optional<Detail>& detail);

// A whole page around the body (without detail sheet).
std::string build(RowSpan rows, const FieldMapping& res, std::string_view company);

}  // namespace hj::dash::sales
