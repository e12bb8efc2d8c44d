// The dashboards' batch modes. Progress goes to standard error; the last line of
// standard output is the one result other tools read.
#include <cstdio>
#include <iostream>

#include "core/error.hpp"
#include "core/json.hpp"
#include "dashboards/analysis/analysis.hpp"
#include "dashboards/analysis/precheck.hpp"
#include "dashboards/analysis/report_files.hpp"
#include "shell/cli.hpp"

namespace hj::cli {

namespace fs = std::filesystem;

namespace {

// Indent -1 puts the object on one line, and the replace handler swaps invalid UTF-8 instead of
// throwing, so a path with bad bytes still yields a readable last line.
void print_last_line(const Json& j) {
    std::cout << j.dump(-1, ' ', false, Json::error_handler_t::replace) << '\n' << std::flush;
}

void to_stderr(const std::string& line) { std::cerr << line << '\n' << std::flush; }

}  // namespace

// --out may appear anywhere; every other argument is a file. Exit 2 on bad usage, 1 when the
// analysis throws, else 0 after printing the report path and label as JSON, null when absent.
int analyze(const Args& args) {
    std::optional<fs::path> out;
    std::vector<fs::path> files;
    for (std::size_t i = 0; i < args.size(); ++i) {
        if (args[i] == "--out") {
            if (i + 1 >= args.size()) {
                std::fputs("--out 后面要跟报告目录\n", stderr);
                return 2;
            }
            out = args[++i];
        } else {
            files.emplace_back(args[i]);
        }
    }
    if (files.empty()) {
        std::fputs("用法：--analyze [--out 目录] 文件...（生成经营看板）\n", stderr);
        return 2;
    }
    try {
        // One file goes straight to analyze; several go to analyze_many for one merged report.
        dash::AnalysisResult r = files.size() == 1 ? dash::analyze(files.front(), to_stderr, out)
                                                   : dash::analyze_many(files, to_stderr, out);
        Json j = Json::object();
        j["report"] = r.report ? Json(r.report->string()) : Json(nullptr);
        j["label"] = r.label ? Json(*r.label) : Json(nullptr);
        print_last_line(j);
        return 0;
    } catch (const std::exception& e) {
        to_stderr(std::string("分析失败：") + e.what());
        return 1;
    }
}

int precheck(const Args& args) {
    if (args.empty()) {
        std::fputs("用法：--precheck 文件...（导入前体检）\n", stderr);
        return 2;
    }
    std::vector<fs::path> files(args.begin(), args.end());
    print_last_line(dash::to_json(dash::precheck(files)));
    return 0;
}

int purge_reports(const Args& args) {
    double days = dash::TEMP_KEEP_DAYS;
    if (!args.empty()) {
        std::size_t used = 0;
        try {
            days = std::stod(args.front(), &used);
        } catch (...) {
            used = 0;
        }
        // Refuses trailing text ("3x" leaves used at 1), a negative count, NaN (the negated
        // comparison is false for it) and more than one argument.
        if (used != args.front().size() || !(days >= 0) || args.size() > 1) {
            std::fputs("用法：--purge-reports [天数]（天数是不小于 0 的数字）\n", stderr);
            return 2;
        }
    }
    std::cout << dash::purge_temp_reports(days) << '\n';
    return 0;
}

}  // namespace hj::cli
