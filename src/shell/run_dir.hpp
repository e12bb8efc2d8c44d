// The run directory: the one folder every file of the shell's own goes to (pages, crash
// log, self-test report), the page writer and the file URL the window loads pages by.
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <sys/types.h>

#include "platform/files.hpp"

namespace hj::shell {

// Prepares the run directory below base for the user uid and returns it: "hengjian",
// created with mode 0700, reused only when it is a real folder (not a symbolic link)
// owned by uid; otherwise "hengjian-<uid>" under the same rule. A folder of ours that
// others could write to is moved aside (to "<name>.loosened-<n>") and a fresh private
// one takes its place, since anything in it may have been planted. Throws, naming why
// each of the two names could not be used, when neither can be had. A shared temporary
// folder lets any user plant a folder or link there.
std::filesystem::path prepare_run_dir(const std::filesystem::path& base, uid_t uid);
// The same rule for any private folder below base: `name`, else `name`-<uid>.
std::filesystem::path prepare_private_dir(const std::filesystem::path& base, const std::string& name, uid_t uid);
// The folder prepare_private_dir would hand out, when it already exists and passes its
// rule; nothing otherwise (nothing is created).
std::optional<std::filesystem::path> existing_private_dir(const std::filesystem::path& base, const std::string& name,
                                                          uid_t uid);

// The process's run directory, prepared below the temporary-files folder on first use.
const std::filesystem::path& run_dir();
// Points the process at another run directory (tests, the self-test fixture runs).
void use_run_dir(const std::filesystem::path& dir);

// Writes text as UTF-8 to a file of the run directory, replacing it whole; returns its
// full path. Throws with the file's name when it cannot be written.
std::filesystem::path write_page(const std::string& name, std::string_view text);
// The link-safe writers of the platform, for the run directory's own files.
using platform::append_file_in;
using platform::write_file_in;
// Writes text to any path, replacing it whole through the same writer (export of a page,
// readable as the user's files usually are).
void write_text(const std::filesystem::path& path, std::string_view text);

// The file URI of an absolute path: "file://" and the path with every byte outside the
// unreserved set (and "/") percent-encoded, so non-ASCII folder names survive.
std::string file_url(const std::filesystem::path& path);

}  // namespace hj::shell
