// Entry point of 衡鉴: the command-line batch modes first, then the window.
#include <cstdio>
#include <string>
#include <vector>

#include "core/error.hpp"
#include "dashboards/ledger/kmye.hpp"
#include "platform/allocator.hpp"
#include "shell/app.hpp"
#include "shell/cli.hpp"
#include "shell/version.hpp"

#if HJ_WITH_GUI
#include "platform/gtk/gtk_host.hpp"
#endif

// Each batch mode is chosen only by the first argument; it receives the remaining arguments and
// its return value becomes the exit status.
int main(int argc, char** argv) {
    // The allocator setup already ran before main; this call only keeps that setup linked in.
    hj::platform::tune_allocator();
    std::vector<std::string> args(argv + 1, argv + argc);
#if HJ_WITH_GUI
    // Registered before any mode is dispatched, so it is in place for every batch mode as well as
    // the window.
    hj::platform::set_runtime_probe(hj::platform::gtk::probe_runtime);
#endif
    if (!args.empty()) {
        const std::string& flag = args.front();
        hj::cli::Args rest(args.begin() + 1, args.end());
        if (flag == "--dump") return hj::cli::dump(rest);
        if (flag == "--inspect") return hj::cli::inspect(rest);
        if (flag == "--render") return hj::cli::render(rest);
        if (flag == "--run") return hj::cli::run(rest);
        if (flag == "--kmye") return hj::dash::kmye::kmye_cli(rest);
        if (flag == "--analyze") return hj::cli::analyze(rest);
        if (flag == "--precheck") return hj::cli::precheck(rest);
        if (flag == "--purge-reports") return hj::cli::purge_reports(rest);
        if (flag == "--help" || flag == "-h") {
            std::fputs(hj::cli::help_text().c_str(), stdout);
            return 0;
        }
        if (flag == "--version") {
            std::printf("%s %s\n", hj::shell::kProduct, hj::shell::kVersion);
            return 0;
        }
    }
    // Reached with no arguments or an unmatched first one; a non-empty result names an option that
    // is refused with exit status 2 and the help text.
    if (std::string bad = hj::cli::unknown_option(args); !bad.empty()) {
        std::fprintf(stderr, "未知选项：%s\n\n%s", bad.c_str(), hj::cli::help_text().c_str());
        return 2;
    }
    // In a build without the window component, this host factory throws hj::Error instead of
    // loading a host.
    return hj::shell::start(args, []() -> std::unique_ptr<hj::platform::Host> {
#if HJ_WITH_GUI
        return hj::platform::gtk::load_host();
#else
        throw hj::Error("此版本未带窗口组件（构建时关闭了图形界面）");
#endif
    });
}
