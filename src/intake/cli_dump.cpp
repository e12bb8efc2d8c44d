// --dump FILE: the sheet list of one file as JSON, for checking the reader against
// other readers and for looking at a client file without the window.
#include <cstdio>
#include <filesystem>
#include <system_error>

#include "core/json.hpp"
#include "intake/router.hpp"
#include "shell/cli.hpp"

namespace hj::cli {

namespace {

Json cell_json(const Cell& c) {
    if (is_null(c)) return nullptr;
    if (const bool* b = std::get_if<bool>(&c)) return Json::array({"bool", *b ? "true" : "false"});
    return Json::array({cell_kind(c), cell_text(c)});
}

}  // namespace

int dump(const Args& args) {
    if (args.size() != 1) {
        std::fputs("用法：hengjian --dump 文件路径\n", stderr);
        return 2;
    }
    std::filesystem::path path(args[0]);
    std::error_code ec;
    if (!std::filesystem::exists(path, ec)) {
        std::fprintf(stderr, "无法读取 %s：文件不存在。\n", path.c_str());
        return 1;
    }
    if (std::filesystem::is_directory(path, ec)) {
        std::fprintf(stderr, "无法读取 %s：这是一个文件夹，不是工作簿文件。\n", path.c_str());
        return 1;
    }
    std::string kind = intake::sniff(path);
    SheetList sheets = intake::read_all_sheets(path);
    // Written piece by piece: a file of long texts dumps to far more than it holds, and
    // the whole document at once would hold it several times over.
    auto put = [](const Json& j) {
        std::string text = j.dump(-1, ' ', false, Json::error_handler_t::replace);
        std::fwrite(text.data(), 1, text.size(), stdout);
    };
    std::fputs("{\"file\":", stdout);
    put(path.filename().string());
    std::fputs(",\"kind\":", stdout);
    put(kind);
    std::fputs(",\"sheets\":[", stdout);
    for (std::size_t k = 0; k < sheets.size(); ++k) {
        const Sheet& s = sheets[k];
        std::fputs(k ? ",{\"name\":" : "{\"name\":", stdout);
        put(s.name);
        std::fputs(",\"rows\":[", stdout);
        for (std::size_t i = 0; i < s.rows.size(); ++i) {
            if (i) std::fputc(',', stdout);
            std::fputc('[', stdout);
            std::size_t n = 0;
            for (const Cell& c : s.rows[i]) {
                if (n++) std::fputc(',', stdout);
                put(cell_json(c));
            }
            std::fputc(']', stdout);
        }
        std::fputs("]}", stdout);
    }
    std::fputs("]}\n", stdout);
    if (sheets.empty())
        std::fprintf(stderr,
                     "注意：%s 中没有读到任何可见工作表（识别的格式：%s）。文件可能已损坏、加密、"
                     "不是 .xlsx/.xls/XML 表格/HTML 表格，或所有可见工作表都是空的。\n",
                     path.c_str(), kind.c_str());
    return 0;
}

}  // namespace hj::cli
