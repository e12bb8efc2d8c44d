// The pre-check: within a moment, what each chosen file is (format, sheets, rows, the
// report kinds recognised) and whether it can be analysed, with a note the user can act
// on. It only informs; apart from the size limit nothing is refused. Kinds that look
// financial but are not supported are logged locally, without any name or cell text.
#pragma once

#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "core/json.hpp"

namespace hj::dash {

inline constexpr int MAX_FILE_MB = 100;
inline constexpr int ROWS_PER_SEC = 13000;

struct PrecheckItem {
    std::string file;     // base name
    std::string path;     // as given
    std::string verdict;  // "ok", "bad", "empty", "unsupported" or "notfinance"
    std::string note;
    std::string fmt;
    int sheets = 0;
    long long rows = 0;
    std::vector<std::string> types;
    std::optional<double> size_mb;  // units of 1,000,000 bytes, two decimals
};

struct Precheck {
    std::vector<PrecheckItem> items;
    int analyzable = 0;
    long long eta = 0;  // seconds
};

// Checks each path (empties the sheet cache first, so the analysis that follows reads
// what was checked). Never fails for one file. `progress`, when given, hears one line as
// each file's check begins.
Precheck precheck(const std::vector<std::filesystem::path>& paths,
                  const std::function<void(const std::string&)>& progress = {});

// {"ok": true, "items": [...], "analyzable", "eta"}, members in that order.
Json to_json(const Precheck& result);

namespace detail {
// The estimate in seconds for this many rows: 0 for none, else rows / ROWS_PER_SEC
// rounded half to even, at least 1.
long long eta_seconds(long long rows);
// Appends one line to the unsupported-kinds log in the temporary folder: format, sheet
// count, row count and the financial words found (sorted, at most 8); nothing without words.
void log_unsupported(const std::string& fmt, int sheets, long long rows, const std::string& text);
// The unsupported-kinds log's path.
std::filesystem::path unsupported_log_path();
}  // namespace detail

}  // namespace hj::dash
