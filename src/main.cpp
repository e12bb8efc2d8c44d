// Entry point of 衡鉴: command-line batch modes first, then the window.
#include <cstdio>
#include <string>
#include <vector>

int main(int argc, char** argv) {
    std::vector<std::string> args(argv + 1, argv + argc);
    (void)args;
    std::fprintf(stderr, "hengjian 2.0.1\n");
    return 0;
}
