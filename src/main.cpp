// Entry point of 衡鉴: the command-line batch modes first, then the window.
#include <cstdio>
#include <string>
#include <vector>

#include "shell/cli.hpp"

int main(int argc, char** argv) {
    std::vector<std::string> args(argv + 1, argv + argc);
    if (!args.empty()) {
        const std::string& flag = args.front();
        hj::cli::Args rest(args.begin() + 1, args.end());
        if (flag == "--dump") return hj::cli::dump(rest);
        if (flag == "--inspect") return hj::cli::inspect(rest);
        if (flag == "--render") return hj::cli::render(rest);
        if (flag == "--run") return hj::cli::run(rest);
    }
    std::fprintf(stderr, "hengjian 2.0.1\n");
    return 0;
}
