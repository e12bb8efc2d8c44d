// The name a report is written under: the company, the period the data cover, and a
// number when a report of other content already holds the name. Reports of one client
// for different years sit in one folder; one must never silently replace another.
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "dashboards/analysis/analysis.hpp"
#include "dashboards/section.hpp"

namespace hj::dash {

// The period the dates of the chosen sheets cover (their mapped date fields), as a name
// part: "2023" (January to December of one year), "2022至2023" (whole years),
// "2023-06" (one month) or "2023-01至2023-06"; none without a readable date. Years
// outside 1990–2099 are taken for misread cells and left out.
std::optional<std::string> data_period(const Choices& choices);

// The period the file names tell ("销售明细_2023.xlsx": "2023"; "余额表_2025年06月":
// "2025-06"), when every name tells the same one; none otherwise.
std::optional<std::string> name_period(const std::vector<std::string>& file_names);

// The path in folder for a report named stem (+ ".html"): the plain name when it is free
// or holds an earlier report on the same sources (its summary's "sources", compared
// without regard to order); else the first of "stem(2).html", "stem(3).html", … that is,
// said in a progress line. A name is never taken from an existing report of other
// content, whatever is there.
std::filesystem::path place_report(const std::filesystem::path& folder, const std::string& stem,
                                   const std::vector<std::string>& sources, const ProgressLog& log);

}  // namespace hj::dash
