// Where the dashboards' files go and how they are written: the report folder beside the
// source file (or the private temporary folder 策览 when that folder is not writable),
// atomic writes, the summary file's name, and the clean-up of old temporary reports.
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace hj::dash {

inline constexpr int TEMP_KEEP_DAYS = 7;

// The temporary folder 策览 below the system's temporary-files folder, created private
// (0700) and held to the run directory's rules: a link or a stranger's folder is never
// used, 策览-<uid> is the fallback. Throws when neither can be had.
std::filesystem::path temp_folder();

// The folder a report on this source file goes to: the file's own folder when a probe
// file can be created and deleted there, else the temporary folder.
std::filesystem::path out_dir(const std::filesystem::path& source);

// Writes text as the whole new content of path: a temporary file in the same folder,
// renamed over the target (a link there is replaced, never followed), so a reader never
// sees half a report. Throws with the file's name on failure.
void write_atomic(const std::filesystem::path& path, std::string_view text);

// Lets a write under way finish, then refuses every later one (it throws). For a process
// that ends while an analysis still runs on another thread: what is left in the report
// folder is a whole file or none, never part of one under a temporary name.
void close_report_writes();

// The summary file of a report: its path with the extension replaced by ".summary.json".
std::filesystem::path summary_path(const std::filesystem::path& report);

// Deletes the files directly in the temporary folder last modified more than `days`
// days ago; returns how many. Touches nothing when the folder does not exist.
int purge_temp_reports(double days = TEMP_KEEP_DAYS);

}  // namespace hj::dash
