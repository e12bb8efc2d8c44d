#include <cstdio>

#include "shell/cli.hpp"

namespace hj::cli {

int run(const Args&) {
    std::fputs("--run: 未实现\n", stderr);
    return 2;
}

}  // namespace hj::cli
