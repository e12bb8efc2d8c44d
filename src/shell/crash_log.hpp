// The crash log and the standard streams. A windowed program has no console, so the
// append-only crash.log in the run directory is the only record of what went wrong.
#pragma once

#include <exception>
#include <filesystem>
#include <string>

namespace hj::shell {

// Replaces a missing or unwritable standard output or error with a sink, so that a
// write to either can never fail or stop the program. Runs first of all.
void harden_stdio();

// The path of crash.log in the run directory.
std::filesystem::path crash_log_path();

// Appends one entry: the message line and, when a failure is given, its trace on the
// following lines. The file is opened, appended to and closed per entry; any failure
// is swallowed, so logging never fails its caller.
void log(const std::string& message, const std::exception_ptr& failure = nullptr) noexcept;

}  // namespace hj::shell
