// What recognition makes of a client file, sheet by sheet, exactly as a data load does
// it (the one recognition every entry point uses), with plain-language reasons when a
// file cannot be read or a sheet is not recognised. Serves the --inspect batch mode.
#pragma once

#include <filesystem>
#include <string>
#include <string_view>

#include "core/json.hpp"
#include "core/value.hpp"
#include "intake/adapters.hpp"

namespace hj::intake {

// {"name", "rows", "type", "header_row", "data_start", "mapping", "records"} for one sheet;
// `file_base` is the file's name without folder, the first half of the context.
Json inspect_sheet(const Sheet& sheet, std::string_view file_base, Detection* detection = nullptr);

// {"file", "kind", "sheets"} for one file; `why` receives, for each problem found (file
// unreadable, sheet not recognised), one line the auditor can act on.
Json inspect_file(const std::filesystem::path& path, std::string* why);

// Whether the sheet was refused as a financial statement though laid out as one: its rows
// hold no line item of a statement (a tax or social insurance return, a blank form).
bool refused_as_statement(const Detection& d);

// Why a sheet was not recognised, in the auditor's words; empty when it was.
std::string explain_detection(const Detection& d);

}  // namespace hj::intake
