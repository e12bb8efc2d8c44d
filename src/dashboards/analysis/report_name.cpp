/*
 * Derives the name parts of a report and the path it is written to. data_period scans the mapped
 * date columns of each chosen sheet for year-months, and span_name folds the earliest and latest
 * into one name part. name_period reads a year and an optional month out of each file name and
 * keeps a result only when all names agree. place_report walks numbered names and reuses a taken
 * one only when that file's summary, read by sources_of under a size cap, lists the same sources.
 */
#include "dashboards/analysis/report_name.hpp"

#include <algorithm>
#include <fstream>
#include <iterator>

#include "core/error.hpp"
#include "core/json.hpp"
#include "core/text.hpp"
#include "dashboards/analysis/report_files.hpp"
#include "dashboards/ui.hpp"
#include "intake/schemas.hpp"

namespace hj::dash {

namespace fs = std::filesystem;

namespace {

// place_report tries at most this many names, then throws.
constexpr int kNumberedMax = 999;                 // "(999)" and no further: something is wrong then
// A summary larger than 1 MiB counts as unreadable and is never parsed.
constexpr std::uintmax_t kSummaryMax = 1 << 20;  // a summary is small; more is not ours

bool plausible(const std::string& ym) {  // "YYYY-MM"
    // String comparison works here because the format is fixed-width with zero-padded months, e.g.
    // "2023-06" lies inside the bounds and "1989-12" does not.
    return ym.size() == 7 && ym >= "1990-01" && ym <= "2099-12";
}

// The name part of a span of months "YYYY-MM" .. "YYYY-MM".
std::string span_name(const std::string& from, const std::string& to) {
    if (from == to) return from;
    const std::string y1 = from.substr(0, 4), y2 = to.substr(0, 4);
    // Worked: 2022-01..2023-12 gives "2022至2023", 2023-01..2023-12 gives "2023", and
    // 2023-01..2023-06 keeps both months joined by 至.
    if (from.substr(5) == "01" && to.substr(5) == "12") return y1 == y2 ? y1 : y1 + "至" + y2;
    return from + "至" + to;
}

bool is_digit(char32_t c) { return c >= U'0' && c <= U'9'; }

// The first year (19xx or 20xx, not part of a longer number) in a name, with the month
// that follows it (1–12, after 年, -, _ or . or directly, then no further digit).
std::optional<std::string> period_in(std::string_view name) {
    // Works on code points so that 年 is one position and the indices count characters, not UTF-8
    // bytes.
    const std::u32string s = text::to_u32(name);
    for (std::size_t i = 0; i + 4 <= s.size(); ++i) {
        // A digit just before the window means these four digits sit inside a longer number, so
        // this position is skipped.
        if (i > 0 && is_digit(s[i - 1])) continue;
        if (!(is_digit(s[i]) && is_digit(s[i + 1]) && is_digit(s[i + 2]) && is_digit(s[i + 3]))) continue;
        std::size_t j = i + 4;
        if (j < s.size() && is_digit(s[j])) continue;  // five digits or more: an order number, not a year
        const int year = (s[i] - U'0') * 1000 + (s[i + 1] - U'0') * 100 + (s[i + 2] - U'0') * 10 + (s[i + 3] - U'0');
        if (year < 1990 || year > 2099) continue;
        std::string out = text::from_u32(s.substr(i, 4));
        // At most one separator is skipped: "2025年06" and "2025_6" both give "2025-06".
        if (j < s.size() && (s[j] == U'年' || s[j] == U'-' || s[j] == U'_' || s[j] == U'.')) ++j;
        std::size_t k = j;
        int month = 0;
        while (k < s.size() && is_digit(s[k]) && k - j < 3) month = month * 10 + static_cast<int>(s[k++] - U'0');
        // The month must be one or two digits with no digit after them and a value from 1 to 12.
        // With "2023-123" or "2023-13", only "2023" is kept.
        if (k > j && k - j <= 2 && (k == s.size() || !is_digit(s[k])) && month >= 1 && month <= 12)
            out += (month < 10 ? "-0" : "-") + std::to_string(month);
        // The first year in range ends the search, whether or not a month followed it.
        return out;
    }
    return std::nullopt;
}

std::vector<std::string> sorted(std::vector<std::string> v) {
    std::sort(v.begin(), v.end());
    return v;
}

// The sources an existing report's summary names; none when there is no readable summary.
std::optional<std::vector<std::string>> sources_of(const fs::path& report) {
    const fs::path summary = summary_path(report);
    std::error_code ec;
    // symlink_status keeps a link named like a summary from being followed. A failed size query
    // leaves ec set, which also rejects the file.
    if (!fs::is_regular_file(fs::symlink_status(summary, ec)) || fs::file_size(summary, ec) > kSummaryMax || ec)
        return std::nullopt;
    std::ifstream in(summary, std::ios::binary);
    // The third argument turns off parse exceptions, so malformed text yields a non-object and the
    // check below returns none.
    const Json j = Json::parse(std::string(std::istreambuf_iterator<char>(in), {}), nullptr, false);
    if (!j.is_object() || !j.contains("sources") || !j["sources"].is_array()) return std::nullopt;
    std::vector<std::string> out;
    for (const Json& s : j["sources"])
        if (s.is_string()) out.push_back(s.get<std::string>());
    return out;
}

}  // namespace

std::optional<std::string> data_period(const Choices& choices) {
    std::string from, to;
    for (const Choice& c : choices) {
        // A sheet whose type has no schema, or whose schema has no mapped date field, adds nothing
        // to the period.
        const intake::Schema* schema = intake::find_schema(c.type);
        if (!schema) continue;
        std::vector<int> cols;
        for (const auto& f : schema->fields)
            if (f.type == "date")
                for (const auto& [field, col] : c.mapping.mapping)
                    if (field == f.name) cols.push_back(col.col);
        if (cols.empty()) continue;
        // A negative data_start is taken as 0, so scanning starts at the first row.
        const std::size_t start = c.mapping.data_start < 0 ? 0 : static_cast<std::size_t>(c.mapping.data_start);
        for (std::size_t r = start; r < c.rows.size(); ++r)
            for (int col : cols) {
                // Columns outside a short row are skipped rather than read.
                if (col < 0 || static_cast<std::size_t>(col) >= c.rows[r].size()) continue;
                auto ym = ui::month(c.rows[r][static_cast<std::size_t>(col)]);
                if (!ym || !plausible(*ym)) continue;
                // String order on "YYYY-MM" is calendar order, so the earliest and latest months
                // fall out of plain comparisons.
                if (from.empty() || *ym < from) from = *ym;
                if (to.empty() || *ym > to) to = *ym;
            }
    }
    if (from.empty()) return std::nullopt;
    return span_name(from, to);
}

std::optional<std::string> name_period(const std::vector<std::string>& file_names) {
    std::optional<std::string> found;
    for (const std::string& n : file_names) {
        auto p = period_in(fs::path(n).stem().string());
        // Any name without a period, or with a different one, makes the whole answer none; an
        // empty list also gives none.
        if (!p || (found && *found != *p)) return std::nullopt;
        found = p;
    }
    return found;
}

fs::path place_report(const fs::path& folder, const std::string& stem, const std::vector<std::string>& sources,
                      const ProgressLog& log) {
    // Sources are sorted once so that each comparison with an existing summary ignores order.
    const std::vector<std::string> ours = sorted(sources);
    for (int n = 1; n <= kNumberedMax; ++n) {
        const std::string name = stem + (n == 1 ? "" : "(" + std::to_string(n) + ")") + ".html";
        const fs::path path = folder / name;
        std::error_code ec;
        // symlink_status makes a dangling link count as taken too.
        const bool taken = fs::exists(fs::symlink_status(path, ec));
        if (taken) {
            auto theirs = sources_of(path);
            // A taken name is passed over when it has no readable summary or lists other sources.
            // One with the same sources is returned and will be overwritten.
            if (!theirs || sorted(*theirs) != ours) continue;
        }
        // The plain name is returned silently; only a numbered name is logged.
        if (n > 1)
            log("文件夹里已有别的内容的报告「" + stem + ".html」，本次另存为「" + name + "」，原报告不动");
        return path;
    }
    throw Error("报告文件夹里同名报告太多（" + stem + "），请先整理文件夹");
}

}  // namespace hj::dash
