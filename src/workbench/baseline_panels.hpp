// The book's case-sourced panels: the figures the case records as already verified with
// the client (its baseline), shown for WP-A02, WP-A03, WP-C02, WP-D02 and WP-G01 until a
// computed panel takes their place. Each is labelled with its source, so no reader takes
// a copied figure for one the tool computed.
#pragma once

#include <string>
#include <utility>
#include <vector>

#include "core/json.hpp"

namespace hj::workbench {

// (workpaper id, panel markup) for the five baseline panels, in that order. Throws with
// a message naming the member when 买卖价差率 or 加工成本率 is present but not a number,
// or an element of 研发费用率逐年 is not a triple of numbers.
std::vector<std::pair<std::string, std::string>> baseline_panels(const Json& case_map);

}  // namespace hj::workbench
