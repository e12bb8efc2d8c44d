// Entry point of 衡鉴: the command-line batch modes first, then the window. The window
// backend is a module loaded only on the way to a window (or to examine its runtime), so
// the batch modes never load the toolkit or the web view.
#include <cstdio>
#include <string>
#include <vector>

#include "core/error.hpp"
#include "dashboards/ledger/kmye.hpp"
#include "platform/allocator.hpp"
#include "platform/window_module.hpp"
#include "shell/app.hpp"
#include "shell/cli.hpp"
#include "shell/unblock.hpp"
#include "shell/version.hpp"

int main(int argc, char** argv) {
    hj::platform::tune_allocator();
    std::vector<std::string> args(argv + 1, argv + argc);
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
    if (std::string bad = hj::cli::unknown_option(args); !bad.empty()) {
        std::fprintf(stderr, "未知选项：%s\n\n%s", bad.c_str(), hj::cli::help_text().c_str());
        return 2;
    }
#if HJ_WITH_GUI
    // The self-test's runtime line loads the module on its own; a missing or broken one
    // fails that check with the loader's reason.
    hj::platform::set_runtime_probe([] { return hj::platform::window_module().probe_runtime(); });
    // A failed start shows its box through the module when it can be loaded at all.
    hj::shell::unblock::set_message_box([](const std::string& text, const std::string& title) {
        try {
            return hj::platform::window_module().message_box(text, title);
        } catch (...) {
            return false;
        }
    });
#endif
    return hj::shell::start(args, []() -> std::unique_ptr<hj::platform::Host> {
#if HJ_WITH_GUI
        return hj::platform::window_module().load_host();
#else
        throw hj::Error("此版本未带窗口组件（构建时关闭了图形界面）");
#endif
    });
}
