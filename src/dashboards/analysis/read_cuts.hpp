// What the reader left out of a file, told where the analysis tells things: one progress
// line per sheet not read whole (and per refusal), and an alert put first in the report's
// notice, so that figures computed from part of a ledger never pass for the whole.
#pragma once

#include <string>
#include <string_view>

#include "dashboards/analysis/analysis.hpp"
#include "intake/router.hpp"

namespace hj::dash {

// Logs what was left out of `book` (read from the file named `file`) and gives the alert
// block for the report; logs nothing and gives empty text when the file was read whole.
std::string read_cut_warning(const intake::Workbook& book, std::string_view file, const ProgressLog& log);

}  // namespace hj::dash
