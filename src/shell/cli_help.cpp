// The command line's help and its check for options nobody knows, so a mistyped mode
// ends with a message instead of silently opening the window.
#include <array>
#include <string>

#include "shell/cli.hpp"
#include "shell/version.hpp"

namespace hj::cli {

namespace {

// Options the window start understands, and whether each takes a value.
struct WindowOption {
    // Matched against a whole argument, so a form such as "--case=x.json" counts as unknown.
    const char* name;
    bool takes_value;
};
// The array's size, 5, must equal the number of entries listed.
constexpr std::array<WindowOption, 5> WINDOW_OPTIONS = {{
    {"--selftest", false},
    {"--dashboard", false},
    {"--case", true},
    {"--bridge-log", true},
    {"--start-page", true},
}};

}  // namespace

std::string help_text() {
    // The version follows the product name on the first line, then one padded line per mode.
    return std::string(shell::kProduct) + " " + shell::kVersion +
           "\n用法：\n"
           "  hengjian                                        打开窗口（内审工作台）\n"
           "  hengjian --dashboard                            打开经营看板窗口（策览）：导入账表、体检、分析、看报告\n"
           "  hengjian --selftest [--case 案卷.json]          不开窗口自检，报告写到运行目录的 selftest.txt\n"
           "  hengjian --render [--case 案卷.json] --out 目录  把两个视图页面和底稿包写到目录\n"
           "  hengjian --run [--case 案卷.json] [--out 目录] 文件...  装载数据、算底稿、做回归，结果以 JSON 输出\n"
           "  hengjian --dump 文件                            按读取器所见列出每个工作表的单元格（JSON）\n"
           "  hengjian --inspect 文件...                      逐个工作表显示识别结果和没认出的原因\n"
           "  hengjian --kmye 科目余额表文件                  科目余额表的单页报告，写在文件旁边\n"
           "  hengjian --analyze [--out 目录] 文件...          生成经营看板（策览），最后一行是报告路径（JSON）\n"
           "  hengjian --precheck 文件...                     导入前体检：格式、表数、行数、能否分析（JSON）\n"
           "  hengjian --purge-reports [天数]                 删除临时报告目录里超过天数（默认 7）的旧报告\n"
           "  hengjian --help                                 显示本帮助\n"
           "  hengjian --version                              显示版本\n";
}

// Scans from left to right and only looks at arguments of two or more characters that start with
// '-', so file names and a lone "-" pass. A known option that takes a value skips the next
// argument: {"--bridge-log", "--foo"} answers empty, because "--foo" is read as the log path.
std::string unknown_option(const std::vector<std::string>& args) {
    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string& a = args[i];
        if (a.size() < 2 || a[0] != '-') continue;
        bool known = false;
        for (const WindowOption& o : WINDOW_OPTIONS) {
            if (a != o.name) continue;
            known = true;
            // When a value-taking option comes last, this steps past the end and the scan simply
            // ends.
            if (o.takes_value) ++i;
        }
        if (!known) return a;
    }
    return "";
}

}  // namespace hj::cli
