// The XML Spreadsheet 2003 reader: every Worksheet of the document, cells as the text
// of their Data elements, in any encoding the declaration names.
#pragma once

#include <filesystem>
#include <string_view>

#include "core/value.hpp"
#include "intake/budget.hpp"

namespace hj::intake {

inline constexpr std::string_view SSML_NS = "urn:schemas-microsoft-com:office:spreadsheet";

// Every worksheet, hidden ones included; empty when the file is not such a document.
SheetList read_spreadsheetml(const std::filesystem::path& path);
SheetList read_spreadsheetml_bytes(std::string_view bytes);
// The same, spending from a workbook budget (which, when refused, says why).
SheetList read_spreadsheetml_bytes(std::string_view bytes, Budget& budget);

}  // namespace hj::intake
