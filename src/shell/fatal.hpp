// The fatal start-up handler: when the window host cannot be loaded or its loop cannot
// start, the auditor gets a Chinese message that names the likely cause and the remedy,
// the crash log gets the trace and the diagnostics, and the process ends with status 1.
#pragma once

#include <cstdint>
#include <exception>
#include <optional>
#include <string>

#include "shell/unblock.hpp"

namespace hj::shell {

// The message body for a failure: the old-runtime text when the release number is
// known and below the minimum, else the zone-mark text when the failure looks like
// one, else "错误：" and the failure's one-line description.
std::string fatal_body(const std::string& failure_line, const std::optional<std::int64_t>& release);
// The whole dialog text around a body, naming the crash log's path.
std::string fatal_message(const std::string& body, const std::string& log_path);

// Logs, diagnoses, writes the message to standard error and shows it in the box;
// returns the message. Never throws.
std::string report_fatal(const std::exception_ptr& failure, unblock::ZoneSeam& seam = unblock::system_seam()) noexcept;
// report_fatal, then ends the process with status 1.
[[noreturn]] void fatal(const std::exception_ptr& failure) noexcept;

}  // namespace hj::shell
