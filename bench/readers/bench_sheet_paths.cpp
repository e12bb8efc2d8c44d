// Times read_xlsx_bytes on one file with worksheets read by the scanner and by the full
// parser: best of N runs each (wall and CPU), with the rows read (the two must agree).
// usage: bench_sheet_paths FILE [RUNS]
#include <chrono>
#include <ctime>
#include <cstdio>
#include <cstdlib>

#include "intake/file_bytes.hpp"
#include "intake/xlsx_reader.hpp"
#include "platform/allocator.hpp"

int main(int argc, char** argv) {
    hj::platform::tune_allocator();
    using hj::intake::detail::SheetPath;
    if (argc < 2) {
        std::fputs("usage: bench_sheet_paths FILE [RUNS]\n", stderr);
        return 2;
    }
    int runs = argc > 2 ? std::atoi(argv[2]) : 3;
    auto bytes = hj::intake::read_file(argv[1]);
    if (!bytes) return 1;
    for (auto [path, label] : {std::pair{SheetPath::scanner, "scanner"}, std::pair{SheetPath::parser, "parser"}}) {
        hj::intake::ReadLimits limits;
        limits.sheet_path = path;
        double best = 1e9, best_cpu = 1e9;
        std::size_t rows = 0;
        for (int i = 0; i < runs; ++i) {
            auto t0 = std::chrono::steady_clock::now();
            std::clock_t c0 = std::clock();
            auto sheets = hj::intake::read_xlsx_bytes(*bytes, {}, limits);
            best_cpu = std::min(best_cpu, static_cast<double>(std::clock() - c0) / CLOCKS_PER_SEC);
            best = std::min(best, std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count());
            rows = 0;
            for (const auto& s : sheets) rows += s.rows.size();
        }
        std::printf("%s seconds=%.4f cpu=%.4f rows=%zu\n", label, best, best_cpu, rows);
    }
    return 0;
}
