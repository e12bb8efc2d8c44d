// Times the .xls reader on one file: reads it `runs` times and prints the best and
// median wall time with the cell count, one line a machine can parse.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "intake/xls_reader.hpp"
#include "platform/allocator.hpp"

int main(int argc, char** argv) {
    hj::platform::tune_allocator();
    if (argc < 2) {
        std::fputs("usage: bench_read_xls FILE.xls [RUNS]\n", stderr);
        return 2;
    }
    int runs = argc > 2 ? std::max(1, std::atoi(argv[2])) : 3;
    std::vector<double> secs;
    std::size_t rows = 0, cells = 0, sheets = 0;
    for (int i = 0; i < runs; ++i) {
        auto t0 = std::chrono::steady_clock::now();
        hj::SheetList list = hj::intake::read_xls(argv[1]);
        auto t1 = std::chrono::steady_clock::now();
        secs.push_back(std::chrono::duration<double>(t1 - t0).count());
        sheets = list.size();
        rows = cells = 0;
        for (const auto& s : list) {
            rows += s.rows.size();
            for (const auto& r : s.rows) cells += r.size();
        }
    }
    std::sort(secs.begin(), secs.end());
    std::printf("hengjian read_xls: best %.3f s, median %.3f s, %zu sheets, %zu rows, %zu cells\n", secs.front(),
                secs[secs.size() / 2], sheets, rows, cells);
    return 0;
}
