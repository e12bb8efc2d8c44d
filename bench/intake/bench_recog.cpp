// Recognition and record extraction on a generated 200,000-row invoice list (title rows,
// a header, 10 columns of codes, dates, names and figures) and on a 200-column sheet.
// Prints median timings, with a plain copy of the same cells as the peer figure: the
// least any extraction has to do.
// Usage: bench_recog [ROWS] [REPEATS]
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <span>
#include <string>
#include <vector>

#include "intake/adapters.hpp"
#include "platform/allocator.hpp"

using namespace hj;
using Clock = std::chrono::steady_clock;

namespace {

// Rows 0 and 1 are title lines and row 2 is the header, so data begins at row 3. After every
// 5000th data row (i % 5000 == 4999) an 8-cell subtotal row is inserted, so n = 200,000 gives
// 200,000 + 3 + 40 rows.
Rows invoice_sheet(std::size_t n) {
    Rows rows;
    rows.push_back({Cell{std::string("某某有限公司 发票明细表")}});
    rows.push_back({Cell{std::string("开票期间：2023-01-01 至 2023-12-31")}});
    rows.push_back({Cell{std::string("发票代码")}, Cell{std::string("发票号码")}, Cell{std::string("开票日期")},
                    Cell{std::string("购买方名称")}, Cell{std::string("销方名称")}, Cell{std::string("货物名称")},
                    Cell{std::string("数量")}, Cell{std::string("金额")}, Cell{std::string("税率")},
                    Cell{std::string("税额")}});
    const char* names[] = {"甲有限公司", "乙贸易有限公司", "丙科技股份有限公司", "丁物流有限公司"};
    for (std::size_t i = 0; i < n; ++i) {
        // amt repeats every 9973 rows: i = 0 gives 100.0 and i = 9972 gives 100 + 9972 × 1.37 =
        // 13761.64. The tax column below is amt × 0.13.
        double amt = 100.0 + static_cast<double>(i % 9973) * 1.37;
        // Month i % 12 + 1 stays in 1..12 and day i % 28 + 1 stays in 1..28, so every generated
        // date exists in every month.
        rows.push_back({Cell{std::string("0440019001") + std::to_string(i % 100)},
                        Cell{std::to_string(10000000 + i)},
                        Cell{DateTime{{2023, static_cast<int>(i % 12) + 1, static_cast<int>(i % 28) + 1}, {}}},
                        Cell{std::string(names[i % 4])}, Cell{std::string(names[(i + 1) % 4])},
                        Cell{std::string("钢材")}, Cell{static_cast<double>(i % 50)}, Cell{amt}, Cell{0.13},
                        Cell{amt * 0.13}});
        if (i % 5000 == 4999) rows.push_back({Cell{std::string("本月合计")}, Cell{}, Cell{}, Cell{}, Cell{}, Cell{}, Cell{}, Cell{1.0}});
    }
    return rows;
}

// Row 0 holds the text labels and rows 1 to 19 hold the numbers r × c, so column 0 is all zeros
// and every column has the same shape.
Rows wide_sheet(std::size_t cols) {
    Rows rows(20);
    for (std::size_t c = 0; c < cols; ++c) {
        std::string label = "项目" + std::to_string(c);
        rows[0].emplace_back(Text(label));
        for (std::size_t r = 1; r < 20; ++r) rows[r].emplace_back(static_cast<double>(r * c));
    }
    return rows;
}

// Sorts the times and takes index size/2. For an odd count that is the median; for 4 runs it is
// index 2, the upper of the two middle values.
template <class F>
double median_ms(int repeats, F&& f) {
    std::vector<double> t;
    for (int k = 0; k < repeats; ++k) {
        auto a = Clock::now();
        f();
        t.push_back(std::chrono::duration<double, std::milli>(Clock::now() - a).count());
    }
    std::sort(t.begin(), t.end());
    return t[t.size() / 2];
}

}  // namespace

int main(int argc, char** argv) {
    // Called before any sheet is built, so both the generation and every timed run happen after
    // the tuning.
    hj::platform::tune_allocator();
    std::size_t n = argc > 1 ? std::strtoull(argv[1], nullptr, 10) : 200000;
    int repeats = argc > 2 ? std::atoi(argv[2]) : 5;
    Rows rows = invoice_sheet(n);
    // Detection sees only the first 20 rows, or fewer when the sheet is shorter, which covers the
    // title rows and the header. Extraction below gets the whole sheet.
    std::span<const Row> head(rows.data(), std::min<std::size_t>(20, rows.size()));

    intake::Detection d;
    // One detection costs far less than one extraction, so it runs 20 times as often to give the
    // median more samples.
    double detect = median_ms(repeats * 20, [&] { d = intake::detect_type(head, "发票.xlsx Sheet1"); });
    std::size_t nrec = 0;
    double extract = median_ms(repeats, [&] { nrec = intake::records(rows, d.mapping).size(); });

    // Peer: copy the same mapped cells of every data row, with no checks at all.
    std::vector<std::size_t> cols;
    // Each mapped field adds its column index once, in mapping order, so the copy reads the same
    // columns that records reads.
    for (const auto& [f, a] : d.mapping.mapping) cols.push_back(static_cast<std::size_t>(a.col));
    std::size_t ncopy = 0;
    double copy = median_ms(repeats, [&] {
        std::vector<std::vector<Cell>> out;
        out.reserve(rows.size());
        // Starts at the data row that detection found and takes every row after it, subtotal rows
        // included, so ncopy can differ from nrec.
        for (std::size_t r = static_cast<std::size_t>(d.mapping.data_start); r < rows.size(); ++r) {
            std::vector<Cell> rec;
            rec.reserve(cols.size());
            for (std::size_t c : cols) rec.push_back(cell_at(rows[r], c));
            out.push_back(std::move(rec));
        }
        ncopy = out.size();
    });

    Rows wide = wide_sheet(200);
    double detect_wide = median_ms(repeats * 4, [&] { intake::detect_type(wide, "a.xlsx Sheet1"); });

    std::printf("rows: %zu data rows, type %s, %zu fields mapped\n", n, d.type.value_or("none").c_str(),
                d.mapping.mapping.size());
    std::printf("detect_type (first 20 rows, 10 columns): median %.3f ms\n", detect);
    std::printf("detect_type (20 rows, 200 columns):      median %.3f ms\n", detect_wide);
    // extract is in milliseconds, so × 1e6 / n gives nanoseconds per row: 40 ms over 200,000 rows
    // is 200 ns/row.
    std::printf("records: median %.1f ms for %zu records (%.0f ns/row)\n", extract, nrec, extract * 1e6 / static_cast<double>(n));
    std::printf("peer, plain copy of the mapped cells: median %.1f ms for %zu rows\n", copy, ncopy);
    std::printf("ratio records / plain copy: %.2f\n", extract / copy);
    return 0;
}
