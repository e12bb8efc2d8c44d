// The workpaper package: an .xlsx workbook written from the case alone, to be filled in
// and signed on site.
#pragma once

#include <filesystem>

#include "core/json.hpp"

namespace hj::workbench {

// Writes the package to path (replacing any file there) and returns path; throws on failure.
std::filesystem::path export_workpapers(const Json& case_map, const std::filesystem::path& path);

}  // namespace hj::workbench
