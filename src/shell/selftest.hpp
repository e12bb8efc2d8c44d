// The self-test run (`--selftest`): checks the data path without a window and writes
// selftest.txt into the run directory.
#pragma once

#include <filesystem>
#include <string>
#include <vector>

namespace hj::shell {

// Runs the checks, writes the report and returns its path.
std::filesystem::path frozen_selftest(const std::vector<std::string>& args);

}  // namespace hj::shell
