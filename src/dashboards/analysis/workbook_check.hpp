// Why a client file that gave no rows could not be read as a workbook at all (the
// workbook reader never fails, so it cannot tell damage from an empty workbook).
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace hj::dash {

// Why a file that is not empty cannot be read as a workbook, in the user's words:
// content that is no zip package, compound file or markup; a zip that cannot be opened
// or holds no workbook part; a compound file that cannot be parsed or holds no
// Workbook/Book stream. Nothing when it is a workbook (or markup) that merely has no rows.
std::optional<std::string> unreadable_reason(const std::filesystem::path& path);
std::optional<std::string> unreadable_reason_bytes(std::string_view bytes, std::string_view extension);

}  // namespace hj::dash
