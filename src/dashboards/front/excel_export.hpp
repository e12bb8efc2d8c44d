// The tables of a report page as an .xlsx workbook: one sheet per table the page hands
// over, a bold filled header row that stays in view, columns as wide as their content,
// and cells that read in full as plain numbers stored as numbers (everything else, ids
// and codes included, stays text). This file's source is the dashboards' only user of
// the .xlsx writer.
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/json.hpp"

namespace hj::dash::front {

struct ExcelResult {
    int sheets = 0;
    std::string error;  // empty on success; a Chinese message otherwise (nothing written)
};

// Writes the table list [{"name", "headers": [text], "rows": [[text]]}] to path,
// atomically (a temporary file beside it, renamed over it). A list of the wrong shape,
// or one without a table, is refused with a message and nothing is written.
ExcelResult write_tables_xlsx(const Json& list, const std::filesystem::path& path);

// The name the save dialog proposes: the report's file name with ".xlsx" for its extension.
std::string excel_file_name(const std::string& report_file_name);

namespace detail {
// Sheet names for the wanted names, in order: characters a sheet name cannot hold
// replaced by "_", at most 31 characters (as Excel counts them: one beyond the basic
// plane, such as an emoji, counts two), an empty name as "表N" (N counted from 1),
// repeats numbered "名称(2)" within the 31 characters; unique regardless of letter case.
std::vector<std::string> sheet_names(const std::vector<std::string>& wanted);
// The number a cell text stands for when it reads in full as a plain number (optional
// sign, digits with optional grouping commas in threes, optional decimals); none for
// anything else, and for codes a number would spoil: a leading zero ("007") or more
// than 15 significant digits.
std::optional<double> plain_number(std::string_view text);
// The width a text takes in a column, in character units: wide (CJK) characters count
// two; a text of several lines counts its longest line.
std::size_t display_width(std::string_view text);
}  // namespace detail

}  // namespace hj::dash::front
