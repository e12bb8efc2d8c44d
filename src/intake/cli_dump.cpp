#include <cstdio>

#include "shell/cli.hpp"

namespace hj::cli {

int dump(const Args&) {
    std::fputs("--dump: 未实现\n", stderr);
    return 2;
}

}  // namespace hj::cli
