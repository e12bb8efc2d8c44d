// The workbook reader's entry point: routes a client file to the reader that its
// content (not its extension) calls for, and returns every visible sheet. Bookkeeping
// systems label their exports carelessly (workbooks, XML spreadsheets and HTML tables
// all arrive as ".xls"), so the first bytes decide and the extension only breaks ties.
#pragma once

#include <filesystem>
#include <string>
#include <utility>

#include "core/value.hpp"

namespace hj::intake {

// Every visible sheet of the file, in order; empty when nothing could be read. Never fails.
SheetList read_all_sheets(const std::filesystem::path& path);

// The rows and name of the first sheet; no rows and empty text when there is none.
std::pair<Rows, std::string> read_all(const std::filesystem::path& path);

// "zip", "ole2", "markup" or "unknown", from the file's first 8 bytes.
std::string sniff(const std::filesystem::path& path);

}  // namespace hj::intake
