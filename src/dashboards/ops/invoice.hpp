// Invoice analysis (收入(发票) / 采购(发票)): decides from the list itself whether it holds
// the company's sales or purchase invoices, then sums it by counterparty, product and
// month.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "dashboards/generators.hpp"
#include "dashboards/ops/sheet.hpp"

namespace hj::dash::invoice {

// The words that follow from the direction of the list.
struct Direction {
    const char* name;          // "销项" or "进项"
    const char* own_field;     // the field holding the own company
    const char* other_field;   // the field holding the counterparty
    const char* party_word;    // R: "客户" or "供应商"
    const char* amount_word;   // W: "收入" or "采购"
};

using Share = ops::Amount;

struct Summary {
    const Direction* dir = nullptr;
    std::string own;            // the most frequent name on the own side
    std::size_t records = 0;
    double total = 0;
    std::size_t parties = 0;    // counterparties other than （空）
    std::vector<Share> ranking;   // counterparties by amount, highest first (ties first seen)
    std::vector<Share> products;  // likewise
    std::vector<Share> months;    // first appearance; 未知 without a readable date
};

// The invoice list's figures; `company` stands in for the own company when the own side
// names nobody.
Summary summary_of(RowSpan rows, const FieldMapping& res, std::string_view company);

// The whole page: the tab's body in the page frame.
std::string build(RowSpan rows, const FieldMapping& res, std::string_view company);

}  // namespace hj::dash::invoice
