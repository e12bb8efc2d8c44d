#include "dashboards/front/recent.hpp"

#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <ctime>
#include <fstream>
#include <iterator>
#include <string>

#include "core/digest.hpp"
#include "core/text.hpp"
#include "dashboards/analysis/report_files.hpp"
#include "dashboards/ui.hpp"
#include "platform/files.hpp"

namespace hj::dash::front {

namespace fs = std::filesystem;

namespace {

constexpr std::size_t kFiguresMax = 4;           // a card shows the first key figures only
constexpr std::uintmax_t kReadMax = 1 << 20;     // list and summaries are small; more is not ours
constexpr std::size_t kPageReadMax = std::size_t(512) << 20;  // far above any report the program writes

fs::path home_dir() {
    if (const char* home = std::getenv("HOME"); home && *home) return home;
    if (const passwd* pw = ::getpwuid(::getuid()); pw && pw->pw_dir) return pw->pw_dir;
    return {};
}

// The JSON in a small file, or null when it is missing, too large or unreadable.
Json read_small_json(const fs::path& file) {
    std::error_code ec;
    const std::uintmax_t size = fs::file_size(file, ec);
    if (ec || size > kReadMax) return nullptr;
    std::ifstream in(file, std::ios::binary);
    if (!in) return nullptr;
    std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    return Json::parse(text, nullptr, false);  // a damaged file parses as "discarded"
}

std::string text_member(const Json& j, const char* key) {
    if (!j.is_object()) return {};
    auto it = j.find(key);
    return it != j.end() && it->is_string() ? it->get<std::string>() : std::string();
}

std::string local_minute(std::time_t t) {
    std::tm tm{};
    localtime_r(&t, &tm);
    char buf[32];
    std::strftime(buf, sizeof buf, "%Y-%m-%d %H:%M", &tm);
    return buf;
}

std::string file_minute(const fs::path& file) {
    struct stat st {};
    return ::stat(file.c_str(), &st) == 0 ? local_minute(st.st_mtime) : std::string();
}

// A key figure of the summary as the card shows it: the value as the report's key-figure
// card shows it (a number rounded to a whole one), then the unit.
Json figure_of(const Json& kpi) {
    std::string label = text_member(kpi, "label");
    if (label.empty()) return nullptr;
    std::string value;
    if (auto it = kpi.find("value"); it != kpi.end()) {
        if (it->is_number())
            value = ui::fmt0(it->get<double>());
        else if (it->is_string())
            value = it->get<std::string>();
    }
    if (value.empty()) return nullptr;
    if (std::string unit = text_member(kpi, "unit"); !unit.empty()) value += " " + unit;
    Json f = Json::object();
    f["label"] = std::move(label);
    f["value"] = std::move(value);
    return f;
}

Json card_of(const fs::path& report) {
    const Json summary = read_small_json(summary_path(report));
    Json card = Json::object();
    card["path"] = report.string();
    std::string company = text::trim(text_member(summary, "company"));
    card["company"] = company.empty() ? report.filename().string() : company;
    Json tabs = Json::array();
    Json figures = Json::array();
    if (summary.is_object()) {
        if (auto it = summary.find("tabs"); it != summary.end() && it->is_array())
            for (const Json& t : *it)
                if (t.is_string()) tabs.push_back(t);
        if (auto it = summary.find("kpi"); it != summary.end() && it->is_array())
            for (const Json& k : *it) {
                if (figures.size() >= kFiguresMax) break;
                if (Json f = k.is_object() ? figure_of(k) : Json(nullptr); !f.is_null()) figures.push_back(std::move(f));
            }
    }
    card["tabs"] = std::move(tabs);
    card["figures"] = std::move(figures);
    std::string at = text_member(summary, "at");
    card["time"] = at.empty() ? file_minute(report) : at;
    return card;
}

}  // namespace

fs::path recent_list_path() {
    fs::path base;
    if (const char* xdg = std::getenv("XDG_DATA_HOME"); xdg && *xdg && fs::path(xdg).is_absolute())
        base = xdg;
    else
        base = home_dir() / ".local" / "share";
    return base / "hengjian" / "recent.json";
}

std::vector<RecentEntry> load_recent_entries(const fs::path& list_file) {
    std::vector<RecentEntry> out;
    const Json list = read_small_json(list_file);
    if (!list.is_array()) return out;
    for (const Json& e : list) {
        if (out.size() >= RECENT_MAX) break;
        // An older list holds bare paths: kept for the cards, without a digest.
        std::string path = e.is_string() ? e.get<std::string>() : text_member(e, "path");
        if (!path.empty()) out.push_back({fs::path(path), text_member(e, "digest")});
    }
    return out;
}

std::vector<fs::path> load_recent(const fs::path& list_file) {
    std::vector<fs::path> out;
    for (RecentEntry& e : load_recent_entries(list_file)) out.push_back(std::move(e.report));
    return out;
}

namespace {
// Writes the list anew: `head` first (when given), then the entries kept, none for `drop`.
void store(const fs::path& list_file, const std::optional<RecentEntry>& head, const fs::path& drop) {
    try {
        Json list = Json::array();
        auto add = [&list](const RecentEntry& e) {
            if (list.size() < RECENT_MAX) list.push_back(Json{{"path", e.report.string()}, {"digest", e.digest}});
        };
        if (head) add(*head);
        for (const RecentEntry& e : load_recent_entries(list_file))
            if (e.report != drop && text::valid_utf8(e.report.string())) add(e);
        fs::create_directories(list_file.parent_path());
        write_atomic(list_file, list.dump(2) + "\n");
    } catch (...) {
        // Only a convenience: the analysis itself has succeeded.
    }
}
}  // namespace

void remember_report(const fs::path& list_file, const fs::path& report, const std::string& digest) {
    // The list is JSON text: a path that is not UTF-8 cannot be kept in it faithfully.
    if (report.empty() || !text::valid_utf8(report.string())) return;
    store(list_file, RecentEntry{report, digest}, report);
}

void forget_report(const fs::path& list_file, const fs::path& report) { store(list_file, std::nullopt, report); }

VerifiedPage read_remembered(const RecentEntry& entry) {
    const std::string name = entry.report.filename().string();
    auto page = platform::read_regular_file(entry.report, kPageReadMax);
    if (!page) {
        std::error_code ec;
        if (!fs::exists(fs::symlink_status(entry.report, ec))) return {std::nullopt, "报告文件已经不在了：" + name, false};
        // A link or a device in the report's place is no report of ours.
        return {std::nullopt, "报告「" + name + "」已不是本软件写出的文件，为了安全不再打开，已从最近的分析中移除。", true};
    }
    if (entry.digest.empty() || content_digest(*page) != entry.digest)
        return {std::nullopt, "报告「" + name +
                                  "」在生成之后被改动过（或是旧版本留下的记录），为了安全不再打开，已从最近的分析中移除。"
                                  "需要的话请重新分析原始文件。",
                true};
    return {std::move(page), {}};
}

Json recent_cards(const std::vector<fs::path>& reports) {
    Json cards = Json::array();
    for (const fs::path& report : reports) {
        std::error_code ec;
        if (!fs::is_regular_file(report, ec) || !text::valid_utf8(report.string())) continue;
        try {
            cards.push_back(card_of(report));
        } catch (...) {
            // A name the list cannot show is left out rather than failing the page.
        }
    }
    return cards;
}

}  // namespace hj::dash::front
