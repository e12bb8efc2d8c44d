/*
 * Keeps the word list behind the purchase-ledger test and the cap on rows used for type
 * recognition.
 */
#include "dashboards/analysis/sheet_rules.hpp"

#include <algorithm>
#include <array>
#include <string>

#include "core/text.hpp"
#include "dashboards/analysis/names.hpp"

namespace hj::dash {

namespace {

constexpr auto PURCHASE_COLS = std::to_array<std::string_view>({
    "金额", "单价", "数量", "采购额", "价税", "含税", "总价", "货款", "付款",
});

}  // namespace

bool looks_like_purchase(std::span<const Row> rows) {
    // Each row is judged alone, so 金额 in row 1 and 单价 in row 2 give false.
    for (std::size_t r = 0; r < rows.size() && r < 12; ++r) {
        std::string joined;
        for (const Cell& c : rows[r])
            if (!is_empty(c)) joined += cell_text(c);
        int hits = 0;
        // Matching is by substring, so one header 含税金额 holds both 含税 and 金额 and gives two hits.
        for (std::string_view w : PURCHASE_COLS) hits += text::contains(joined, w) ? 1 : 0;
        if (hits >= 2) return true;
    }
    return false;
}

bool is_named_purchase_sheet(std::string_view full_name, std::span<const Row> rows) {
    return text::contains(own_sheet_name(full_name), "采购") && looks_like_purchase(rows);
}

std::span<const Row> detect_rows(std::span<const Row> rows) { return rows.first(std::min(rows.size(), kDetectRows)); }

}  // namespace hj::dash
