// Payroll cost check (人力成本): what each employee costs, who gets the money, and whether
// social insurance looks compliant, from one payroll sheet or a workbook of monthly
// sheets. Column names are never fixed: the name column comes from the field mapping and
// every other column is classified by keyword tables, with identity numbers, counts and
// subtotals kept out of every sum. The cash-flow forecast takes its payroll figures from
// `people_of` and `months_of`, so both tabs agree.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "dashboards/generators.hpp"

namespace hj::dash::payroll {

// A value at or above this is an identity or account number, not money.
inline constexpr double ID_THRESHOLD = 1e8;

// Per person, in yuan.
struct Person {
    std::string name;
    double gross = 0, net = 0, social = 0, bonus = 0, allow = 0, deduct = 0, cost = 0;
};

// Which columns feed which figure; -1 or empty when none.
struct ColumnPlan {
    int gross = -1, net = -1, cost = -1;
    std::vector<int> comp, bonus, allow, social, social_corp, deduct, fallback;
};

// The column names of a sheet: the header row, merged with a second header level below
// it when that row passes the strict test; `levels` is 2 when it was merged.
struct HeaderLine {
    std::vector<std::string> names;
    int levels = 1;
};

// One usable payroll sheet of a set, with its month label.
struct MonthPeople {
    std::string label;  // "7月", or the sheet's own name cut to 10 characters
    std::vector<Person> people;
};

HeaderLine header_line(RowSpan rows, std::size_t header_row);
// Classifies columns by name (and identity numbers by value below the header).
ColumnPlan plan_columns(RowSpan rows, const HeaderLine& head, std::size_t header_row);
// The people of a payroll sheet, in row order; only those with pay or social insurance.
std::vector<Person> people_of(RowSpan rows, const FieldMapping& res);
// True when the largest cost reaches the identity-number threshold: the sums then hold
// numbers that are not money and must not be shown.
bool looks_broken(const std::vector<Person>& people);
// The usable sheets of a set, ordered by the month in their own names (the part after
// the last "·"); sheets without a month last, ties in the given order.
std::vector<MonthPeople> months_of(const std::vector<GroupSheet>& items);

// Whole pages: the tab's body in the page frame.
std::string build(RowSpan rows, const FieldMapping& res, std::string_view company);
std::string build_months(const std::vector<GroupSheet>& items, std::string_view company);

}  // namespace hj::dash::payroll
