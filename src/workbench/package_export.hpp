// The workpaper package: an .xlsx workbook written from the case alone, to be filled in
// and signed on site — the workpaper index, the findings, the document requests and the
// phases with their gates, one sheet each, with empty columns for what is recorded on site.
//
// The package is built in two steps: package_sheets lays the case out as sheets of plain
// values (and fails on a missing member before anything is written), then
// export_workpapers hands them to the .xlsx writer. This file's source is the only place
// that includes the writer's header.
#pragma once

#include <filesystem>
#include <string>
#include <vector>

#include "core/json.hpp"

namespace hj::workbench {

struct PackageColumn {
    std::string heading;
    double width = 0;  // in the writer's character units
};

// One sheet as values: each cell is a JSON text, a number, or null for an empty cell.
// Every row has exactly one cell per column.
struct PackageSheet {
    std::string name;
    std::vector<PackageColumn> columns;
    std::vector<std::vector<Json>> rows;
};

// The four sheets of the package for a case, in order. Throws MissingMember naming the
// first member the export cannot do without. Sample sizes come from the audit spec; a
// failed lookup leaves the cell empty.
std::vector<PackageSheet> package_sheets(const Json& case_map);

// The proposed file name: the case's `short` + "内审底稿包.xlsx". The short name comes
// from the case file, so characters that would make it a path (separators, control
// characters) are replaced by "_": the name can only ever name a file in the folder the
// caller chose. Throws MissingMember without `short`.
std::string package_file_name(const Json& case_map);

// Writes the package to path (replacing any file there) and returns path. Throws with a
// message naming the missing member (nothing is written) or the file that could not be
// written (any earlier file at path is left as it was).
std::filesystem::path export_workpapers(const Json& case_map, const std::filesystem::path& path);

}  // namespace hj::workbench
