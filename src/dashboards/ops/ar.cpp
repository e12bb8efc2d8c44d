/*
 * Groups the rows of a receivables aging list by customer name: balances are summed, and overdue
 * amounts are taken once or added up depending on whether a customer's rows repeat them. Each
 * customer is then rated 高危, 关注 or 正常. Negative balances move out of the receivables total into
 * prepayments before the credit-limit check and the rating. The body sorts a copy of the customers
 * by 21-day overdue and builds KPIs with basis entries, alerts, a donut by level and a top-30
 * table. tab_body falls back to ops::nothing_read when no balance, overdue or prepayment was read.
 */
#include "dashboards/ops/ar.hpp"

#include <algorithm>
#include <cmath>
#include <unordered_map>

#include "core/text.hpp"
#include "dashboards/basis.hpp"
#include "dashboards/ops/sheet.hpp"

namespace hj::dash::ar {

namespace {

// Per customer while reading: the overdue values of its rows are kept until it is known
// whether they repeat one customer-level figure or are detail lines.
struct Acc {
    // The customer being built. bal is summed row by row, while cr and tm keep the largest value
    // seen across the customer's rows.
    Risk r;
    // Raw per-row overdue and 21-day overdue values, resolved by combine only after all rows are
    // read.
    std::vector<double> ov, o21;
};

// One customer-level figure repeated on each row is taken once; differing rows add up.
double combine(const std::vector<double>& v) {
    // A customer with no rows contributes 0.
    if (v.empty()) return 0;
    // Equal values on every row count once: {500, 500, 500} gives 500, while {500, 500, 200} is
    // not uniform and gives 1200. A single row is always returned as it stands.
    if (std::all_of(v.begin(), v.end(), [&](double x) { return x == v.front(); })) return v.front();
    double s = 0;
    for (double x : v) s += x;
    return s;
}

// An overdue count as a whole number, fractions dropped; a figure no count can reach
// (an account number in the wrong column) is held at the limit instead of overflowing.
long long whole_count(double v) {
    constexpr double limit = 1e15;
    // A NaN fails v == v and counts as zero occurrences.
    if (!(v == v)) return 0;
    // Clamping to ±1e15 before the cast keeps the value inside long long. trunc drops the fraction
    // toward zero, so 3.7 gives 3 and −2.5 gives −2.
    return static_cast<long long>(std::trunc(std::clamp(v, -limit, limit)));
}

// Catches 合计, 总计 and 小计 rows by the customer name, in addition to the rows that
// intake::is_total_row already recognises.
bool total_name(std::string_view name) {
    return text::contains(name, "合计") || text::contains(name, "总计") || text::contains(name, "小计");
}

// Checked in order, so a customer meeting both sets of conditions is 高危. A customer with 800,000
// over 21 days, some overdue, 3 occurrences and within its limit is 关注; at tm 20 or over the
// credit limit it becomes 高危.
const char* level_of(const Risk& r) {
    if (r.o21 > HIGH_RISK_O21 || r.ol || r.tm >= 20) return "高危";
    if (r.ov > 0 || r.tm >= 5) return "关注";
    return "正常";
}

// Fixed colours for the level text in the table; the donut uses the page's CSS variables instead.
const char* level_colour(std::string_view lvl) {
    if (lvl == "高危") return "#cc2b2b";
    if (lvl == "关注") return "#c98a00";
    return "#2f8f4e";
}

}  // namespace

Aggregate aggregate(RowSpan rows, const FieldMapping& res) {
    // With no customer column mapped, the first column is read as the name.
    int c_name = intake::column_of(res, "customer");
    if (c_name < 0) c_name = 0;
    const int c_bal = intake::column_of(res, "balance"), c_ov = intake::column_of(res, "overdue"),
              c_o21 = intake::column_of(res, "overdue21"), c_cr = intake::column_of(res, "credit"),
              c_tm = intake::column_of(res, "times");

    std::vector<Acc> accs;
    std::unordered_map<std::string, std::size_t> index;
    std::size_t read = 0, totals = 0;
    // Reading starts on the row after the header that ops::header_row_of reports.
    for (std::size_t i = ops::header_row_of(res) + 1; i < rows.size(); ++i) {
        const Row& row = rows[i];
        if (intake::is_total_row(row)) {
            ++totals;
            continue;
        }
        std::string name = ops::trimmed(intake::field_cell(row, c_name));
        const double bal = ui::num(intake::field_cell(row, c_bal)), ov = ui::num(intake::field_cell(row, c_ov)),
                     o21 = ui::num(intake::field_cell(row, c_o21)), cr = ui::num(intake::field_cell(row, c_cr));
        const long long tm = whole_count(ui::num(intake::field_cell(row, c_tm)));
        // This check follows the number reads, but a row caught here is still only counted in
        // totals and never added to a customer.
        if (total_name(name)) {
            ++totals;
            continue;
        }
        // A row with no name and zero balance and overdue is blank and counts nowhere. A named row
        // with all-zero figures still counts as read and creates its customer.
        if (name.empty() && bal == 0 && ov == 0) continue;
        ++read;
        // Unnamed rows that carry figures are pooled under one placeholder customer.
        if (name.empty()) name = "（未填）";
        // index maps each name to its slot in accs, so customers keep the order in which they
        // first appear.
        auto [it, fresh] = index.try_emplace(name, accs.size());
        if (fresh) {
            accs.emplace_back();
            accs.back().r.name = name;
            accs.back().r.cr = cr;
            accs.back().r.tm = tm;
        }
        Acc& a = accs[it->second];
        a.r.bal += bal;
        a.ov.push_back(ov);
        a.o21.push_back(o21);
        // The credit limit and occurrence count are taken as the largest on any row, not summed.
        a.r.cr = std::max(a.r.cr, cr);
        a.r.tm = std::max(a.r.tm, tm);
    }

    Aggregate out;
    out.rows = read;
    out.totals = totals;
    out.risks.reserve(accs.size());
    for (Acc& a : accs) {
        // The accumulated Risk is moved out, since accs is not used after this loop.
        Risk r = std::move(a.r);
        r.ov = combine(a.ov);
        r.o21 = combine(a.o21);
        // Overdue totals include every customer, including those whose balance is negative.
        out.overdue += r.ov;
        out.overdue21 += r.o21;
        // A negative balance is a prepayment: it is added to prepay as a positive amount and the
        // customer's balance is zeroed, so total sums only non-negative balances.
        if (r.bal < 0) {
            out.prepay += -r.bal;
            r.bal = 0;
        }
        out.total += r.bal;
        // Checked after the zeroing, so a prepaid customer is never over its limit. A zero limit
        // means none is known. With cr 500,000 and bal 620,000, ol is true.
        r.ol = r.cr > 0 && r.bal > r.cr;
        r.lvl = level_of(r);
        out.risks.push_back(std::move(r));
    }
    return out;
}

namespace {

std::string body(const Aggregate& ag, std::string_view company, const FieldMapping& res, std::vector<Basis>& basis) {
    // Sorting a copy leaves ag.risks in first-seen order.
    std::vector<Risk> risks = ag.risks;
    std::stable_sort(risks.begin(), risks.end(), [](const Risk& a, const Risk& b) {
        // o21 is scaled by a million so it leads the order and ov settles near ties. o21 5,000
        // with ov 8,000 scores 5,000,008,000 and ranks above o21 4,000 with ov 900,000, which
        // scores 4,000,900,000. Equal scores keep first-seen order.
        return a.o21 * 1'000'000 + a.ov > b.o21 * 1'000'000 + b.ov;
    });
    const auto high = std::count_if(risks.begin(), risks.end(), [](const Risk& r) { return r.lvl == "高危"; });

    std::vector<ui::Kpi> kpis{
        {"应收总额", ui::wan(ag.total), "万元", "blue"},
        {"超期总额", ui::wan(ag.overdue), "万元", "bad"},
        {"21天以上超期", ui::wan(ag.overdue21), "万元", "bad"},
        {"高危客户", static_cast<double>(high), "家", "bad"},
    };
    {
        // Every basis entry reports the rows counted plus the 合计 rows left out.
        const std::vector<std::pair<std::string, std::size_t>> left{{"合计", ag.totals}};
        // The prepayment note is attached only when some negative balance was moved out of the
        // total.
        basis.push_back(basis_of(kpis[0], basis_columns(res, {"balance"}), ag.rows, left,
                                 ag.prepay > 0 ? "负余额（预收）不计入" : ""));
        basis.push_back(basis_of(kpis[1], basis_columns(res, {"overdue"}), ag.rows, left));
        basis.push_back(basis_of(kpis[2], basis_columns(res, {"overdue21"}), ag.rows, left));
        // The high-risk count rests on every column the rating reads.
        basis.push_back(basis_of(kpis[3], basis_columns(res, {"customer", "balance", "overdue", "overdue21", "credit"}),
                                 ag.rows, left, "按欠款、超期与授信额度评级"));
    }

    std::vector<ui::Alert> alerts;
    // Because of the sort, the first 高危 customer is the one with the most 21-day overdue among
    // them.
    auto first_high = std::find_if(risks.begin(), risks.end(), [](const Risk& r) { return r.lvl == "高危"; });
    if (first_high != risks.end()) {
        const Risk& r = *first_high;
        std::string t = ui::esc(text::head(r.name, 18)) + " 欠 " + ui::wan(r.bal) + "万，其中超期 " + ui::wan(r.ov) + "万";
        if (r.ol) t += "，已超授信";
        // The occurrence clause is added only when the count is non-zero.
        if (r.tm != 0) t += "，近一年超期 " + std::to_string(r.tm) + " 次";
        alerts.push_back({"bad", "头号坏账", t + "，建议停货+催收。"});
    }
    // The pointers refer into the local sorted copy and are used only within this call.
    std::vector<const Risk*> over;
    for (const Risk& r : risks)
        if (r.ol) over.push_back(&r);
    if (!over.empty()) {
        std::vector<std::string> parts;
        // At most three customers are named, but the message counts all of them.
        for (std::size_t i = 0; i < over.size() && i < 3; ++i)
            parts.push_back(ui::esc(text::head(over[i]->name, 12)) + "(欠" + ui::wan(over[i]->bal) + ">授信" +
                            ui::wan(over[i]->cr) + ")");
        alerts.push_back({"bad", "超授信交易",
                          std::to_string(over.size()) + " 家客户欠款已超过授信额度仍在发货：" + text::join(parts, "、") +
                              "，建议系统硬卡点。"});
    }
    // The total != 0 guard keeps whole_pct from dividing by zero. A total of 1,000,000 with
    // 350,000 overdue exceeds 30% and raises the alert at 35%.
    if (ag.total != 0 && ag.overdue > ag.total * 0.3)
        alerts.push_back({"warn", "超期占比高",
                          "超期 " + ui::wan(ag.overdue) + "万占应收 " + ops::whole_pct(ag.overdue, ag.total) +
                              "%，回款拖累现金，加快催收。"});

    // The array order fixes the donut's segment order, and each level gets a segment even when no
    // customer holds it.
    static constexpr struct {
        const char* lvl;
        const char* colour;
    } levels[] = {{"高危", "var(--bad)"}, {"关注", "var(--warn)"}, {"正常", "var(--good)"}};
    std::vector<ui::Segment> segs;
    for (const auto& l : levels) {
        long long n = 0;
        double sum = 0;
        for (const Risk& r : risks)
            if (r.lvl == l.lvl) {
                ++n;
                sum += r.bal;
            }
        segs.push_back({sum, l.colour, std::string(l.lvl) + " " + std::to_string(n) + "家 · " + ui::wan(sum) + "万"});
    }

    // Only the first 30 of the sorted customers are listed. ⚠ marks a limit that the balance
    // exceeds.
    std::vector<std::vector<std::string>> table;
    for (std::size_t i = 0; i < risks.size() && i < 30; ++i) {
        const Risk& r = risks[i];
        table.push_back({ui::esc(text::head(r.name, 22)), ui::wan(r.bal), ui::wan(r.ov), ui::wan(r.o21),
                         ui::wan(r.cr) + (r.ol ? "⚠" : ""), std::to_string(r.tm),
                         std::string("<b style=\"color:") + level_colour(r.lvl) + "\">" + r.lvl + "</b>"});
    }

    std::string h;
    h += ui::title("应收坏账风险", ui::esc(company) + " · " + std::to_string(risks.size()) + " 家客户 · 超期 " +
                                       ui::wan(ag.overdue) + "万");
    h += ui::kpi_row(kpis);
    h += kBasisSlot;
    h += ui::title("应收体检结论 · 老板必看");
    h += ui::alerts(alerts);
    h += ui::title("应收风险分布", "（按账户余额）");
    h += ui::donut(segs);
    h += ui::title("坏账风险名单 TOP30", "（按21天以上超期排序 · 点表头可排序）");
    h += ui::table({{"客户", false}, "账户余额", "超期", "21天+", "授信额度", "超期次", {"评级", false}}, table);
    return h;
}

}  // namespace

namespace {

// The money columns handed to ops::nothing_read when nothing was read.
constexpr ops::MoneyColumn kMoney[] = {{"balance", "应收余额"}, {"overdue", "超期金额"}};

std::string tab_body(RowSpan rows, const FieldMapping& res, std::string_view company, std::vector<Basis>& basis) {
    const Aggregate ag = aggregate(rows, res);
    // A list whose customers all have zero balance and zero overdue also falls back here, even if
    // names were read.
    if (ag.total == 0 && ag.overdue == 0 && ag.prepay == 0) return ops::nothing_read("应收账龄表", res, kMoney);
    return body(ag, company, res, basis);
}

}  // namespace

// basis collects the KPI basis entries while the body is built, and with_basis then combines them
// with the html.
std::string build(RowSpan rows, const FieldMapping& res, std::string_view company) {
    std::vector<Basis> basis;
    std::string html = tab_body(rows, res, company, basis);
    return ui::page("由「" + ui::esc(company) + "」应收账龄本地生成 · 坏账风险视图", with_basis(std::move(html), basis));
}

// The basis entries are written straight into the Section, and the html is filled in afterwards.
Section section(RowSpan rows, const FieldMapping& res, std::string_view company) {
    Section out{"应收坏账", "", {}};
    out.html = tab_body(rows, res, company, out.basis);
    return out;
}

}  // namespace hj::dash::ar
