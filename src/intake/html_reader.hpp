// The HTML table reader: every completed table of an HTML page (as some systems export
// under an ".xls" name) as a sheet of trimmed text cells, named 表1, 表2, ….
#pragma once

#include <filesystem>
#include <string_view>

#include "core/value.hpp"

namespace hj::intake {

SheetList read_html_tables(const std::filesystem::path& path);
SheetList read_html_bytes(std::string_view bytes);

}  // namespace hj::intake
