#include "shell/app.hpp"

#include <cstdio>
#include <cstdlib>

#include "core/error.hpp"
#include "shell/api.hpp"
#include "dashboards/analysis/report_files.hpp"
#include "shell/crash_log.hpp"
#include "shell/dash_api.hpp"
#include "shell/fatal.hpp"
#include "shell/home_page.hpp"
#include "shell/run_dir.hpp"
#include "shell/selftest.hpp"
#include "shell/unblock.hpp"
#include "shell/version.hpp"

namespace hj::shell {

namespace {

std::string option_value(const std::vector<std::string>& args, const std::string& flag) {
    for (std::size_t i = 0; i + 1 < args.size(); ++i)
        if (args[i] == flag) return args[i + 1];
    return "";
}

bool has_flag(const std::vector<std::string>& args, const std::string& flag) {
    for (const auto& a : args)
        if (a == flag) return true;
    return false;
}

void record(const std::string& path, const std::string& line) {
    if (std::FILE* f = std::fopen(path.c_str(), "ab")) {
        std::fwrite(line.data(), 1, line.size(), f);
        std::fputc('\n', f);
        std::fclose(f);
    }
}

// Writes every bridge call and its answer (or rejection) to the log file.
platform::BridgeHandler logged(platform::BridgeHandler inner, const std::string& bridge_log) {
    if (bridge_log.empty()) return inner;
    return [inner = std::move(inner), bridge_log](const std::string& op, const Json& args) {
        try {
            Json answer = inner(op, args);
            record(bridge_log, op + " " + args.dump() + " -> " + answer.dump());
            return answer;
        } catch (...) {
            record(bridge_log, op + " " + args.dump() + " -> rejected: " + failure_message(std::current_exception()));
            throw;
        }
    };
}

// The start page's URL: the page just written, or the named file of the run directory
// (only a plain file name, so the start page stays inside it).
std::string start_url(const std::filesystem::path& written, const std::string& start_page) {
    if (!start_page.empty() && start_page.find('/') == std::string::npos && start_page != "." && start_page != "..")
        return file_url(run_dir() / start_page);
    return file_url(written);
}

void run_loop(platform::Host& host, const platform::WindowSpec& spec, const platform::BridgeHandler& handler) {
    try {
        host.create_window(spec, handler);
        host.run();
    } catch (...) {
        auto e = std::current_exception();
        log("Host::run 失败", e);
        fatal(e);
    }
}

}  // namespace

std::string window_title() { return std::string(kProduct) + " v" + kVersion; }

std::string dashboard_title() { return std::string("策览 · 经营看板 — ") + window_title(); }

int start(const std::vector<std::string>& args, const HostLoader& load_host) {
    harden_stdio();
    try {
        run_dir();
    } catch (...) {
        fatal(std::current_exception());
    }
    auto& scan = unblock::startup_scan();
    scan = unblock::ensure_unblocked();
    if (scan.cleared > 0 || !scan.failed.empty())
        log("[启动] 解除 Internet 标记：已解除 " + std::to_string(scan.cleared) + " 个，删不掉 " +
            std::to_string(scan.failed.size()) + " 个");

    // The self-test probes the web view library itself and must run without a display,
    // so it goes before the window host, which needs one.
    if (has_flag(args, "--selftest")) {
        frozen_selftest(args);
        return 0;
    }
    std::unique_ptr<platform::Host> host;
    try {
        host = load_host();
    } catch (...) {
        fatal(std::current_exception());
    }
    if (has_flag(args, "--dashboard"))
        return run_dashboard(*host, option_value(args, "--bridge-log"), option_value(args, "--start-page"));
    return run_window(*host, option_value(args, "--bridge-log"), option_value(args, "--start-page"));
}

int run_window(platform::Host& host, const std::string& bridge_log, const std::string& start_page) {
    std::unique_ptr<Api> api;
    std::string home_url;
    try {
        // The built-in case failing to load ends the start like a host that cannot load.
        api = std::make_unique<Api>(host);
        home_url = start_url(write_page("home.html", home_html()), start_page);
    } catch (...) {
        fatal(std::current_exception());
    }
    platform::BridgeHandler handler = [&api](const std::string& op, const Json& args) { return dispatch(*api, op, args); };
    platform::WindowSpec spec{window_title(), home_url, 1440, 920, 1080, 680, run_dir(), bridge_operations()};
    run_loop(host, spec, logged(handler, bridge_log));
    return 0;
}

int run_dashboard(platform::Host& host, const std::string& bridge_log, const std::string& start_page,
                  DashServices services) {
    std::unique_ptr<DashApi> api;
    std::string home_url;
    try {
        home_url = start_url(write_page("dashboard.html", services.start_page()), start_page);
        api = std::make_unique<DashApi>(host, std::move(services));
    } catch (...) {
        fatal(std::current_exception());
    }
    platform::BridgeHandler handler = [&api](const std::string& op, const Json& args) { return dispatch(*api, op, args); };
    platform::WindowSpec spec{dashboard_title(), home_url, 1440, 920, 1080, 680, run_dir(), dash_bridge_operations()};
    run_loop(host, spec, logged(handler, bridge_log));
    if (api->worker_running()) {
        // The window is gone while the worker still analyses or checks files: waiting for
        // it would keep an invisible process alive for minutes. A report write under way
        // finishes, none starts, and the process ends at once.
        const bool analysing = api->analysis_running();
        dash::close_report_writes();
        log(analysing ? "[策览] 窗口在分析途中关闭，分析已中止，没有写出报告" : "[策览] 窗口在检查文件途中关闭，检查已中止");
        std::fflush(nullptr);
        std::_Exit(0);
    }
    return 0;
}

}  // namespace hj::shell
