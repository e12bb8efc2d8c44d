// The last analyses made on this machine: a short list of report paths kept in the
// user's data folder, and the cards the start page shows for them (company, tabs, key
// figures, time), read from the summary file the router writes beside each report. The
// list only helps the user find a report again, so nothing about it is ever fatal.
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "core/json.hpp"

namespace hj::dash::front {

inline constexpr std::size_t RECENT_MAX = 12;

// $XDG_DATA_HOME/hengjian/recent.json (an absolute XDG_DATA_HOME only), else
// ~/.local/share/hengjian/recent.json.
std::filesystem::path recent_list_path();

// One entry of the list: a report and the digest of the page as it was written. The
// digest is what makes a report safe to show again (the window gives every page it shows
// the bridge, and a report sits in a folder others may write to); an entry of an older
// list has none, and its report is never shown again.
struct RecentEntry {
    std::filesystem::path report;
    std::string digest;  // content_digest of the page written; empty when unknown
};

// The entries of the list, most recent first; a missing or damaged list gives none.
std::vector<RecentEntry> load_recent_entries(const std::filesystem::path& list_file);
// Their report paths alone.
std::vector<std::filesystem::path> load_recent(const std::filesystem::path& list_file);

// Puts report with the digest of its page at the head of the list (an earlier entry for
// it is dropped), keeps at most RECENT_MAX, and writes the list atomically, creating its
// folder. Never throws: a list that cannot be written stays as it was.
void remember_report(const std::filesystem::path& list_file, const std::filesystem::path& report,
                     const std::string& digest);
// Drops the report's entry. Never throws.
void forget_report(const std::filesystem::path& list_file, const std::filesystem::path& report);

// The page of a remembered report when its file still holds exactly what was written
// (same digest); otherwise why not, in the user's words, and whether it is because the
// file holds something else now (or its entry has no digest to tell).
struct VerifiedPage {
    std::optional<std::string> page;
    std::string refusal;
    bool changed = false;
};
VerifiedPage read_remembered(const RecentEntry& entry);

// One card per report that still exists, in order: {"path", "company", "tabs": [text],
// "figures": [{"label", "value"}], "time": "YYYY-MM-DD HH:MM"}. Without a readable
// summary the card holds what is known: the file name as company and the file's time.
Json recent_cards(const std::vector<std::filesystem::path>& reports);

}  // namespace hj::dash::front
