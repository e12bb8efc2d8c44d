// Writing files where others may have planted something: every file the program writes
// whole goes through write_file_atomic, so no write ever follows a link found at the
// target's name or at a temporary name, and no reader ever sees half a file.
#pragma once

#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace hj::platform {

// Who may read a newly written file: the user alone (pages, reports, lists of ours), or
// whoever the user's usual settings let (an export into a folder the user chose).
enum class FileAccess { owner_only, usual };

// Writes bytes as the whole new content of path. A temporary of a fresh unique name is
// created exclusively in the target's own folder, refusing to follow or reuse anything
// already there, written, flushed to disk and renamed over the target: a link at the
// target's name is replaced, its target left alone, and a failed write leaves the target
// as it was. Throws hj::Error naming the file and the reason.
void write_file_atomic(const std::filesystem::path& path, std::string_view bytes,
                       FileAccess access = FileAccess::owner_only);

// The same for the file `name` directly inside dir, where dir itself must be a real
// folder, not a link (a private folder of ours whose checks a swapped link would void).
void write_file_in(const std::filesystem::path& dir, const std::string& name, std::string_view bytes);

// Appends bytes to the file `name` directly inside dir, creating it private. Only a
// regular file of ours with no other name is appended to: a link, a device or a file
// planted by someone else is refused (false). Never throws.
bool append_file_in(const std::filesystem::path& dir, const std::string& name, std::string_view bytes) noexcept;

// A fresh private folder (only the user may enter it) below the temporary-files folder,
// removed with everything in it when the object goes. For a library that insists on
// writing to a path of its own: it writes there, and the result is moved on through
// write_file_atomic. Throws hj::Error when no folder can be made.
class ScratchDir {
public:
    ScratchDir();
    ~ScratchDir();
    ScratchDir(const ScratchDir&) = delete;
    ScratchDir& operator=(const ScratchDir&) = delete;
    const std::filesystem::path& path() const { return path_; }

private:
    std::filesystem::path path_;
};

// Deletes what lies directly in dir, folders excepted, that was last changed more than
// max_age_seconds ago: files, and links themselves (never what they point to). Only a real
// folder of the user's own is cleaned (not a link to one). With remove_dir_if_empty, the
// folder itself goes too once nothing is left in it. Gives how many entries were deleted;
// entries that cannot be examined or deleted are skipped. Never throws.
int remove_old_entries(const std::filesystem::path& dir, double max_age_seconds, bool remove_dir_if_empty = false) noexcept;

// Whether a probe file ".__wtest__" can be created in dir and deleted again; the probe
// refuses to follow or reuse anything already at its name.
bool folder_writable(const std::filesystem::path& dir) noexcept;

// Why a system call failed, in the user's words, from its error number.
std::string system_reason(int error_number);

// Lets `write` make a file at a path in a fresh ScratchDir (named `name`) and gives back
// what it wrote. Throws what `write` throws, or hj::Error when nothing readable was made.
std::string build_through_scratch(const std::string& name,
                                  const std::function<void(const std::filesystem::path&)>& write);

// The whole content of a regular file, read without following a link at its name;
// nothing when it cannot be read or is larger than max_bytes.
std::optional<std::string> read_regular_file(const std::filesystem::path& path, std::size_t max_bytes);

}  // namespace hj::platform
