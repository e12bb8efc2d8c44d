// The workbook reader's entry point: routes a client file to the reader that its
// content (not its extension) calls for, and returns every visible sheet.
#pragma once

#include <filesystem>
#include <string>

#include "core/value.hpp"

namespace hj::intake {

// Every visible sheet of the file, in order; empty when nothing could be read. Never fails.
SheetList read_all_sheets(const std::filesystem::path& path);

// "zip", "ole2", "markup" or "unknown", from the file's first bytes (extension only as fallback).
std::string sniff(const std::filesystem::path& path);

}  // namespace hj::intake
