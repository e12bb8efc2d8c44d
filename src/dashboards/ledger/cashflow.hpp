// The cash-flow forecast: a three-month rolling forecast of the funds at each month's
// end (opening + receipts + financing − payables − loan repayments − fixed expenses),
// pre-filled from whatever the load holds (bank balance or trial-balance cash,
// receivables and their overdue part, payroll cost, payables, bank loans); the page's
// script recalculates on every edit.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "dashboards/generators.hpp"

namespace hj::dash::cashflow {

inline constexpr std::string_view TAB = "现金流预测";

struct Month {
    std::string label;  // "1月"
    std::string key;    // "2025-01"
};

// Where the opening cash came from.
enum class CashSource { bank, trial_balance, none };

// Whether the load holds a bank statement, and whether one of them keeps a balance column.
enum class Statement { none, without_balance, with_balance };
// The pre-filled values, in 万元 with one decimal.
struct Prefill {
    double cash = 0, ar = 0, over = 0, sal = 0, ap = 0, loan = 0;
    CashSource source = CashSource::none;
    Statement statement = Statement::none;
    double receipts[3] = {0, 0, 0};
    double payables[3] = {0, 0, 0};
    std::vector<Month> months;
};

// The balance of the last bank transaction in date order (yuan); 0 without one.
double bank_cash(const Choices& best, const TypeGroups* groups);
// Which bank statement the load holds.
Statement statement_kind(const Choices& best, const TypeGroups* groups);
// Receivables total and overdue (yuan) of the best aging list.
std::pair<double, double> ar_total(const Choices& best);
// The payroll cost of one month (yuan): the latest month when payroll comes by month.
double salary_month(const Choices& best, const TypeGroups* groups);

struct TrialBalanceFigures {
    bool read = false;
    double cash = 0, ap = 0, loans = 0;  // yuan
};
// Cash, payables and bank loans (2001 + 2501) of the best trial balance.
TrialBalanceFigures kmye_acc(const Choices& best);

// The current month and the next two, from a year and month.
std::vector<Month> months_from(int year, int month);
// Every pre-filled value; `year`/`month` are today's.
Prefill prefill(const Choices& best, const TypeGroups* groups, int year, int month);
// The tab body.
std::string body(const Prefill& p, std::string_view company);

}  // namespace hj::dash::cashflow
