/*
 * Turns the rows of a bank or payment-platform statement into a Statement. Rows with neither a day
 * nor a number are dropped, the rest are put in date order, and each becomes an inflow, outflow or
 * neutral Flow. check_sides compares each row's movement with the change in the running balance to
 * decide whether the in/out columns are labelled the wrong way round, and the flows are swapped
 * when the evidence says so. One pass in date order then totals flows per month and per
 * counterparty, keeps the largest payment, and derives the opening and closing balance. body
 * renders KPIs with their basis, alerts, a monthly table and top-10 counterparty tables.
 */
#include "dashboards/ops/bank.hpp"

#include <algorithm>
#include <cmath>
#include <numeric>
#include <unordered_map>

#include "core/text.hpp"
#include "dashboards/basis.hpp"
#include "dashboards/ops/sheet.hpp"
#include "intake/mapper.hpp"
#include "intake/xlsx_reader.hpp"

namespace hj::dash::bank {

namespace {

// A list of words matched as substrings of a direction cell; meaning labels the list.
struct Keywords {
    const char* meaning;
    std::vector<std::string_view> words;
};
// Direction flags: a positive amount is money out only when its flag says out and not in.
const Keywords kOut{"out", {"往账", "支出", "付款", "转出", "出账", "借方", "借"}};
// Single-character entries such as 借 and 贷 also match inside longer labels like 借方 and 贷方.
const Keywords kIn{"in", {"来账", "收入", "收款", "转入", "进账", "贷方", "贷"}};

bool has_any(std::string_view s, const Keywords& k) {
    return std::any_of(k.words.begin(), k.words.end(), [&](std::string_view w) { return text::contains(s, w); });
}

// Reads up to `max` ASCII digits at i; -1 when there is none.
int read_number(const std::u32string& s, std::size_t& i, std::size_t max) {
    int v = 0;
    std::size_t n = 0;
    while (i < s.size() && n < max && s[i] >= U'0' && s[i] <= U'9') v = v * 10 + static_cast<int>(s[i++] - U'0'), ++n;
    return n == 0 ? -1 : v;
}

// Only the separators between year, month and day are checked. Whatever follows the day digits,
// such as 日 or a time, is not examined.
bool date_separator(char32_t c) { return c == U'-' || c == U'/' || c == U'.' || c == U'年' || c == U'月'; }

// Accepts eight plain digits as year, month and day, or a four-digit year followed by a month and
// a day of one or two digits each, split by any of the listed separators, which may be mixed.
std::optional<std::int64_t> text_day(std::string_view raw) {
    const std::u32string s = text::to_u32(text::ascii_digits(text::trim(raw)));
    int y = 0, m = 0, d = 0;
    if (s.size() == 8 && std::all_of(s.begin(), s.end(), [](char32_t c) { return c >= U'0' && c <= U'9'; })) {
        std::size_t i = 0;
        y = read_number(s, i, 4), m = read_number(s, i, 2), d = read_number(s, i, 2);
    } else {
        std::size_t i = 0;
        y = read_number(s, i, 4);
        // The year must be exactly four digits and be followed by a separator; two-digit years are
        // refused.
        if (i != 4 || i >= s.size() || !date_separator(s[i])) return std::nullopt;
        ++i;
        m = read_number(s, i, 2);
        if (m < 0 || i >= s.size() || !date_separator(s[i])) return std::nullopt;
        ++i;
        d = read_number(s, i, 2);
    }
    // A day number is returned only when is_valid_date accepts the three parts.
    if (!is_valid_date(y, m, d)) return std::nullopt;
    return days_from_civil({y, m, d});
}

}  // namespace

// Returns a day count from days_from_civil, so days from different sources compare as plain
// integers.
std::optional<std::int64_t> day_of(const Cell& c) {
    if (const auto* d = std::get_if<Date>(&c)) return days_from_civil(*d);
    if (const auto* dt = std::get_if<DateTime>(&c)) return days_from_civil(dt->date);
    if (is_number(c)) {
        const double serial = is_int(c) ? static_cast<double>(std::get<std::int64_t>(c)) : std::get<double>(c);
        // ui::yyyymmdd is tried first; only when it gives nothing is the number read as a
        // spreadsheet serial through intake::detail::serial_date.
        if (auto d = ui::yyyymmdd(serial)) return days_from_civil(*d);
        if (auto v = intake::detail::serial_date(serial, false))
            if (const auto* dt = std::get_if<DateTime>(&*v)) return days_from_civil(dt->date);
        return std::nullopt;
    }
    if (is_text(c)) return text_day(text_of(c));
    return std::nullopt;
}

// Only a cell that intake::celltype classes as a number counts as a figure.
std::optional<double> figure_of(const Cell& c) {
    if (intake::celltype(c) != intake::CellType::num) return std::nullopt;
    return ui::num(c);
}

// Returns row indices to visit in date order, or the file order when dates are too sparse to
// trust.
std::vector<std::size_t> date_order(const std::vector<std::optional<std::int64_t>>& days) {
    std::vector<std::size_t> order(days.size());
    std::iota(order.begin(), order.end(), 0);
    const auto known = std::count_if(days.begin(), days.end(), [](const auto& d) { return d.has_value(); });
    // At least two known days and at least 60% of rows are required: with 10 rows, 5 known days
    // stay in file order and 6 get sorted.
    if (static_cast<double>(known) < std::max(2.0, 0.6 * static_cast<double>(days.size()))) return order;

    auto first = std::find_if(days.begin(), days.end(), [](const auto& d) { return d.has_value(); });
    auto last = std::find_if(days.rbegin(), days.rend(), [](const auto& d) { return d.has_value(); });
    // A first known day later than the last means a newest-first export. Reversing before the
    // stable sort makes same-day rows run in the reversed export order.
    if (**first > **last) std::reverse(order.begin(), order.end());
    std::int64_t latest = **first;
    for (const auto& d : days)
        if (d) latest = std::max(latest, *d);
    // Rows without a day take the latest known day, so they sort among or after the last day's
    // rows rather than to the front.
    auto key = [&](std::size_t i) { return days[i].value_or(latest); };
    std::stable_sort(order.begin(), order.end(), [&](std::size_t a, std::size_t b) { return key(a) < key(b); });
    return order;
}

// A direction of / or one containing 中性 or 不计收支 marks a row that is neither income nor spending.
bool is_neutral(std::string_view direction) {
    const std::string d = text::trim(direction);
    return d == "/" || text::contains(d, "中性") || text::contains(d, "不计收支");
}

bool is_own_transfer(std::string_view entry_type) {
    static constexpr std::string_view kOwn[] = {"充值", "提现", "零钱通", "理财通", "信用卡还款"};
    return std::any_of(std::begin(kOwn), std::end(kOwn), [&](std::string_view w) { return text::contains(entry_type, w); });
}

// The first matching case decides. Any non-zero credit or debit is taken as it stands and the
// amount is ignored. A neutral direction puts the absolute amount into neutral. A negative amount
// is an outflow whatever the direction. A positive amount goes out only when the direction has an
// out word and no in word: 500 with 支出 gives out 500, while 500 with 借贷 holds both words and gives
// in 500.
Flow flow_of(double credit, double debit, double amount, std::string_view direction) {
    if (credit != 0 || debit != 0) return {credit, debit};
    if (amount == 0) return {};
    if (is_neutral(direction)) return {0, 0, std::abs(amount)};
    if (amount < 0) return {0, -amount};
    if (has_any(direction, kOut) && !has_any(direction, kIn)) return {0, amount};
    return {amount, 0};
}

namespace {

// Counterparties by the amount of one side, highest first, first seen on ties; zero left out.
std::vector<Party> ranked(const ops::Tally& side) {
    std::vector<Party> out = side.ranked();
    // Parties whose amount on this side is zero are dropped, because every party is added to both
    // tallies.
    std::erase_if(out, [](const Party& p) { return p.amount == 0; });
    return out;
}

}  // namespace

namespace {

// A counterparty cell that holds the account number run into the name
// (11001000000000000001某某科技股份有限公司): the name alone.
std::string party_name(std::string party) {
    std::size_t digits = 0;
    while (digits < party.size() && party[digits] >= '0' && party[digits] <= '9') ++digits;
    if (digits >= 10 && digits < party.size()) return text::trim(std::string_view(party).substr(digits));
    return party;
}

struct Movement {
    // Index into rows of the record this movement came from.
    std::size_t row;
    Flow flow;
    bool from_sides;  // read from a pair of in/out columns, whose headers the balance may contradict
    // The balance column's figure for this row, empty when the cell is not a number.
    std::optional<double> balance;
};

// Half a cent, the tolerance for matching a balance change to a movement.
constexpr double kCent = 0.005;

// Whether the running balance, row after row, moves with the columns as their headers
// say, or the other way round. A row is evidence only when its balance follows from the
// previous row's to the cent one way or the other; rows that match neither (same-day rows
// exported out of order, a gap in the export) tell nothing about the direction.
BalanceCheck check_sides(const std::vector<Movement>& moves) {
    std::size_t agree = 0, swapped = 0;
    for (std::size_t i = 1; i < moves.size(); ++i) {
        const Movement& m = moves[i];
        // Evidence needs a column-derived movement and balances on both this row and the previous
        // one.
        if (!m.from_sides || !m.balance || !moves[i - 1].balance) continue;
        const double delta = *m.balance - *moves[i - 1].balance, net = m.flow.in - m.flow.out;
        // A row that moves nothing cannot show a direction.
        if (net == 0) continue;
        // Previous balance 1,000 and current 1,500 match in 500 as agreeing; out 500 gives delta +
        // net = 500 − 500 = 0, which counts as swapped.
        if (std::abs(delta - net) < kCent) ++agree;
        else if (std::abs(delta + net) < kCent) ++swapped;
    }
    const std::size_t evidence = agree + swapped;
    // Fewer than three rows of evidence leave the columns untested.
    if (evidence < 3) return BalanceCheck::untested;
    // A verdict needs 80% of the evidence: 4 swapped out of 5 gives 20 ≥ 20 and reads as swapped.
    // With at least three pieces of evidence, both sides cannot reach 80%.
    if (swapped * 5 >= evidence * 4) return BalanceCheck::swapped;
    if (agree * 5 >= evidence * 4) return BalanceCheck::agrees;
    return BalanceCheck::unconfirmed;
}

}  // namespace

Statement statement_of(RowSpan rows, const FieldMapping& res) {
    const int c_date = intake::column_of(res, "bank_date"), c_cr = intake::column_of(res, "credit"),
              c_dr = intake::column_of(res, "debit"), c_amt = intake::column_of(res, "amount"),
              c_dir = intake::column_of(res, "direction"), c_bal = intake::column_of(res, "balance"),
              c_cp = intake::column_of(res, "counterparty"), c_payer = intake::column_of(res, "payer"),
              c_payee = intake::column_of(res, "payee"), c_sum = intake::column_of(res, "summary"),
              c_kind = intake::column_of(res, "entry_type");

    // A row with neither a day nor a figure is a note under the statement (以上数据仅供参考…),
    // not a transaction.
    const int money_cols[] = {c_cr, c_dr, c_amt, c_bal};
    // recs and days are filled in step, so one index from date_order addresses both.
    std::vector<std::size_t> recs;
    std::vector<std::optional<std::int64_t>> days;
    for (std::size_t r : intake::record_rows(rows, res)) {
        std::optional<std::int64_t> day = day_of(intake::field_cell(rows[r], c_date));
        const bool figure = std::any_of(std::begin(money_cols), std::end(money_cols),
                                        [&](int c) { return figure_of(intake::field_cell(rows[r], c)).has_value(); });
        // A row is kept if it has a readable day or any numeric money cell.
        if (!day && !figure) continue;
        recs.push_back(r);
        days.push_back(day);
    }

    std::vector<Movement> moves;
    moves.reserve(recs.size());
    for (std::size_t k : date_order(days)) {
        const Row& row = rows[recs[k]];
        const double credit = ui::num(intake::field_cell(row, c_cr)), debit = ui::num(intake::field_cell(row, c_dr));
        // from_sides is true only when the row had a non-zero credit or debit, which is what
        // check_sides tests and what a swap may flip.
        Movement m{recs[k],
                   flow_of(credit, debit, ui::num(intake::field_cell(row, c_amt)),
                           ops::trimmed(intake::field_cell(row, c_dir))),
                   credit != 0 || debit != 0, std::nullopt};
        // A platform's own entry type names the moves between the holder's own accounts.
        if (is_own_transfer(ops::trimmed(intake::field_cell(row, c_kind))))
            m.flow = {0, 0, m.flow.in + m.flow.out + m.flow.neutral};
        m.balance = figure_of(intake::field_cell(row, c_bal));
        moves.push_back(m);
    }

    Statement st;
    st.records = recs.size();
    // Checked on the date-ordered moves, because each row is compared with the row before it.
    st.sides = check_sides(moves);
    // Only column-derived movements are swapped; rows read from a signed amount or a direction
    // keep their sides.
    if (st.sides == BalanceCheck::swapped)
        for (Movement& m : moves)
            if (m.from_sides) std::swap(m.flow.in, m.flow.out);

    // Maps each month label to its slot in st.months, which keep the order in which months first
    // appear in date order. Rows for which ui::month gives nothing share the 未知 month.
    std::unordered_map<std::string, std::size_t> month_at;
    ops::Tally party_in, party_out;  // every party on both sides, so ties keep one first-seen order
    double moved_before = 0;         // net movement up to the first row with a balance
    for (const Movement& m : moves) {
        const Row& row = rows[m.row];
        const Flow& f = m.flow;
        st.in += f.in;
        st.out += f.out;
        if (f.neutral != 0) st.neutral += f.neutral, ++st.neutral_count;

        const std::string month = ui::month(intake::field_cell(row, c_date)).value_or("未知");
        auto [mit, mfresh] = month_at.try_emplace(month, st.months.size());
        if (mfresh) st.months.push_back({month, 0, 0});
        st.months[mit->second].in += f.in;
        st.months[mit->second].out += f.out;

        std::string party = party_name(ops::trimmed(intake::field_cell(row, c_cp)));
        // Without a counterparty cell, an inflow names its payer, and any other row, including a
        // neutral one, names its payee.
        if (party.empty()) party = ops::trimmed(intake::field_cell(row, f.in != 0 ? c_payer : c_payee));
        if (party.empty()) party = "（未填对方）";
        party_in.add(party, f.in);
        party_out.add(party, f.out);

        // Strictly greater keeps the earliest of equal largest payments along with its summary.
        if (f.out > 0 && (!st.largest_out || f.out > st.largest_out->amount)) {
            st.largest_out = Party{party, f.out};
            st.largest_out_summary = ops::trimmed(intake::field_cell(row, c_sum));
        }
        // The balance after a row includes its own movement and every earlier one: the
        // opening balance is the first balance shown with all of them taken back out.
        if (!st.has_balance) moved_before += f.in - f.out;
        if (m.balance) {
            // A first balance of 10,000 on a row that, with the rows before it, brought in 3,000
            // and paid out 1,000 gives an opening balance of 8,000. moved_before already includes
            // this row because it is updated before the check.
            if (!st.has_balance) st.opening = *m.balance - moved_before;
            st.has_balance = true;
            // The closing balance is the last balance met in date order.
            st.closing = *m.balance;
        }
    }
    st.payers = ranked(party_in);
    st.payees = ranked(party_out);
    return st;
}

namespace {

std::string body(const Statement& st, RowSpan rows, const FieldMapping& res, std::vector<Basis>& basis) {
    const double net = st.net();
    const std::string n = std::to_string(st.records);
    std::vector<ui::Kpi> kpis{{"期间流入", ui::wan(st.in), "万元", "good"},
                              {"期间流出", ui::wan(st.out), "万元", "bad"},
                              {"净现金流", ui::wan(net), "万元", net >= 0 ? "good" : "bad"}};
    // A fourth KPI always exists, either the closing balance or the record count, so kpis[3] is
    // valid for its basis entry.
    if (st.has_balance)
        kpis.push_back({"期末余额", ui::wan(st.closing), "万元", "blue"});
    else
        kpis.push_back({"笔数", static_cast<double>(st.records), "笔", "blue"});
    {
        // After a swap by the balance, the column headed 借/支出 is the one that brought money in.
        const bool swapped = st.sides == BalanceCheck::swapped;
        const std::vector<std::string> in = basis_columns(res, {swapped ? "debit" : "credit", "amount", "direction"}),
                                        out = basis_columns(res, {swapped ? "credit" : "debit", "amount", "direction"}),
                                        both = basis_columns(res, {"credit", "debit", "amount", "direction"});
        // The neutral rows are listed as left out because they count in neither flow.
        const std::vector<std::pair<std::string, std::size_t>> left{{"合计", total_rows(rows, res)},
                                                                    {"中性转账（不计收支）", st.neutral_count}};
        const std::string read = swapped ? "收付方向按余额的增减读" : "";
        basis.push_back(basis_of(kpis[0], in, st.records, left, read));
        basis.push_back(basis_of(kpis[1], out, st.records, left, read));
        basis.push_back(basis_of(kpis[2], both, st.records, left, "流入 − 流出"));
        if (st.has_balance)
            basis.push_back(basis_of(kpis[3], basis_columns(res, {"balance"}), st.records, {{"合计", total_rows(rows, res)}},
                                     "按日期最新一行的余额"));
        else
            basis.push_back(basis_of(kpis[3], {}, st.records, {{"合计", total_rows(rows, res)}}));
    }

    std::vector<ui::Alert> alerts;
    if (net < 0)
        alerts.push_back({"bad", "净流出", "本期净流出 " + ui::wan(-net) + "万，花的比收的多，盯紧后续回款与刚性支出。"});
    else
        alerts.push_back({"good", "净流入", "本期净流入 " + ui::wan(net) + "万，现金在积累。"});
    // Raised when one payer brings over 40% of inflow: 450,000 out of 1,000,000 shows as 45%.
    if (!st.payers.empty() && st.payers.front().amount > st.in * 0.4)
        alerts.push_back({"warn", "收款集中",
                          "最大收款来源「" + ui::esc(text::head(st.payers.front().name, 16)) + "」占流入 " +
                              ops::whole_pct(st.payers.front().amount, st.in) + "%，客户过于集中。"});
    if (st.largest_out) {
        std::string t = "最大一笔付款 " + ui::wan(st.largest_out->amount) + "万 给「" +
                        ui::esc(text::head(st.largest_out->name, 16)) + "」";
        if (!st.largest_out_summary.empty()) t += "·" + ui::esc(text::head(st.largest_out_summary, 12));
        alerts.push_back({"warn", "最大单笔支出", t + "，确认是否必要。"});
    }
    // At least one month is assumed, so the average monthly outflow never divides by zero.
    const double months = static_cast<double>(std::max<std::size_t>(1, st.months.size()));
    // Raised when the closing balance is below one average month of outflow: 1,200,000 paid out
    // over 4 months is 300,000 a month, so a closing balance of 250,000 raises it. A closing
    // balance of exactly zero never does.
    if (st.closing != 0 && st.closing < st.out / months)
        alerts.push_back({"warn", "余额偏薄", "期末余额 " + ui::wan(st.closing) + "万，不足一个月的平均支出，现金垫子偏薄。"});

    // Agreeing or untested columns add no alert.
    if (st.sides == BalanceCheck::swapped)
        alerts.push_back({"warn", "收付方向按余额读",
                          "余额的增减与借贷（收支）列的表头相反：本表按余额的变化读收付方向，即表头写作支出（借方）的一列记为流入，另一列记为流出。"});
    else if (st.sides == BalanceCheck::unconfirmed)
        alerts.push_back({"warn", "收付方向未经余额印证",
                          "余额的增减与借贷（收支）两列对不上，本表按表头读收付方向，流入流出请与原始流水核对。"});
    if (st.neutral_count > 0)
        alerts.push_back({"warn", "中性交易（不计收支）",
                          std::to_string(st.neutral_count) + " 笔、" + ui::wan(st.neutral) +
                              "万是自己账户之间的转移（充值、提现、零钱通存取、信用卡还款等），既不算流入也不算流出。"});

    std::vector<std::vector<std::string>> month_rows;
    for (const MonthFlow& m : st.months)
        month_rows.push_back({ui::esc(m.month), ui::wan(m.in), ui::wan(m.out), ui::wan(m.in - m.out)});
    // Only the first ten of a ranked list are shown, with names shortened to 22.
    auto top10 = [](const std::vector<Party>& list) {
        std::vector<std::vector<std::string>> rows;
        for (std::size_t i = 0; i < list.size() && i < 10; ++i)
            rows.push_back({ui::esc(text::head(list[i].name, 22)), ui::wan(list[i].amount)});
        return rows;
    };

    std::string h;
    // The opening-to-closing span is shown only when some balance was read.
    h += ui::title("资金概览", st.has_balance ? n + " 笔 · 期初余额 " + ui::wan(st.opening) + "万 → 期末 " +
                                                   ui::wan(st.closing) + "万"
                                             : n + " 笔 · 本表没有余额列，只统计收付");
    h += ui::kpi_row(kpis);
    h += kBasisSlot;
    h += ui::title("资金体检结论 · 老板必看");
    h += ui::alerts(alerts);
    h += ui::title("月度现金流", "（万元）");
    h += ui::table({"月份", "流入", "流出", "净额"}, month_rows);
    h += "<div class=\"two\"><div>";
    h += ui::title("收款来源 TOP10（谁把钱打给你）");
    h += ui::table({"对方", "收款(万元)"}, top10(st.payers));
    h += "</div><div>";
    h += ui::title("付款去向 TOP10（钱付给了谁）");
    h += ui::table({"对方", "付款(万元)"}, top10(st.payees));
    h += "</div></div>";
    return h;
}

}  // namespace

namespace {

// The money columns handed to ops::nothing_read when nothing was read.
constexpr ops::MoneyColumn kMoney[] = {{"credit", "收入"}, {"debit", "支出"}, {"amount", "交易金额"}};

std::string tab_body(RowSpan rows, const FieldMapping& res, std::vector<Basis>& basis) {
    const Statement st = statement_of(rows, res);
    // Falls back only when nothing moved in any direction and no balance was read; a balance alone
    // is enough to render the body.
    if (st.in == 0 && st.out == 0 && st.neutral == 0 && !st.has_balance) return ops::nothing_read("银行流水", res, kMoney);
    return body(st, rows, res, basis);
}

}  // namespace

// basis collects the KPI basis entries while the body is built, and with_basis then combines them
// with the html.
std::string build(RowSpan rows, const FieldMapping& res, std::string_view company) {
    std::vector<Basis> basis;
    std::string html = tab_body(rows, res, basis);
    return ui::page("由「" + ui::esc(company) + "」银行流水本地生成 · 资金链视图", with_basis(std::move(html), basis));
}

// The company name is not used, and the basis entries go straight into the Section.
Section section(RowSpan rows, const FieldMapping& res, std::string_view) {
    Section s{"资金链", "", {}};
    s.html = tab_body(rows, res, s.basis);
    return s;
}

}  // namespace hj::dash::bank
