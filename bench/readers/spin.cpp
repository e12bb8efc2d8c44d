// A fixed amount of arithmetic, timed: how fast this host runs right now. The reader
// figures move with it, so run.sh prints it before and after the readers.
#include <chrono>
#include <cstdint>
#include <cstdio>

int main() {
    auto t0 = std::chrono::steady_clock::now();
    volatile std::uint64_t sink = 0;
    std::uint64_t x = 88172645463325252ull;
    for (int i = 0; i < 200'000'000; ++i) {
        x ^= x << 13;
        x ^= x >> 7;
        x ^= x << 17;
    }
    sink = x;
    (void)sink;
    double s = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
    std::printf("%.3f\n", s);
    return 0;
}
