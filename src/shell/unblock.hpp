// Zone marks and start-up diagnostics. A program folder unpacked from a downloaded
// archive can carry "from the Internet" marks that make the web view host's components
// refuse to load; start-up removes them from the program's own files before the host is
// loaded, and the fatal handler explains a failed start with the diagnostics text.
// Every file-system, registry and dialog operation goes through ZoneSeam.
#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace hj::shell::unblock {

// Suffix that turns a file path into the path of its zone-mark stream.
inline constexpr const char* ADS = ":Zone.Identifier";
// File-name endings of the files the host loads, compared in lower case.
extern const std::vector<std::string> MANAGED_EXT;
// Lowest runtime release number accepted (the published number of version 4.7.2).
inline constexpr std::int64_t NETFX_MIN_RELEASE = 461808;

// The operating-system facilities the zone-mark logic uses.
struct ZoneSeam {
    virtual ~ZoneSeam() = default;
    virtual bool file_exists(const std::filesystem::path& p) = 0;
    // Whether the named stream path (file path + ADS) exists; false on any failure.
    virtual bool stream_exists(const std::string& stream_path) = 0;
    // Deletes the stream path like a file; throws on failure.
    virtual void delete_stream(const std::string& stream_path) = 0;
    // Calls on_file with the full path of every file below root, folder by folder from
    // the top down; throws when the walk breaks.
    virtual void walk(const std::filesystem::path& root,
                      const std::function<void(const std::filesystem::path&)>& on_file) = 0;
    virtual bool writable(const std::filesystem::path& dir) = 0;
    // The installed runtime release number, or none when it cannot be read.
    virtual std::optional<std::int64_t> netfx_release() = 0;
    // Shows a modal error box with an OK button; false when no box can be shown.
    virtual bool message_box(const std::string& text, const std::string& title) = 0;
};

// This system's facilities: no file carries a mark, the release cannot be read, and the
// message box is whatever the window backend installed (none until then).
ZoneSeam& system_seam();
// Installs the message box of the window backend.
void set_message_box(std::function<bool(const std::string& text, const std::string& title)> box);

struct ScanResult {
    std::optional<std::filesystem::path> root;   // none when nothing was scanned
    long long cleared = 0;
    std::vector<std::filesystem::path> failed;   // marks that stayed, in the order met
    std::optional<std::string> error;            // the walk broke off
};

bool is_blocked(const std::filesystem::path& file, ZoneSeam& seam = system_seam());
bool unblock_file(const std::filesystem::path& file, ZoneSeam& seam = system_seam());
// Removes the marks below root from files with one of the endings (empty: all files);
// returns the number removed and the files whose mark stayed. Throws when the walk breaks.
std::pair<long long, std::vector<std::filesystem::path>> unblock_tree(
    const std::filesystem::path& root, const std::vector<std::string>& endings = MANAGED_EXT,
    ZoneSeam& seam = system_seam());

// The program folder (the executable's) of a packaged run, recognised by the installed
// layout that also locates the data files; none in a development run, where nothing is scanned.
std::optional<std::filesystem::path> app_dir();
// The library through which the window host is reached, below root; none without a root.
std::optional<std::filesystem::path> runtime_dll(const std::optional<std::filesystem::path>& root = app_dir());
// Removes the marks below root; never fails (a broken walk is recorded in `error`).
ScanResult ensure_unblocked(const std::optional<std::filesystem::path>& root = app_dir(),
                            ZoneSeam& seam = system_seam());
// The scan result kept from start-up (what the self-test prints).
ScanResult& startup_scan();
std::optional<std::int64_t> netfx_release(ZoneSeam& seam = system_seam());
// Whether a failure's one-line description looks like a load refused because of marks.
bool looks_like_motw(const std::string& failure_line);
// The diagnostics text for the crash log, lines joined by "\n".
std::string diagnose(const std::filesystem::path& root, ZoneSeam& seam = system_seam());
// The default root of the diagnostics: the program folder, else the executable's folder.
std::filesystem::path diagnose_root();

}  // namespace hj::shell::unblock
