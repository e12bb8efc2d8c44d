// Operational dashboard benchmark: a payroll workbook of N people × 12 monthly sheets and a
// voucher journal of M lines, built in memory, each taken through type recognition and its
// generator as the analysis does after reading. Prints milliseconds per stage (best of R).
// Usage: bench_ops [people=5000] [journal_lines=200000] [repeats=3]
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "dashboards/generators.hpp"
#include "intake/adapters.hpp"

using namespace hj;

namespace {

using Clock = std::chrono::steady_clock;

double ms_since(Clock::time_point t0) {
    return std::chrono::duration<double, std::milli>(Clock::now() - t0).count();
}

// Row 0 is a title naming the month and row 1 a 17-column header. Then come one row per person and
// a two-cell total row, so a sheet has people + 3 rows.
Rows payroll_sheet(int people, int month) {
    Rows rows;
    rows.push_back({Cell{"某某制造有限公司2024年" + std::to_string(month) + "月工资表"}});
    rows.push_back({Cell{"序号"}, Cell{"姓名"}, Cell{"部门"}, Cell{"身份证号"}, Cell{"出勤天数"}, Cell{"基本工资"},
                    Cell{"岗位津贴"}, Cell{"绩效奖金"}, Cell{"应发工资"}, Cell{"养老保险(个人)"}, Cell{"医疗保险(个人)"},
                    Cell{"住房公积金(个人)"}, Cell{"养老保险(单位)"}, Cell{"医疗保险(单位)"}, Cell{"代扣个税"},
                    Cell{"实发工资"}, Cell{"银行卡号"}});
    for (int i = 0; i < people; ++i) {
        // Base pay varies by person and by month: i = 1 in month 3 gives 4000 + 937 + 30 = 4967.
        // The twelve sheets therefore share one layout but differ in their figures.
        const double base = 4000 + (i * 937) % 9000 + month * 10, allow = 300, bonus = (i * 311) % 3000;
        const double gross = base + allow + bonus;
        rows.push_back({Cell{std::int64_t{i + 1}}, Cell{"员工" + std::to_string(i)}, Cell{i % 2 ? "销售部" : "生产部"},
                        Cell{"11010119900101" + std::to_string(1000 + i % 9000)}, Cell{21.75}, Cell{base}, Cell{allow},
                        Cell{bonus}, Cell{gross}, Cell{base * 0.08}, Cell{base * 0.02}, Cell{base * 0.07},
                        Cell{base * 0.16}, Cell{base * 0.08}, Cell{gross * 0.01}, Cell{gross * 0.82},
                        Cell{std::int64_t{6222020000000000000LL + i}}});
    }
    rows.push_back({Cell{}, Cell{"合计"}});
    return rows;
}

// Each voucher is two rows. The debit line carries date, voucher number, subject and debit amount;
// the credit line leaves date, number and preparer blank and puts the same amount in the credit
// column.
Rows journal(int lines) {
    Rows rows;
    rows.push_back({Cell{"日期"}, Cell{"凭证字号"}, Cell{"摘要"}, Cell{"科目"}, Cell{"借方金额"}, Cell{"贷方金额"},
                    Cell{"制单人"}});
    const char* subjects[][2] = {{"6602 管理费用-办公费", "1002 银行存款"}, {"1403 原材料", "2202 应付账款"},
                                 {"1122 应收账款", "6001 主营业务收入"}, {"22210101 应交税费-应交增值税-进项税额", "1002 银行存款"}};
    // The loop stops once the row count, header included, exceeds lines, so the sheet can hold one
    // line more than asked: lines = 5 gives 7 rows, 6 of them data.
    for (int v = 0; static_cast<int>(rows.size()) <= lines; ++v) {
        const double amt = 100 + (v * 7919) % 50000;
        const auto& s = subjects[v % 4];
        rows.push_back({Cell{Date{2024, 1 + v % 12, 1 + v % 28}}, Cell{"记-" + std::to_string(v)}, Cell{"业务"},
                        Cell{s[0]}, Cell{amt}, Cell{}, Cell{v % 3 ? "李会计" : "王出纳"}});
        rows.push_back({Cell{}, Cell{}, Cell{"业务"}, Cell{s[1]}, Cell{}, Cell{amt}, Cell{}});
    }
    return rows;
}

template <class F>
double best_of(int repeats, F&& f) {
    // Keeps the minimum over all runs rather than a median.
    double best = 1e300;
    for (int r = 0; r < repeats; ++r) {
        auto t0 = Clock::now();
        f();
        best = std::min(best, ms_since(t0));
    }
    return best;
}

}  // namespace

int main(int argc, char** argv) {
    const int people = argc > 1 ? std::atoi(argv[1]) : 5000;
    const int lines = argc > 2 ? std::atoi(argv[2]) : 200000;
    const int repeats = argc > 3 ? std::atoi(argv[3]) : 3;

    // The twelve sheets are built before any timing, so recognition time leaves out their
    // generation.
    std::vector<Rows> months;
    for (int m = 1; m <= 12; ++m) months.push_back(payroll_sheet(people, m));
    std::vector<dash::GroupSheet> items;
    std::size_t html = 0;
    const double detect_pay = best_of(repeats, [&] {
        // Cleared at the start of each run, so items ends with exactly the 12 entries of the last
        // run, which the generator then uses.
        items.clear();
        for (int m = 0; m < 12; ++m) {
            intake::Detection d = intake::detect_type(months[m], "工资表");
            items.push_back({"工资表·" + std::to_string(m + 1) + "月", months[m], d.mapping});
        }
    });
    // The generator is timed on its own, over the items left by the last recognition run. Only the
    // size of its HTML is kept.
    const double gen_pay = best_of(repeats, [&] { html = dash::payroll::section_months(items, "某公司").html.size(); });
    std::printf("payroll %d people x 12 sheets: recognition %.1f ms, by-month tab %.1f ms, total %.1f ms (target < 1000 ms); %zu bytes of HTML\n",
                people, detect_pay, gen_pay, detect_pay + gen_pay, html);

    const Rows j = journal(lines);
    intake::FieldMapping map;
    // The mapping from the last recognition run is kept and reused by every generator run below.
    const double detect_j = best_of(repeats, [&] { map = intake::detect_type(j, "凭证序时簿").mapping; });
    const double gen_j = best_of(repeats, [&] { html = dash::voucher::section(j, map, "某公司").html.size(); });
    // j.size() - 1 leaves out the header row.
    std::printf("voucher journal %zu lines: recognition %.1f ms, tab %.1f ms, total %.1f ms (target < 1000 ms); %zu bytes of HTML\n",
                j.size() - 1, detect_j, gen_j, detect_j + gen_j, html);
    return 0;
}
