// The account-balance report: from one trial balance, a simplified income statement, a
// cash-chain snapshot, six key figures and a short health check, picked by the national
// four-digit account codes (with a name fallback for profit-and-loss accounts whose code
// differs between charts). A sheet with balances only gives a balance snapshot; a sheet
// with neither flows nor balances gives a page that says which export to ask for.
// Amounts are collected in yuan and shown in 万元 with one decimal.
#pragma once

#include <map>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "core/value.hpp"
#include "dashboards/section.hpp"

namespace hj::dash::kmye {

inline constexpr std::string_view TAB = "利润与资金";

// Column positions in a trial balance's header; -1 when absent.
struct Columns {
    int code = -1;
    int name = -1;
    int dr = -1;   // debit flow
    int cr = -1;   // credit flow
    int edr = -1;  // debit period-end balance
    int ecr = -1;  // credit period-end balance
    // Without balance columns by side: the period-end side (借 / 贷 / 平) and its amount.
    int edir = -1;
    int eamt = -1;
    // Neither: one signed period-end balance column. What its sign means is read from the
    // rows (settle_sign): 'd' positive is a debit balance for every account, 'o' positive
    // is a balance on the account's own side, '?' the rows do not say, so it is not read.
    int ebal = -1;
    char sign = 0;
};

// Bank and long-term loan accounts (短期借款, 长期借款), in both charts.
inline constexpr std::string_view LOAN_CODES[] = {"2001", "2501"};

// Bucket name -> yuan; a missing bucket reads 0.
struct Buckets {
    std::map<std::string, double, std::less<>> v;
    double operator[](std::string_view name) const;
    void add(std::string_view name, double amount);
    // Cash accounts whose period-end balance is on the credit side ("1001 库存现金", yuan < 0):
    // cash cannot be negative, so each is a finding of its own even when the sum is not.
    std::vector<std::pair<std::string, double>> negative_cash;
    // Why the period-end balances could not be read; empty when they were. Unread balances
    // are shown as unknown, never as zero.
    std::string balances_missing;
    // Where each bucket came from: its accounts ("6001 主营业务收入") and the columns read
    // ("本期发生额·贷方 (F)").
    std::map<std::string, std::vector<std::string>, std::less<>> accounts, columns;
};

struct Diagnosis {
    bool has_flow = false;
    bool has_endbal = false;
    std::vector<std::string> codes;  // the four-digit codes below the header, first-met order
    int n_top = 0;
};

struct Model {
    std::string mode;  // "full", "balance" or "partial"
    Buckets acc;
};

// A cell read as yuan: accounting parentheses, full-width digits, separators, currency
// signs and 元 allowed; 0 when unreadable. (No 千/万 multipliers: ledgers print yuan.)
double num(const Cell& v);
// The columns of a header (labels compared as plain substrings).
Columns locate_cols(const std::vector<std::string>& header);
// The same over a raw row's cell texts.
Columns locate_cols(const Row& row);
// With one signed balance column, what its sign means, read from the accounts that close
// on the credit side (liabilities, allowances): mostly negative → 'd', mostly positive →
// 'o', no such balance → 'd' (both readings agree), mixed → '?'.
Columns settle_sign(Columns c, std::span<const Row> rows, std::size_t data_start);
// A row's period-end balance on one side ('d' or 'c'): the side's column, the amount when
// the row's direction names that side (平 and anything else read 0), or the signed balance
// as its sign says (0 when the sign cannot be read).
double closing_side(const Row& row, const Columns& c, char side);
// The buckets of a trial balance.
Buckets extract(std::span<const Row> rows);
// Which column kinds and which four-digit codes the sheet has.
Diagnosis diagnose(std::span<const Row> rows);
// The mode and the buckets.
Model model(std::span<const Row> rows);

// ---- the computed report ----

struct Figure {  // a key figure
    std::string label;
    double value = 0;
    std::string unit;
    std::string tone;  // "blue", "good", "warn", "bad"
};
struct Line {  // an income-statement or cash-chain line
    std::string label;
    double value = 0;
    std::string kind;  // "data", "calc" or "net"
};
struct Conclusion {
    std::string tone;  // "bad", "warn" or "good"
    std::string tag;
    std::string message;  // plain text
};
struct Report {
    std::string mode;  // "full" or "balance"
    std::vector<Figure> figures;
    std::vector<Line> income;
    std::vector<Line> cash_chain;
    std::vector<Conclusion> checks;
    bool banner = false;  // the balance-only banner
};

// The figures, lines and conclusions of a full or balance report.
Report build(const Buckets& acc, std::string_view mode);
// The page of a report (company already cleaned of mark-up characters; escaped here).
std::string html(std::string_view company, std::string_view period, const Report& r);
// The page that tells the bookkeeper which export is needed.
std::string partial_export_page(std::string_view company, std::string_view period, const Diagnosis& d);

// `hengjian --kmye FILE`: writes 策览_科目余额表版.html beside the file, prints its path.
int kmye_cli(const std::vector<std::string>& args);

}  // namespace hj::dash::kmye
