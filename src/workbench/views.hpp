// The two views of a case, each a complete self-contained page: the audit flow and the
// workpaper book.
#pragma once

#include "core/dataset.hpp"
#include "core/json.hpp"

namespace hj::workbench {

// The audit-flow page; without a dataset and regression rows the data panels show their
// empty states. Throws with a message naming the member the case lacks.
std::string render_flow(const Json& case_map, const Dataset* dataset = nullptr, const RegressionRows& rows = {});
// The same, and on success records each phase's gate as `gate_ok` in the case (computed
// for P0 and P1, the phase's own value for the others).
std::string render_flow(Json& case_map, const Dataset* dataset = nullptr, const RegressionRows& rows = {});
// The workpaper-book page; computed panels replace the case's own figures for their
// workpapers. Throws with a message naming the member the case lacks.
std::string render_book(const Json& case_map, const Panels& panels = {});

}  // namespace hj::workbench
