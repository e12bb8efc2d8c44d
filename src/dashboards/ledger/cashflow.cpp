// The cash-flow forecast: the pre-filled figures gathered from the load, and the page
// whose script rolls the three months forward on every edit.
#include "dashboards/ledger/cashflow.hpp"

#include <algorithm>
#include <chrono>
#include <ctime>
#include <limits>
#include <optional>

#include "core/text.hpp"
#include "dashboards/ledger/figures.hpp"
#include "dashboards/ledger/kmye.hpp"
#include "dashboards/ops/ar.hpp"
#include "dashboards/ops/bank.hpp"
#include "dashboards/ops/payroll.hpp"
#include "dashboards/ops/sheet.hpp"
#include "dashboards/ui.hpp"
#include "intake/adapters.hpp"
#include "intake/header.hpp"

namespace hj::dash::cashflow {

namespace {

using ledger::one;
using ledger::round1;
using ledger::wan1;

// One balance row gathered for bank_cash: the day read from the row's date cell (empty when it
// could not be read) and the cell that holds the balance, read once all rows are in order.
struct Dated {
    std::optional<std::int64_t> day;
    const Cell* balance;  // in the router's rows, which outlive the call
};

}  // namespace

namespace {

// Gathers the bank statement sheets: all sheets of that type's group when groups is given and
// holds one, else the single sheet the router chose, else nothing. A non-null groups without such
// a group also falls back to the chosen sheet.
std::vector<GroupSheet> statements(const Choices& best, const TypeGroups* groups) {
    std::vector<GroupSheet> sheets;
    if (const TypeGroup* g = groups ? find_group(*groups, "银行对账单") : nullptr) sheets = g->sheets;
    else if (const Choice* c = find_choice(best, "银行对账单")) sheets.push_back({c->sheet, c->rows, c->mapping});
    return sheets;
}

}  // namespace

// Separates the reasons cash can come out empty: no statement, statements with no mapped balance
// column, or balance columns that yielded nothing. One sheet with a balance column is enough for
// with_balance.
Statement statement_kind(const Choices& best, const TypeGroups* groups) {
    const std::vector<GroupSheet> sheets = statements(best, groups);
    if (sheets.empty()) return Statement::none;
    const bool balance = std::any_of(sheets.begin(), sheets.end(),
                                     [](const GroupSheet& s) { return intake::column_of(s.mapping, "balance") >= 0; });
    return balance ? Statement::with_balance : Statement::without_balance;
}

double bank_cash(const Choices& best, const TypeGroups* groups) {
    const std::vector<GroupSheet> sheets = statements(best, groups);

    // Each statement is put in date order on its own first (a bank that exports newest
    // first is turned round there); then all statements are merged by day, ties keeping
    // that order, so the picking order of the files plays no part. Rows are read in place.
    std::vector<Dated> all;
    for (const GroupSheet& s : sheets) {
        const int c_bal = intake::column_of(s.mapping, "balance");
        if (c_bal < 0) continue;
        const int c_date = intake::column_of(s.mapping, "bank_date");
        // recs[k] is the row of days[k], so each index k from date_order reaches both the day and
        // the balance cell of the same row.
        const std::vector<std::size_t> recs = intake::record_rows(s.rows, s.mapping);
        std::vector<std::optional<std::int64_t>> days;
        days.reserve(recs.size());
        for (std::size_t r : recs) days.push_back(bank::day_of(intake::field_cell(s.rows[r], c_date)));
        for (std::size_t k : bank::date_order(days)) all.push_back({days[k], &intake::field_cell(s.rows[recs[k]], c_bal)});
    }
    const auto known = std::count_if(all.begin(), all.end(), [](const Dated& d) { return d.day.has_value(); });
    // Rows are merged by day only when at least two rows are dated and at least 60% of all rows
    // are. With 10 rows, 6 dated ones sort, but 5 keep the per-sheet order, sheet after sheet. A
    // lone dated row never sorts.
    if (known > 0 && static_cast<double>(known) >= std::max(2.0, 0.6 * static_cast<double>(all.size()))) {
        std::int64_t latest = std::numeric_limits<std::int64_t>::min();
        for (const Dated& d : all)
            if (d.day) latest = std::max(latest, *d.day);
        // Undated rows take the latest day as their key, so the stable sort puts them in the final
        // block with the latest-day rows, in their earlier relative order.
        std::stable_sort(all.begin(), all.end(),
                         [&](const Dated& a, const Dated& b) { return a.day.value_or(latest) < b.day.value_or(latest); });
    }
    // Walks back from the newest row; a cell that figure_of cannot read is skipped and the next
    // older one is tried.
    for (auto it = all.rbegin(); it != all.rend(); ++it)
        if (auto b = bank::figure_of(*it->balance)) return *b;
    return 0.0;
}

// Returns the receivables total and the overdue amount, both in yuan; both are zero when no aging
// sheet was chosen.
std::pair<double, double> ar_total(const Choices& best) {
    const Choice* c = find_choice(best, "应收账龄");
    if (!c) return {0.0, 0.0};
    const ar::Aggregate agg = ar::aggregate(c->rows, c->mapping);
    double total = 0;
    // The customers' balances as the overview shows them (万元, one decimal), so the two
    // tabs agree to the figure.
    for (const ar::Risk& r : agg.risks) total += wan1(r.bal);
    // A sum of rounded figures can differ from a rounded sum: two customers at 12,600 yuan show
    // 1.3 万 each, giving 2.6 万, while rounding 25,200 gives 2.5. Returning 26,000 yuan lets
    // prefill apply wan1 again and keep 2.6.
    return {total * 10000, agg.overdue};
}

double salary_month(const Choices& best, const TypeGroups* groups) {
    // The same figure the payroll tab shows; a payroll sheet that cannot be read leaves
    // the field for the owner to fill rather than failing the forecast.
    try {
        auto cost_of = [](const std::vector<payroll::Person>& people) {
            double sum = 0;
            for (const payroll::Person& p : people) sum += p.cost;
            return sum;
        };
        // The latest month, also of one sheet holding several months' blocks.
        const TypeGroup* g = groups ? find_group(*groups, "工资表") : nullptr;
        std::vector<payroll::MonthPeople> months;
        // Several grouped sheets go to months_of together. With one grouped sheet or no group, the
        // router's chosen sheet is read alone, wrapped as a GroupSheet with an empty name.
        if (g && g->sheets.size() > 1) {
            months = payroll::months_of(g->sheets);
        } else if (const Choice* c = find_choice(best, "工资表")) {
            months = payroll::months_of({GroupSheet{"", c->rows, c->mapping}});
        }
        // The last month months_of returns is used. No month gives 0, and body then lists no
        // salary line and fills the fixed-cost row with 0.
        return months.empty() ? 0.0 : cost_of(months.back().people);
    } catch (const std::exception&) {
        return 0.0;
    }
}

// Reads cash, payables and the credit-side closing balance of the loan accounts from the chosen
// trial balance. read is false when there is no such sheet or extract reports missing balances,
// and prefill then does not name the trial balance as the cash source.
TrialBalanceFigures kmye_acc(const Choices& best) {
    TrialBalanceFigures t;
    const Choice* c = find_choice(best, "科目余额表");
    if (!c) return t;
    t.read = true;
    try {
        const kmye::Buckets b = kmye::extract(c->rows);
        t.cash = b["cash"];
        t.ap = b["ap"];
        if (!b.balances_missing.empty()) t.read = false;  // its cash is unknown, not zero
    } catch (const std::exception&) {
    }
    try {
        const intake::EffectiveHeader eh = intake::effective_header(c->rows);
        const kmye::Columns cols =
            kmye::settle_sign(kmye::locate_cols(eh.labels), c->rows, static_cast<std::size_t>(eh.data_start));
        // Needs the account-code column and at least one closing-balance column; otherwise loans
        // stays 0.
        if (cols.code >= 0 && (cols.ecr >= 0 || cols.eamt >= 0 || cols.ebal >= 0))
            for (std::size_t i = static_cast<std::size_t>(eh.data_start); i < c->rows.size(); ++i) {
                const Row& row = c->rows[i];
                const std::string code = text::trim(cell_text(cell_at(row, cols.code)));
                // Only rows whose trimmed code is in LOAN_CODES count, and their closing credit
                // side is summed.
                if (std::ranges::find(kmye::LOAN_CODES, code) != std::end(kmye::LOAN_CODES))
                    t.loans += kmye::closing_side(row, cols, 'c');
            }
    } catch (const std::exception&) {
        // A failure part-way drops the loans summed before it, so no partial total reaches the
        // page.
        t.loans = 0;
    }
    return t;
}

// Three consecutive months from the given one, wrapping into the next year at most once. Month 11
// of year y gives 11月, 12月 and 1月, keyed y-11, y-12 and y+1-01.
std::vector<Month> months_from(int year, int month) {
    std::vector<Month> out;
    for (int i = 0; i < 3; ++i) {
        int m = month + i, y = year;
        if (m > 12) m -= 12, ++y;
        char key[32];
        std::snprintf(key, sizeof key, "%04d-%02d", y, m);
        out.push_back({std::to_string(m) + "月", key});
    }
    return out;
}

Prefill prefill(const Choices& best, const TypeGroups* groups, int year, int month) {
    Prefill p;
    const double bank = bank_cash(best, groups);
    const TrialBalanceFigures tb = kmye_acc(best);
    // A non-zero bank balance wins. Otherwise the trial balance is the source when it was read,
    // even if its cash is 0; otherwise the source is none.
    p.source = bank != 0 ? CashSource::bank : tb.read ? CashSource::trial_balance : CashSource::none;
    p.statement = statement_kind(best, groups);
    const auto [ar_yuan, over_yuan] = ar_total(best);
    p.cash = wan1(bank != 0 ? bank : tb.cash);
    p.ar = wan1(ar_yuan);
    p.over = wan1(over_yuan);
    p.sal = wan1(salary_month(best, groups));
    p.ap = wan1(tb.ap);
    p.loan = wan1(tb.loans);
    // Receivables are split by age: the current part plus 30% of the overdue in month one, then
    // 40% and 30% of the overdue. With ar 10 and over 4, current is 6, giving 7.2, 1.6 and 1.2.
    // max keeps current at 0 when over exceeds ar.
    if (p.ar > 0) {
        const double current = std::max(p.ar - p.over, 0.0);
        double r[3] = {round1(current + p.over * 0.3), round1(p.over * 0.4), round1(p.over * 0.3)};
        // If that split rounds to all zeros, 40%, 30% and 20% of the whole total are used instead.
        if (r[0] + r[1] + r[2] == 0) r[0] = round1(p.ar * 0.4), r[1] = round1(p.ar * 0.3), r[2] = round1(p.ar * 0.2);
        std::copy(r, r + 3, p.receipts);
    }
    // Payables are spread evenly and rounded per month: ap 10 gives 3.3 three times, 9.9 in total.
    if (p.ap != 0) std::fill(p.payables, p.payables + 3, round1(p.ap / 3));
    p.months = months_from(year, month);
    return p;
}

namespace {

constexpr std::string_view STYLE = R"(<style>
.cftbl{width:100%;border-collapse:collapse;font-size:14px}
.cftbl th{background:var(--navy);color:#fff;padding:7px 10px;text-align:right;white-space:nowrap}
.cftbl th:first-child{text-align:left}
.cftbl td{padding:6px 10px;border-bottom:1px solid var(--line);text-align:right;font-variant-numeric:tabular-nums}
.cftbl td:first-child{text-align:left}
.cftbl tr.cfcalc td{background:var(--zebra);font-weight:700}
.cftbl tr.cfend td{font-size:16px}
.cftbl .cfp{display:inline-block;width:1.3em;font-weight:800}
.cftbl .cfp.cfpos{color:var(--good)}.cftbl .cfp.cfneg{color:var(--bad)}
.cftbl small{display:block;color:var(--sub);font-size:12px}
.cfi{width:110px;text-align:right;border:1px solid var(--line);border-radius:6px;padding:4px 6px;font:inherit;background:var(--card);color:var(--ink)}
.cfm{color:var(--sub);margin:0 2px}
.cfnote{color:var(--sub);font-size:12px;margin:6px 0}
.cfset{display:flex;flex-wrap:wrap;gap:14px 22px;align-items:flex-end;margin:6px 0}
.cfset label{display:flex;flex-direction:column;gap:4px;font-size:13px;color:var(--sub)}
.cfout{font-weight:700;font-variant-numeric:tabular-nums}
.cfneg{color:var(--bad)}.cfpos{color:var(--good)}
.cfbeg,.cfend{font-variant-numeric:tabular-nums}
</style>)";

// Recalculates the whole forecast; runs once when the page is ready and on every edit.
constexpr std::string_view SCRIPT = R"JS(
function cfCalc(){
  function v(id){ var e = document.getElementById(id); var x = e ? parseFloat(e.value) : NaN; return isNaN(x) ? 0 : x; }
  function f1(x){ return Number(x).toLocaleString("zh-CN", {minimumFractionDigits:1, maximumFractionDigits:1}); }
  function show(id, x, tone){
    var e = document.getElementById(id); if (!e) return;
    e.textContent = f1(x);
    e.classList.remove("cfneg", "cfpos");
    if (tone) e.classList.add(tone);
  }
  var safe = v("c_safe"), open = v("c_cash") + v("c_accept"), now = open;
  var ends = [], warns = [];
  for (var i = 1; i <= 3; i++) {
    var end = open + v("r" + i) + v("f" + i) - v("p" + i) - v("l" + i) - v("e" + i);
    show("b" + i, open);
    show("end" + i, end, end < safe ? "cfneg" : "cfpos");
    var gap = end < safe ? safe - end : 0;
    show("gap" + i, gap, gap > 0 ? "cfneg" : "");
    if (end < safe)
      warns.push(CF_MONTHS[i - 1] + "（缺口 " + gap.toLocaleString("zh-CN", {maximumFractionDigits:1}) + " 万）");
    ends.push(end);
    open = end;
  }
  show("cr_free", Math.max(0, v("cr_total") - v("cr_used")), "cfpos");
  show("cfNow", now, "cfpos");
  // A verdict needs figures: with no money at the start, or nothing coming in or going
  // out, the rows are zeros and say nothing either way.
  var missing = [], moves = false;
  for (var m = 1; m <= 3; m++)
    ["r", "f", "p", "l", "e"].forEach(function(k){ if (v(k + m) !== 0) moves = true; });
  if (now === 0) missing.push("期初可动用资金");
  if (!moves) missing.push("回款和支出");
  var min = Math.min.apply(null, ends);
  show("cfMin", min, missing.length ? "" : min < safe ? "cfneg" : "cfpos");
  document.getElementById("cfMinM").textContent = "万元 · " + CF_MONTHS[ends.indexOf(min)];
  var risk = document.getElementById("cfRisk");
  risk.classList.remove("cfneg", "cfpos");
  if (missing.length) {
    risk.textContent = "无法判断";
    document.getElementById("cfWarn").innerHTML = '<div class="alert warn"><b>还不能判断资金链</b> 还没有' +
      missing.join("、") + "的数字（都是 0），下不了结论；填上后会立刻重算。</div>";
  } else if (warns.length) {
    risk.textContent = "会断链"; risk.classList.add("cfneg");
    document.getElementById("cfWarn").innerHTML = '<div class="alert bad"><b>🔴 资金链预警</b> ' + warns.join("；") +
      "。请提前安排回款/融资或延后付款。</div>";
  } else {
    risk.textContent = "不会"; risk.classList.add("cfpos");
    document.getElementById("cfWarn").innerHTML = '<div class="alert good"><b>🟢 三个月资金链安全</b> 各月末资金均不低于安全线。</div>';
  }
}
window.cfCalc = cfCalc;
document.querySelectorAll("input.cfi").forEach(function(e){ e.addEventListener("input", cfCalc); });
if (document.readyState === "loading") document.addEventListener("DOMContentLoaded", cfCalc); else cfCalc();
)JS";

// A number input stepping by 0.1 whose id is how cfCalc reads it; an empty or non-numeric value
// counts as 0 there.
std::string field(std::string_view id, double value) {
    return "<input class=\"cfi\" type=\"number\" step=\"0.1\" id=\"" + std::string(id) + "\" value=\"" + one(value) + "\">";
}

std::string labelled(std::string_view label, std::string_view id, double value) {
    return "<label>" + std::string(label) + field(id, value) + "</label>";
}

// plus only picks the sign shown beside the row; SCRIPT fixes the arithmetic, adding r and f and
// subtracting p, l and e. id prefixes the three inputs (r1 to r3 and so on), so changing it breaks
// cfCalc.
struct InputRow {
    bool plus;
    std::string_view name;
    std::string_view tip;
    char id;
};
constexpr InputRow INPUT_ROWS[] = {
    {true, "应收回款（销售预估）", "销售团队按客户实际回款节奏调整", 'r'},
    {true, "新增融资 / 动用授信", "本月计划新增的银行借款或动用的授信额度", 'f'},
    {false, "应付账款（必须支付）", "按供应商真实付款排期填", 'p'},
    {false, "银行贷款偿还", "按贷款到期日填当月还本付息额", 'l'},
    {false, "固定费用（工资社保等）", "基于历史，可含房租/水电等固定支出", 'e'},
};

// A read-only row of three spans with ids such as end1 to end3, each showing a dash until cfCalc
// writes its figure.
std::string computed_row(std::string_view cls, std::string_view name, std::string_view id) {
    std::string out = "<tr class=\"" + std::string(cls) + "\"><td>" + std::string(name) + "</td>";
    for (int i = 1; i <= 3; ++i) out += "<td><span id=\"" + std::string(id) + std::to_string(i) + "\">—</span></td>";
    return out + "</tr>";
}

}  // namespace

// Assembles the forecast tab: the KPI row, opening funds, the three-month table, credit lines and
// source notes, then the script. The company name goes through ui::esc.
std::string body(const Prefill& p, std::string_view company) {
    std::string out(STYLE);
    out += ui::title("资金链预测", ui::esc(company) + " · 未来 3 个月滚动 · 期末资金 = 期初 + 回款 + 融资 − 应付 − 还贷 − 费用");
    out += "<div id=\"cfWarn\"></div>";
    out += ui::kpi_row({{"当前可动用资金", std::string("<span id=\"cfNow\">—</span>"), "万元", "blue"},
                        {"3 个月最低点", std::string("<span id=\"cfMin\">—</span>"), "<span id=\"cfMinM\">万元</span>", "ink"},
                        {"是否会断链", std::string("<span id=\"cfRisk\">—</span>"), "按安全线判断", "ink"}});

    out += ui::title("① 期初可动用资金", "（可立即支配的钱）");
    out += "<div class=\"card\"><div class=\"cfset\">" + labelled("现金 / 银行存款", "c_cash", p.cash) +
           labelled("已收银行承兑汇票(可贴现)", "c_accept", 0) + labelled("最低现金安全线", "c_safe", 0) + "</div>";
    out += "<div class=\"cfnote\">承兑汇票填“可立即贴现动用”的金额；安全线=你要求账上任何时候不能低于的现金底线。</div>";
    // Without opening cash the forecast has no base, so an alert asks for that figure and takes
    // its reason from the statement kind.
    if (p.cash == 0) {
        const std::string why = p.statement == Statement::without_balance ? "导入的银行流水没有余额列，取不到期初余额。"
                                : p.statement == Statement::with_balance  ? "导入的银行流水里没有读到余额，取不到期初余额。"
                                                                          : "本次导入的账里没有银行流水，取不到期初余额。";
        out += ui::alerts({{"warn", "请先填「现金/银行存款」",
                            why + "期初为 0 时下面整张预测都不成立——填上你当前账上可动用的钱，表格会立刻重算。"}});
    }
    out += "</div>";

    out += ui::title("② 三个月滚动预测", "（白底数字可直接改，灰底自动算）");
    std::string table = "<div class=\"card\"><table class=\"cftbl\"><thead><tr><th>项目</th>";
    for (const Month& m : p.months)
        table += "<th>" + m.label + "<span class=\"cfm\">·</span>" + m.key.substr(2) + "</th>";
    table += "</tr></thead><tbody>" + computed_row("cfcalc cfbeg", "期初可动用资金", "b");
    for (const InputRow& r : INPUT_ROWS) {
        table += "<tr><td><span class=\"cfp " + std::string(r.plus ? "cfpos\">＋" : "cfneg\">－") + "</span>" +
                 std::string(r.name) + "<small>" + std::string(r.tip) + "</small></td>";
        for (int i = 0; i < 3; ++i) {
            // Receipts and payables are filled month by month, and the monthly salary is repeated
            // in each month's fixed costs. Financing and loan repayment start at 0.
            const double v = r.id == 'r' ? p.receipts[i] : r.id == 'p' ? p.payables[i] : r.id == 'e' ? p.sal : 0.0;
            table += "<td>" + field(std::string(1, r.id) + std::to_string(i + 1), v) + "</td>";
        }
        table += "</tr>";
    }
    table += computed_row("cfcalc cfend", "期末资金预测", "end") + computed_row("cfcalc", "低于安全线缺口", "gap");
    out += table + "</tbody></table></div>";

    out += ui::title("③ 授信额度（外部融资余力）");
    out += "<div class=\"card\"><div class=\"cfset\">" + labelled("银行授信总额度", "cr_total", 0) + labelled("已使用", "cr_used", 0) +
           "<label>可动用余额<span class=\"cfout\"><span id=\"cr_free\">—</span> 万</span></label></div>"
           "<div class=\"cfnote\">“动用授信”栏合计不宜超过可动用余额；这里帮你算还能借多少。</div></div>";

    std::string src = "<div class=\"card\"><b>📌 自动预填来自你导入的账（可逐项改）：</b><ul>";
    src += "<li>现金/银行存款 预填 <b>" + ui::fmt(p.cash) + "</b> 万" +
           (p.source == CashSource::bank            ? "（银行流水期末）"
            : p.source == CashSource::trial_balance ? "（科目余额货币资金）"
            : p.statement == Statement::without_balance ? "（银行流水没有余额列，请手填）"
                                                    : "（未取到，请手填）") +
           "</li>";
    if (p.ar != 0)
        src += "<li>应收账款 <b>" + ui::fmt(p.ar) + "</b> 万（其中超期 " + ui::fmt(p.over) +
               " 万）→ 回款已按账龄粗分，请销售团队按实际回款节奏改</li>";
    if (p.ap != 0) src += "<li>应付账款 <b>" + ui::fmt(p.ap) + "</b> 万 → 已按 3 个月均摊，请按真实付款排期改</li>";
    if (p.loan != 0) src += "<li>银行贷款存量 <b>" + ui::fmt(p.loan) + "</b> 万 → 偿还计划请按到期日手填</li>";
    if (p.sal != 0) src += "<li>工资社保 <b>" + ui::fmt(p.sal) + "</b> 万/月 → 已填入固定费用</li>";
    out += src + "</ul></div>";
    out += ui::note("口径提示：本工具为管理层现金预测，非会计报表；金额单位万元；全部在本机计算，数据不出本机。");

    std::string labels = "[";
    for (std::size_t i = 0; i < p.months.size(); ++i) labels += (i ? ",\"" : "\"") + p.months[i].label + "\"";
    // CF_MONTHS holds the month labels (digits and 月 only) for cfCalc's messages, and the wrapping
    // function keeps it local to this tab. cfCalc chains the months. With cash 50, bills 10 and a
    // safety line of 20, month one with r 5, p 30 and e 15 ends at 20, not below the line. Month
    // two with p 10 and e 15 ends at −5, a gap of 25, and the break warning shows. With opening
    // funds 0 or no movement at all, the verdict is left undecided.
    out += "<script>(function(){\nvar CF_MONTHS = " + labels + "];" + std::string(SCRIPT) + "})();</script>";
    return out;
}

// Forecasts from the current local month; tm_year counts from 1900 and tm_mon from 0, hence the
// offsets.
Section section(const Choices& best, std::string_view company, const TypeGroups* groups) {
    const std::time_t t = std::time(nullptr);
    std::tm local{};
    localtime_r(&t, &local);
    return {std::string(TAB), body(prefill(best, groups, local.tm_year + 1900, local.tm_mon + 1), company)};
}

}  // namespace hj::dash::cashflow
