// The last analyses made on this machine: a short list of report paths kept in the
// user's data folder, and the cards the start page shows for them (company, tabs, key
// figures, time), read from the summary file the router writes beside each report. The
// list only helps the user find a report again, so nothing about it is ever fatal.
#pragma once

#include <filesystem>
#include <vector>

#include "core/json.hpp"

namespace hj::dash::front {

inline constexpr std::size_t RECENT_MAX = 12;

// $XDG_DATA_HOME/hengjian/recent.json (an absolute XDG_DATA_HOME only), else
// ~/.local/share/hengjian/recent.json.
std::filesystem::path recent_list_path();

// The report paths of the list, most recent first; a missing or damaged list gives none.
std::vector<std::filesystem::path> load_recent(const std::filesystem::path& list_file);

// Puts report at the head of the list (an earlier entry for it is dropped), keeps at most
// RECENT_MAX, and writes the list atomically, creating its folder. Never throws: a list
// that cannot be written stays as it was.
void remember_report(const std::filesystem::path& list_file, const std::filesystem::path& report);

// One card per report that still exists, in order: {"path", "company", "tabs": [text],
// "figures": [{"label", "value"}], "time": "YYYY-MM-DD HH:MM"}. Without a readable
// summary the card holds what is known: the file name as company and the file's time.
Json recent_cards(const std::vector<std::filesystem::path>& reports);

}  // namespace hj::dash::front
