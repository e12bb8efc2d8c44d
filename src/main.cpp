// Entry point of 衡鉴: the command-line batch modes first, then the window. The window
// backend is a module loaded only on the way to a window (or to examine its runtime), so
// the batch modes never load the toolkit or the web view.
#include <string>
#include <vector>

#include "core/error.hpp"
#include "platform/allocator.hpp"
#include "platform/window_module.hpp"
#include "shell/app.hpp"
#include "shell/cli.hpp"
#include "shell/unblock.hpp"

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
