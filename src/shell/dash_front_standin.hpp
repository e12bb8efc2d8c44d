// Stand-in for the dashboard front modules (start page, Excel export of report tables,
// recent analyses) until the real ones are merged; same declarations, least behaviour.
#pragma once

#include <filesystem>
#include <string>
#include <vector>

#include "core/json.hpp"

namespace hj::dash::front {

std::string start_page_html();

struct ExcelResult {
    int sheets = 0;
    std::string error;
};
ExcelResult write_tables_xlsx(const Json& list, const std::filesystem::path& path);
std::string excel_file_name(const std::string& report_file_name);

std::filesystem::path recent_list_path();
std::vector<std::filesystem::path> load_recent(const std::filesystem::path& list_file);
void remember_report(const std::filesystem::path& list_file, const std::filesystem::path& report);
Json recent_cards(const std::vector<std::filesystem::path>& reports);

}  // namespace hj::dash::front
