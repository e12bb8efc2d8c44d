// The trade tabs (盈利分析, 客户, 采购/汇率, 总览驾驶舱) on a generated 200,000-row sales
// ledger with 10,000 customers and 5,000 products, a 20,000-line purchase ledger and a
// 10,000-customer aging list. Prints median timings per tab, with the record extraction
// of the same ledger as the peer figure: the least any tab over it has to do.
// Usage: bench_trade [ROWS] [REPEATS]
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <functional>
#include <string>
#include <vector>

#include "dashboards/generators.hpp"
#include "intake/adapters.hpp"
#include "platform/allocator.hpp"

using namespace hj;
using Clock = std::chrono::steady_clock;

namespace {

// Wraps a string as a text cell, which keeps the row literals below short.
Cell t(std::string s) { return Cell{std::move(s)}; }

std::string customer_name(std::size_t i) { return "客户" + std::to_string(i) + "贸易有限公司"; }

// A title row and a 9-column header come before the data. Customer and product indices step by
// 7919 and 104729 modulo their counts. Neither multiplier shares a factor with 10000 or 5000, so
// 200,000 rows reach every customer and product.
Rows sales_ledger(std::size_t n, std::size_t customers, std::size_t products) {
    Rows rows;
    rows.push_back({t("销售毛利明细表")});
    rows.push_back({t("日期"), t("客户名称"), t("牌号"), t("数量"), t("销售单价"), t("销售金额"), t("成本单价"),
                    t("成本金额"), t("毛利")});
    for (std::size_t i = 0; i < n; ++i) {
        const double qty = 1 + static_cast<double>(i % 17);
        const double price = 100 + static_cast<double>((i * 7) % 91);
        const double cost = 95 + static_cast<double>((i * 11) % 37);
        rows.push_back({Cell{Date{2024, static_cast<int>(i % 12) + 1, static_cast<int>(i % 28) + 1}},
                        t(customer_name((i * 7919) % customers)), t("P-" + std::to_string((i * 104729) % products)),
                        Cell{qty}, Cell{price}, Cell{qty * price}, Cell{cost}, Cell{qty * cost},
                        i % 3 ? Cell{} : Cell{qty * (price - cost) - 5}});
    }
    return rows;
}

// There is no title row. Only lines with i % 3 == 0 fill supplier, currency, status and method;
// the two lines after each leave those columns blank.
Rows purchase_ledger(std::size_t n) {
    Rows rows;
    rows.push_back({t("供应商"), t("币种"), t("牌号"), t("数量"), t("单价"), t("开证状态"), t("锁汇操作方法")});
    for (std::size_t i = 0; i < n; ++i) {
        const bool first = i % 3 == 0;
        rows.push_back({first ? t("供应商" + std::to_string(i % 400) + "有限公司") : Cell{},
                        first ? t(i % 2 ? "USD" : "") : Cell{}, t("P-" + std::to_string(i % 5000)),
                        Cell{1.0 + static_cast<double>(i % 9)}, Cell{90.0 + static_cast<double>(i % 23)},
                        first ? t(i % 5 ? "已开证" : "未开证") : Cell{}, first ? t(i % 4 ? "不锁汇" : "远期锁汇") : Cell{}});
    }
    return rows;
}

// One row per customer, named with customer_name, so the names match those in the sales ledger.
Rows aging_list(std::size_t customers) {
    Rows rows;
    rows.push_back({t("客户名称"), t("账户余额"), t("超期金额"), t("超期金额(21天以上)"), t("信用额度"), t("近一年总超期次数")});
    for (std::size_t i = 0; i < customers; ++i)
        rows.push_back({t(customer_name(i)), Cell{10000.0 * static_cast<double>(i % 97)}, Cell{5000.0 * static_cast<double>(i % 13)},
                        Cell{1000.0 * static_cast<double>(i % 7)}, Cell{100000.0 * static_cast<double>(i % 3)},
                        Cell{static_cast<double>(i % 5)}});
    return rows;
}

// CPU time of the whole process in milliseconds, counting all of its threads.
double cpu_ms() {
    timespec ts{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &ts);
    return static_cast<double>(ts.tv_sec) * 1000 + static_cast<double>(ts.tv_nsec) / 1e6;
}

// Median wall-clock and processor time of a run. On a loaded machine the wall clock
// counts the waiting too; the processor time is what the run itself costs.
struct Timing {
    double wall = 0, cpu = 0;
};

// Each run's return value is summed, and a notice is printed only when every run returned 0. Wall
// and CPU times are sorted separately and both take index size/2, so the two medians may come from
// different runs.
Timing median_ms(int repeats, const std::function<std::size_t()>& run) {
    std::vector<double> wall, cpu;
    std::size_t sink = 0;
    for (int r = 0; r < repeats; ++r) {
        const auto t0 = Clock::now();
        const double c0 = cpu_ms();
        sink += run();
        cpu.push_back(cpu_ms() - c0);
        wall.push_back(std::chrono::duration<double, std::milli>(Clock::now() - t0).count());
    }
    std::sort(wall.begin(), wall.end());
    std::sort(cpu.begin(), cpu.end());
    if (sink == 0) std::puts("(empty output)");
    return {wall[wall.size() / 2], cpu[cpu.size() / 2]};
}

// printf widths count bytes, so labels with Chinese text do not line up with ASCII-only labels.
void show(const char* what, Timing t) { std::printf("%-42s %8.1f ms wall %8.1f ms cpu\n", what, t.wall, t.cpu); }

}  // namespace

int main(int argc, char** argv) {
    platform::tune_allocator();
    const std::size_t n = argc > 1 ? std::strtoul(argv[1], nullptr, 10) : 200000;
    const int repeats = argc > 2 ? std::atoi(argv[2]) : 3;
    const std::size_t customers = 10000, products = 5000;

    const Rows sales = sales_ledger(n, customers, products);
    const Rows purchases = purchase_ledger(20000);
    const Rows aging = aging_list(customers);
    const auto ds = intake::detect_type(sales, "销售");
    const auto da = intake::detect_type(aging, "应收账龄");
    // Exits with status 1 unless the sales ledger is recognised as 销售明细 and the aging list as
    // 应收账龄, since every tab below uses those mappings.
    if (!ds.type || *ds.type != "销售明细" || !da.type || *da.type != "应收账龄") {
        std::fprintf(stderr, "generated sheets not recognised\n");
        return 1;
    }
    // The two recognised sheets with their mappings, shared by the overview tab and the KPI call.
    const dash::Choices best = {{"销售明细", "销售", sales, ds.mapping, 0}, {"应收账龄", "应收账龄", aging, da.mapping, 0}};
    const dash::PurchaseSheets ps = {{"采购", purchases}};
    std::vector<std::string> names;
    // The full list of customer names, passed to the purchase tab.
    for (std::size_t i = 0; i < customers; ++i) names.push_back(customer_name(i));

    std::printf("sales ledger: %zu rows, %zu customers, %zu products; purchases 20000 lines; aging %zu customers\n", n,
                customers, products, customers);
    // The peer is timed first: record extraction of the ledger and nothing more.
    const Timing peer = median_ms(repeats, [&] { return intake::records(sales, ds.mapping).size(); });
    const Timing t_sales = median_ms(repeats, [&] { return dash::sales::section(sales, ds.mapping, "某公司").html.size(); });
    const Timing t_cust = median_ms(repeats, [&] { return dash::customer::section(sales, ds.mapping, "某公司").html.size(); });
    const Timing t_purch = median_ms(repeats, [&] { return dash::purchase::section(ps, "某公司", names).html.size(); });
    const Timing t_over = median_ms(repeats, [&] { return dash::overview::section(best, ps, "某公司").html.size(); });
    const Timing t_kpi = median_ms(repeats, [&] { return dash::overview::metrics(best, ps).size(); });
    show("peer: record extraction of the ledger", peer);
    show("盈利分析 (sales::section)", t_sales);
    show("客户 (customer::section)", t_cust);
    show("采购/汇率 (purchase::section)", t_purch);
    show("总览驾驶舱 (overview::section)", t_over);
    show("summary kpi (overview::metrics)", t_kpi);
    Timing all;
    // Adds the medians of the five tabs, leaving out the peer. This gives a sum of medians, not
    // the median of summed runs.
    for (const Timing& t : {t_sales, t_cust, t_purch, t_over, t_kpi}) {
        all.wall += t.wall;
        all.cpu += t.cpu;
    }
    show("trade tabs together", all);
    return 0;
}
