#include "shell/app.hpp"

#include <cstdio>

#include "core/error.hpp"
#include "shell/api.hpp"
#include "shell/crash_log.hpp"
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

}  // namespace

std::string window_title() { return std::string(kProduct) + " v" + kVersion; }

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
    return run_window(*host, option_value(args, "--bridge-log"), option_value(args, "--start-page"));
}

int run_window(platform::Host& host, const std::string& bridge_log, const std::string& start_page) {
    std::unique_ptr<Api> api;
    std::string home_url;
    try {
        // The built-in case failing to load ends the start like a host that cannot load.
        api = std::make_unique<Api>(host);
        home_url = file_url(write_page("home.html", home_html()));
        // Only a plain file name: the start page stays inside the run directory.
        if (!start_page.empty() && start_page.find('/') == std::string::npos && start_page != "." && start_page != "..")
            home_url = file_url(run_dir() / start_page);
    } catch (...) {
        fatal(std::current_exception());
    }
    platform::BridgeHandler handler = [&api](const std::string& op, const Json& args) { return dispatch(*api, op, args); };
    if (!bridge_log.empty()) {
        handler = [inner = handler, bridge_log](const std::string& op, const Json& args) {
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
    platform::WindowSpec spec{window_title(), home_url, 1440, 920, 1080, 680, run_dir(), bridge_operations()};
    try {
        host.create_window(spec, handler);
        host.run();
    } catch (...) {
        auto e = std::current_exception();
        log("Host::run 失败", e);
        fatal(e);
    }
    return 0;
}

}  // namespace hj::shell
