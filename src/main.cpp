// Entry point of 衡鉴: the command-line batch modes first, then the window.
#include <string>
#include <vector>

#include "core/error.hpp"
#include "dashboards/ledger/kmye.hpp"
#include "platform/allocator.hpp"
#include "shell/app.hpp"
#include "shell/cli.hpp"

#if HJ_WITH_GUI
#include "platform/gtk/gtk_host.hpp"
#endif

int main(int argc, char** argv) {
    hj::platform::tune_allocator();
    std::vector<std::string> args(argv + 1, argv + argc);
#if HJ_WITH_GUI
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
    }
    return hj::shell::start(args, []() -> std::unique_ptr<hj::platform::Host> {
#if HJ_WITH_GUI
        return hj::platform::gtk::load_host();
#else
        throw hj::Error("此版本未带窗口组件（构建时关闭了图形界面）");
#endif
    });
}
