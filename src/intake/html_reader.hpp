// The HTML table reader: every completed table of an HTML page (as some systems export
// under an ".xls" name) as a sheet of trimmed text cells, named 表1, 表2, ….
#pragma once

#include <filesystem>
#include <string_view>

#include "core/value.hpp"
#include "intake/budget.hpp"

namespace hj::intake {

SheetList read_html_tables(const std::filesystem::path& path);
SheetList read_html_bytes(std::string_view bytes);
// The same, spending from a workbook budget (which, when refused, says why).
SheetList read_html_bytes(std::string_view bytes, Budget& budget);

}  // namespace hj::intake
