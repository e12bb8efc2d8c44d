// Bank flows (资金链): inflow, outflow and net cash of a bank statement in any of the three
// export shapes (debit/credit columns, one signed amount, amount with a direction flag),
// opening and closing balance, month by month, the largest payers and payees. The day
// reading and the date order are shared with the cash-flow forecast.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "dashboards/generators.hpp"
#include "dashboards/ops/sheet.hpp"

namespace hj::dash::bank {

// A day as days since 1970-01-01: a date or date-time, a 1900-system serial number, a text
// starting with year, month and day (separated by - / . 年 月) or exactly YYYYMMDD.
std::optional<std::int64_t> day_of(const Cell& c);

// The figure a cell states: a number, or a text such as "1,234.50" or "¥-5"; none for a
// blank or a note, so an empty balance cell is no balance of 0.
std::optional<double> figure_of(const Cell& c);

// The order to walk records in, given each record's day (none when unknown), as indexes.
// With fewer than max(2, 0.6 × n) known days the file order stays. Otherwise a statement
// exported newest first (its first known day later than its last) is turned round, and
// the records are sorted by day, stable, an unknown day taking the latest known day.
// Turning round first keeps same-day records in the order they happened, so the last
// record is the last transaction either way.
std::vector<std::size_t> date_order(const std::vector<std::optional<std::int64_t>>& days);

struct Flow {
    double in = 0, out = 0;
    double neutral = 0;  // a move between the holder's own accounts: neither in nor out
};

// How the running balance bears out the in/out columns: it moves as their headers say,
// the other way round (then the columns are read the balance's way), neither clearly, or
// too few rows to tell.
enum class BalanceCheck { untested, agrees, swapped, unconfirmed };

using Party = ops::Amount;

struct MonthFlow {
    std::string month;  // YYYY-MM or 未知
    double in = 0, out = 0;
};

struct Statement {
    std::size_t records = 0;
    double in = 0, out = 0;
    double neutral = 0;  // own transfers set apart
    std::size_t neutral_count = 0;
    BalanceCheck sides = BalanceCheck::untested;
    bool has_balance = false;
    double opening = 0, closing = 0;
    std::vector<MonthFlow> months;  // first appearance in date order
    std::vector<Party> payers;      // by money in, highest first (ties first seen)
    std::vector<Party> payees;      // by money out
    std::optional<Party> largest_out;  // the largest single outflow
    std::string largest_out_summary;
    double net() const { return in - out; }
};

// The flow of one record: debit/credit columns first, then a signed amount, then an amount
// read by its direction flag; a flag of "/" or 中性 marks an own transfer (neutral).
Flow flow_of(double credit, double debit, double amount, std::string_view direction);

// Whether a platform's entry type (账务类型) names a move between the holder's own
// accounts (充值, 提现, 零钱通, 理财通, 信用卡还款): neither money in nor money out.
bool is_own_transfer(std::string_view entry_type);
// The statement's figures.
Statement statement_of(RowSpan rows, const FieldMapping& res);

// The whole page: the tab's body in the page frame.
std::string build(RowSpan rows, const FieldMapping& res, std::string_view company);

}  // namespace hj::dash::bank
