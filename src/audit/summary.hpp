// The case summary: the 16 figures the home page and the batch run show for the current
// case and the last load. One pure function, shared by the bridge and the command line.
#pragma once

#include "core/dataset.hpp"
#include "core/json.hpp"

namespace hj::audit {

// The 16-key summary of the case, the last dataset (null when none), its panels and
// regression rows; keys in the published order.
Json case_summary(const Json& case_map, const Dataset* dataset, const Panels& panels, const RegressionRows& rows);

// "类型 N 行" for every type holding records, joined by U+3000, in first-met order.
std::string tables_text(const Dataset& dataset);

}  // namespace hj::audit
