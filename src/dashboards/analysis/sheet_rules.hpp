// Rules on one sheet shared by the pre-check and the analysis: the purchase-ledger test,
// and the first rows that recognition looks at.
#pragma once

#include <cstddef>
#include <span>
#include <string_view>

#include "core/value.hpp"

namespace hj::dash {

// Rows a sheet's type is recognised from.
inline constexpr std::size_t kDetectRows = 20;

// True when, within the first 12 rows, one row's non-empty cell texts joined hold at
// least two of the purchase-ledger words (金额, 单价, 数量, 采购额 ...). A name alone is not enough.
bool looks_like_purchase(std::span<const Row> rows);

// True when the sheet's own name holds 采购 and its rows look like a purchase ledger.
bool is_named_purchase_sheet(std::string_view full_name, std::span<const Row> rows);

// The first rows recognition looks at.
std::span<const Row> detect_rows(std::span<const Row> rows);

}  // namespace hj::dash
