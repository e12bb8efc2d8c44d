// --render [--case PATH] --out DIR: the two views and the workpaper package of a case,
// written into DIR without a window.
#include <cstdio>
#include <exception>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>

#include "platform/files.hpp"
#include "shell/cli.hpp"
#include "workbench/case.hpp"
#include "workbench/package_export.hpp"
#include "workbench/views.hpp"

namespace hj::cli {

namespace {

namespace fs = std::filesystem;

void write_text(const fs::path& file, const std::string& text) {
    platform::write_file_atomic(file, text, platform::FileAccess::usual);
}

}  // namespace

int render(const Args& args) {
    std::optional<fs::path> case_path;
    std::optional<fs::path> out_dir;
    for (std::size_t i = 0; i < args.size(); ++i) {
        if ((args[i] == "--case" || args[i] == "--out") && i + 1 < args.size()) {
            (args[i] == "--case" ? case_path : out_dir) = fs::path(args[i + 1]);
            ++i;
        } else {
            std::fprintf(stderr, "用法：--render [--case 案卷文件] --out 输出目录（无法识别的参数：%s）\n", args[i].c_str());
            return 1;
        }
    }
    if (!out_dir) {
        std::fputs("用法：--render [--case 案卷文件] --out 输出目录（缺少 --out）\n", stderr);
        return 1;
    }
    try {
        Json c = workbench::load_case(case_path);
        fs::create_directories(*out_dir);
        const fs::path flow = *out_dir / "view_flow.html";
        const fs::path book = *out_dir / "view_book.html";
        const fs::path package = *out_dir / workbench::package_file_name(c);
        // The package first: it is written from the case alone and needs no view.
        workbench::export_workpapers(c, package);
        write_text(flow, workbench::render_flow(c));
        write_text(book, workbench::render_book(c));
        std::printf("%s\n%s\n%s\n", flow.c_str(), book.c_str(), package.c_str());
        return 0;
    } catch (const std::exception& e) {
        std::fprintf(stderr, "%s\n", e.what());
        return 1;
    }
}

}  // namespace hj::cli
