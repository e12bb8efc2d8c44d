// Rendering speed of the two views on a large case: 200 workpapers each with an 80-row
// computed panel, 500 findings and 500 document requests. The peer figure is the time
// to assemble a text of the same size from the same pieces with no formatting at all,
// the floor any renderer of that page shares.
#include <chrono>
#include <cstdio>
#include <string>

#include "workbench/components.hpp"
#include "workbench/views.hpp"
#include "platform/allocator.hpp"

using namespace hj;
using namespace hj::workbench;
using Clock = std::chrono::steady_clock;

namespace {

// Returns the shortest of the runs, in milliseconds.
template <class F>
double best_ms(int runs, F f) {
    double best = 1e300;
    for (int i = 0; i < runs; ++i) {
        auto t0 = Clock::now();
        f();
        best = std::min(best, std::chrono::duration<double, std::milli>(Clock::now() - t0).count());
    }
    return best;
}

// Builds 7 phases (index 3 on site, index 1 in progress), 200 workpapers with ids WP-A100 to
// WP-A299 whose line cycles through the five names, and 500 findings and 500 requests. Every
// finding points at WP-A100, and finding amounts grow as 1234567.891 × i.
Json big_case() {
    const char* lines[] = {"关联交易", "税务", "流程与内控", "资金", "新条线"};
    Json c = {{"client", "基准测试有限公司"}, {"period", "2023年"}, {"site", "厂区"}, {"source", "基准报告"}};
    c["phases"] = Json::array();
    for (int i = 0; i < 7; ++i)
        c["phases"].push_back({{"id", std::string("P") + std::to_string(i)}, {"name", "阶段"}, {"mode", i == 3 ? "驻场" : "远程"},
                               {"persondays", 3}, {"state", i == 1 ? "doing" : "todo"}, {"tasks", {"任务一", "任务二"}}, {"gate", "门槛"}});
    c["workpapers"] = Json::array();
    for (int i = 0; i < 200; ++i)
        c["workpapers"].push_back({{"id", std::string("WP-A") + std::to_string(100 + i)}, {"line", lines[i % 5]}, {"name", "底稿名称"},
                                   {"purpose", "目的"}, {"auto", "全自动"}, {"grade", "待核实"}, {"control", "控制"}, {"freq", "每笔"}});
    c["findings"] = Json::array();
    c["documents"] = Json::array();
    for (int i = 0; i < 500; ++i) {
        c["findings"].push_back({{"id", std::string("F-") + std::to_string(i)}, {"line", "税务"}, {"title", "发现"}, {"amount", 1234567.891 * i},
                                 {"severity", "严重"}, {"grade", "待核实"}, {"wp", "WP-A100"}, {"note", "要点"}});
        c["documents"].push_back({{"id", std::string("R-") + std::to_string(i)}, {"cat", "财务"}, {"name", "资料"}, {"when", "进场前"},
                                  {"star", i % 2 == 0}, {"got", i % 3 == 0}});
    }
    return c;
}

}  // namespace

int main() {
    hj::platform::tune_allocator();
    Json c = big_case();
    std::vector<std::vector<std::string>> rows;
    for (int r = 0; r < 80; ++r)
        rows.push_back({esc("供应商" + std::to_string(r)), fmt(98765.4321 * r), pct(r / 80.0), fmt0(r * 13.5), "说明", "备注"});
    // The header marks the three figure columns with "num". The result is discarded, so only the
    // rendering is timed.
    double table_ms = best_ms(20, [&] { (void)table({"名称", {"金额", "num"}, {"占比", "num"}, {"行数", "num"}, "说明", "备注"}, rows); });
    // Rendered once, then the same text is given to all 200 workpapers under their ids, so the
    // book timing measures page assembly, not panel rendering.
    std::string one_panel = table({"名称", {"金额", "num"}, {"占比", "num"}, {"行数", "num"}, "说明", "备注"}, rows);
    Panels panels;
    for (const auto& w : c["workpapers"]) panels.emplace_back(w["id"].get<std::string>(), Panel{"ok", one_panel, {}});

    std::string book, flow;
    double book_ms = best_ms(5, [&] { book = render_book(c, panels); });
    double flow_ms = best_ms(5, [&] { flow = render_flow(c); });
    // Peer: the same number of bytes assembled from the panel text alone.
    double peer_ms = best_ms(5, [&] {
        std::string s;
        while (s.size() < book.size()) s += one_panel;
    });
    // The best time in ms × 1e6 / 100000 gives nanoseconds per call.
    double fmt_ns = best_ms(5, [&] {
                        // volatile keeps the formatted sizes, and so the calls, from being dropped
                        // as unused.
                        volatile std::size_t n = 0;
                        for (int i = 0; i < 100000; ++i) n = n + fmt(1234567.891 + i).size();
                    }) * 1e6 / 100000;

    std::printf("book  200 workpapers x 80-row panels: %8.2f ms  (%.1f MB, %.0f MB/s)\n", book_ms, book.size() / 1e6,
                book.size() / 1e6 / (book_ms / 1e3));
    std::printf("peer  same bytes, plain concatenation: %8.2f ms\n", peer_ms);
    std::printf("flow  500 findings + 500 requests:     %8.2f ms  (%.1f MB)\n", flow_ms, flow.size() / 1e6);
    std::printf("table 80 rows x 6 columns:             %8.3f ms\n", table_ms);
    std::printf("fmt   one amount:                      %8.0f ns\n", fmt_ns);
    return 0;
}
