// The two views of a case, each a complete self-contained page: the audit flow and the
// workpaper book.
#pragma once

#include "core/dataset.hpp"
#include "core/json.hpp"

namespace hj::workbench {

// The audit-flow page; without a dataset and regression rows the data panels show their empty states.
std::string render_flow(const Json& case_map, const Dataset* dataset = nullptr, const RegressionRows& rows = {});
// The workpaper-book page; computed panels replace the case's own figures for their workpapers.
std::string render_book(const Json& case_map, const Panels& panels = {});

}  // namespace hj::workbench
