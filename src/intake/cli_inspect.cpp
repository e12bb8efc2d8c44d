/*
 * Inspects each named file with intake::inspect_file, prints all results as one indented JSON
 * object to stdout, and writes each file's reason to stderr.
 */
#include <cstdio>
#include <iostream>

#include "intake/inspect.hpp"
#include "shell/cli.hpp"

namespace hj::cli {

int inspect(const Args& args) {
    if (args.empty()) {
        std::fputs("用法：--inspect 文件...（逐个 sheet 显示识别结果）\n", stderr);
        return 2;
    }
    Json files = Json::array();
    bool all_read = true;
    for (const std::string& a : args) {
        std::string why;
        Json f = intake::inspect_file(a, &why);
        // A file with no sheets and a reason counts as unread, which turns the exit status to 1.
        if (f["sheets"].empty() && !why.empty()) all_read = false;
        files.push_back(std::move(f));
        std::cerr << why;
    }
    Json out = Json::object();
    out["files"] = std::move(files);
    std::cout << out.dump(2, ' ', false, Json::error_handler_t::replace) << '\n';
    return all_read ? 0 : 1;
}

}  // namespace hj::cli
