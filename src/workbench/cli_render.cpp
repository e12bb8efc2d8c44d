#include <cstdio>

#include "shell/cli.hpp"

namespace hj::cli {

int render(const Args&) {
    std::fputs("--render: 未实现\n", stderr);
    return 2;
}

}  // namespace hj::cli
