// The .xls reader: a binary workbook (BIFF inside a compound file) to its
// sheets. Same signature as the other format readers; the router picks it by content.
#pragma once

#include <filesystem>
#include <string_view>

#include "core/value.hpp"
#include "intake/budget.hpp"

namespace hj::intake {

// Every visible worksheet of the .xls file, in workbook order, then the hidden ones
// (marked so); empty when the file is not a readable, unencrypted binary workbook.
SheetList read_xls(const std::filesystem::path& path);

// The same from the file's bytes.
SheetList read_xls_bytes(std::string_view bytes);
// The same, recording in `budget` where a workbook that describes more cells than its
// size can hold was stopped.
SheetList read_xls_bytes(std::string_view bytes, Budget& budget);

}  // namespace hj::intake
