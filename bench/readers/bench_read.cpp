// Times read_all_sheets on one file: best of N runs, rows read, the process's peak
// resident memory and its page faults. usage: bench_read FILE [RUNS]
#include <sys/resource.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>

#include "intake/router.hpp"
#include "platform/allocator.hpp"

int main(int argc, char** argv) {
    hj::platform::tune_allocator();
    if (argc < 2) {
        std::fputs("usage: bench_read FILE [RUNS]\n", stderr);
        return 2;
    }
    int runs = argc > 2 ? std::atoi(argv[2]) : 3;
    double best = 1e9;
    std::size_t rows = 0, cells = 0;
    for (int i = 0; i < runs; ++i) {
        auto t0 = std::chrono::steady_clock::now();
        // Each run reads the file afresh, and only the read falls inside the timed interval.
        hj::SheetList sheets = hj::intake::read_all_sheets(argv[1]);
        auto t1 = std::chrono::steady_clock::now();
        best = std::min(best, std::chrono::duration<double>(t1 - t0).count());
        // The counts are reset every run, so the printed rows and cells are those of the last run.
        rows = cells = 0;
        for (const auto& s : sheets) {
            rows += s.rows.size();
            for (const auto& r : s.rows) cells += r.size();
        }
    }
    rusage ru{};
    // Usage covers the whole process over all runs. That is why CPU time is divided by runs and
    // why peak memory is the largest seen during any run.
    getrusage(RUSAGE_SELF, &ru);
    double cpu = static_cast<double>(ru.ru_utime.tv_sec + ru.ru_stime.tv_sec) +
                 static_cast<double>(ru.ru_utime.tv_usec + ru.ru_stime.tv_usec) / 1e6;
    // ru_maxrss is in kilobytes on Linux, so dividing by 1024 gives MB. The fault count adds minor
    // and major faults.
    std::printf("seconds=%.4f cpu_per_run=%.4f rows=%zu cells=%zu peak_mb=%.1f faults=%ld large_pages=%d\n", best,
                cpu / runs, rows, cells, ru.ru_maxrss / 1024.0, ru.ru_minflt + ru.ru_majflt,
                hj::platform::allocator_tuned() ? 1 : 0);
    return 0;
}
