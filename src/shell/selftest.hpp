// The self-test run (`--selftest`): without a window, checks everything the first use of
// the program needs — both bridge surfaces, the zone-mark scan, the web view library, the
// case, reading and recognising the sample workbooks, the workpapers, the regression
// check and both views — and writes the report to selftest.txt in the run directory.
// The exit status is 0 whatever the verdict; the report's marks carry it.
#pragma once

#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "platform/host.hpp"
#include "shell/api.hpp"
#include "shell/dash_api.hpp"
#include "shell/unblock.hpp"
#include "workbench/case.hpp"

namespace hj::shell {

// Everything the run depends on from outside; selftest_options gives the real ones.
struct SelftestOptions {
    std::optional<std::filesystem::path> case_path;   // none: the demonstration case
    workbench::Layout layout;
    std::filesystem::path exe_dir;                    // a "fixture" folder here wins
    BridgeTable table;
    DashBridgeTable dash_table;
    unblock::ScanResult scan;
    std::function<platform::RuntimeProbe()> probe;
    std::optional<std::filesystem::path> run_dir;     // none: the process's run directory
    bool echo = true;                                 // also write the report to standard output
};

// The case path of the arguments: the one after the first "--case"; none when "--case"
// is absent or last.
std::optional<std::filesystem::path> selftest_case_arg(const std::vector<std::string>& args);
// The real options for the arguments: this process's layout, bridge table, start-up scan
// and web view probe.
SelftestOptions selftest_options(const std::vector<std::string>& args);

// Checks the bridge table: every name the page would get must be an operation of the
// Api. Returns those names in ascending order; throws naming each other member.
std::vector<std::string> assert_api_surface(const BridgeTable& table = bridge_table());
// The same rule for the dashboard window's bridge table.
std::vector<std::string> assert_dash_surface(const DashBridgeTable& table = dash_bridge_table());

// The fixture folder: exe_dir/fixture when it is a folder, else program_dir/tests/fixture.
std::filesystem::path fixture_dir(const std::filesystem::path& exe_dir, const std::filesystem::path& program_dir);
// The workbooks directly in a folder whose names contain ".xls", sorted by path.
std::vector<std::filesystem::path> fixture_workbooks(const std::filesystem::path& dir);

// The report's items in order (a failure's trace is one item of several lines).
std::vector<std::string> selftest_report(const SelftestOptions& opts);
// Runs the checks, writes the report (items joined by "\n", replacing an earlier one),
// echoes it and returns its path. A report that cannot be written throws.
std::filesystem::path frozen_selftest(const SelftestOptions& opts);
std::filesystem::path frozen_selftest(const std::vector<std::string>& args);

}  // namespace hj::shell
