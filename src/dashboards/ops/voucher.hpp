// Voucher journal check (账务体检): where the money is booked, who keeps the books, whether
// debits and credits balance overall and voucher by voucher, and whether some vouchers are
// abnormally large. Journals write date and voucher number on a voucher's first line only,
// so those are filled down before lines are grouped into vouchers.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "dashboards/generators.hpp"
#include "dashboards/ops/sheet.hpp"

namespace hj::dash::voucher {

struct Voucher {
    std::string no;    // "(无号)" for an empty number
    std::string date;  // first non-empty date
    std::string by;    // first non-empty preparer
    double dr = 0, cr = 0;
};

using ops::Amount;

struct Journal {
    std::string missing;  // why there is nothing to check; empty when there is
    bool ledger = false;  // a subject ledger (a 余额 or 方向 column), not a journal
    std::size_t entries = 0;
    double dr = 0, cr = 0;
    std::vector<Voucher> vouchers;          // first-seen order
    std::vector<Amount> classes;            // debit by subject class, highest first
    std::vector<Amount> preparers;          // entries per non-empty preparer, first seen
    std::vector<Amount> months;             // debit by month, ascending
    std::vector<std::string> unbalanced;    // voucher numbers, first-seen order
    std::string date_col, no_col, subject_col, debit_col, credit_col;  // "header (K)"; empty when absent
};

// The class of a subject text such as "1403 原材料" or "22210101 应交税费-应交增值税".
std::string subject_class(std::string_view subject);

// The journal's figures.
Journal journal_of(RowSpan rows, const FieldMapping& res);

// The whole page: the tab's body in the page frame.
std::string build(RowSpan rows, const FieldMapping& res, std::string_view company);

}  // namespace hj::dash::voucher
