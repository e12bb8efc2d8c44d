// The windowed start of the program, in its fixed order: streams, run directory and
// zone marks before the window host is loaded; then the bridge, the home page, the
// window and its loop. Failures before the window exists end in the fatal handler.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/host.hpp"
#include "shell/dash_api.hpp"

namespace hj::shell {

using HostLoader = std::function<std::unique_ptr<platform::Host>()>;

// The window title: product name, blank, "v" and the version.
std::string window_title();

// Runs the program with its command-line arguments (batch flags already handled) and
// returns the exit status: 0 when the window has closed. Ends the process with status
// 1 through the fatal handler when the host cannot be loaded or its loop cannot start.
//
// Two options serve the window tests and change nothing when absent: `--bridge-log PATH`
// appends every bridge call and its answer to PATH; `--start-page NAME` opens the window
// on that file of the run directory instead of the home page (which is still written).
// `--dashboard` opens the dashboard window instead of the audit window.
int start(const std::vector<std::string>& args, const HostLoader& load_host);

// Steps from the bridge to the end of the window loop, on an already loaded host.
int run_window(platform::Host& host, const std::string& bridge_log = "", const std::string& start_page = "");

// The dashboard window's title: "策览 · 经营看板 — " and the window title.
std::string dashboard_title();
// The dashboard window (`--dashboard`): the same run directory and window rules, its own
// bridge object and start page (dashboard.html). When the window closes while an analysis
// still runs, the process ends at once with status 0 and no report is written.
int run_dashboard(platform::Host& host, const std::string& bridge_log = "", const std::string& start_page = "",
                  DashServices services = real_dash_services());

}  // namespace hj::shell
