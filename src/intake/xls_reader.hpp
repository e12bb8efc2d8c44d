// The .xls reader: a binary workbook (BIFF inside a compound file) to its visible
// sheets. Same signature as the other format readers; the router picks it by content.
#pragma once

#include <filesystem>
#include <string_view>

#include "core/value.hpp"

namespace hj::intake {

// Every visible worksheet of the .xls file, in workbook order; empty when the file is
// not a readable, unencrypted binary workbook.
SheetList read_xls(const std::filesystem::path& path);

// The same from the file's bytes.
SheetList read_xls_bytes(std::string_view bytes);

}  // namespace hj::intake
