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

// Which columns feed which figure; -1 or empty when none. `social` holds every social
// column that is not the employer's; `social_own` the part of it that is plainly the
// employee's own share (withheld from pay, never an employer cost).
struct ColumnPlan {
    int gross = -1, net = -1, cost = -1;
    std::vector<int> comp, bonus, allow, social, social_own, social_corp, deduct, fallback;
};

// The column names of a sheet: the header row, merged with a second header level below
// it when that row passes the strict test; `levels` is 2 when it was merged. `groups`
// holds, per column, the upper-level title it was merged under (empty when none).
struct HeaderLine {
    std::vector<std::string> names;
    std::vector<std::string> groups;
    int levels = 1;
};

// One month of a payroll set (or one undated sheet), with its label.
struct MonthPeople {
    std::string label;  // "2023年6月" from a date row, "7月" from a sheet name, or the sheet's own name cut to 10 characters
    std::vector<Person> people;
    bool dated = false;           // the month was read from a date above a header row
    bool month_known = false;     // dated, or a month in the sheet's name
    bool social_columns = false;  // some sheet of the month has a social or housing-fund column, even all zero
    bool social_withheld = false; // some social column was read as the employee's own share
    std::string how;              // how sheets of this month were taken together; empty when nothing was merged
    // Where its figures came from: the sheets, the columns that made 应发 and the social
    // ones ("header (K)"), and the 合计 rows passed over.
    std::vector<std::string> sheets, gross_columns, social_columns_read;
    std::size_t totals = 0, repeated = 0;  // 合计 rows passed over; people of a sheet that repeats another
};

HeaderLine header_line(RowSpan rows, std::size_t header_row);
// Classifies columns by name (and identity numbers by value below the header).
ColumnPlan plan_columns(RowSpan rows, const HeaderLine& head, std::size_t header_row);
// The people of a payroll sheet, in row order; only those with pay or social insurance.
// A sheet of stacked blocks (each with its own header row) gives the people of every block.
std::vector<Person> people_of(RowSpan rows, const FieldMapping& res);
// True when the largest cost reaches the identity-number threshold: the sums then hold
// numbers that are not money and must not be shown.
bool looks_broken(const std::vector<Person>& people);
// The months of a set of payroll sheets. A block's month comes from a date above its
// header row, else from a month in the sheet's own name (the part after the last "·");
// a sheet with neither is a period of its own, labelled by its name. Parts of one dated
// month are one month (a person in two of them is one person); a sheet repeating another
// (same people, same gross) is counted once. Ordered by month; undated sheets last, ties
// in the given order.
std::vector<MonthPeople> months_of(const std::vector<GroupSheet>& items);

// Whole pages: the tab's body in the page frame.
std::string build(RowSpan rows, const FieldMapping& res, std::string_view company);
std::string build_months(const std::vector<GroupSheet>& items, std::string_view company);

}  // namespace hj::dash::payroll
