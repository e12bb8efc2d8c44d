#include <cstdio>

#include "shell/cli.hpp"

namespace hj::cli {

int inspect(const Args&) {
    std::fputs("--inspect: 未实现\n", stderr);
    return 2;
}

}  // namespace hj::cli
