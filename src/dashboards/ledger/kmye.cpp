// Collecting a trial balance into buckets, and the figures and conclusions made of them.
#include "dashboards/ledger/kmye.hpp"

#include <algorithm>
#include <array>
#include <cmath>
#include <limits>
#include <unordered_map>

#include "core/format.hpp"
#include "core/text.hpp"
#include "dashboards/basis.hpp"
#include "dashboards/ledger/figures.hpp"
#include "intake/header.hpp"
#include "intake/recognise.hpp"

namespace hj::dash::kmye {

using ledger::one;
using ledger::round1;
using ledger::wan1;
using ledger::whole;

// A bucket never added reads 0 and is not inserted.
double Buckets::operator[](std::string_view name) const {
    auto it = v.find(name);
    return it == v.end() ? 0.0 : it->second;
}

// Amounts accumulate, so several accounts can feed one bucket, a contra account's negative share
// included.
void Buckets::add(std::string_view name, double amount) {
    auto it = v.find(name);
    if (it == v.end()) it = v.emplace(std::string(name), 0.0).first;
    it->second += amount;
}

namespace {

// side picks the flow column for a profit-and-loss rule and the closing side for a balance rule.
struct Rule {
    std::string_view code;
    std::string_view bucket;
    char side;  // 'c' credit, 'd' debit
};

// Profit-and-loss accounts of the accounting-standards chart (6xxx) and the small-enterprise
// chart (5xxx).
constexpr std::array<Rule, 24> PL = {{
    {"6001", "revenue", 'c'},   {"6051", "revenue", 'c'},    {"6011", "revenue", 'c'},
    {"6401", "cost", 'd'},      {"6402", "cost", 'd'},       {"6403", "tax_sur", 'd'},
    {"6601", "sell_exp", 'd'},  {"6602", "admin_exp", 'd'},  {"6603", "fin_exp", 'd'},
    {"6301", "non_op_in", 'c'}, {"6711", "non_op_out", 'd'}, {"6801", "income_tax", 'd'},
    {"5001", "revenue", 'c'},   {"5051", "revenue", 'c'},    {"5101", "revenue", 'c'},
    {"5401", "cost", 'd'},      {"5405", "cost", 'd'},       {"5402", "tax_sur", 'd'},
    {"5501", "sell_exp", 'd'},  {"5502", "admin_exp", 'd'},  {"5503", "fin_exp", 'd'},
    {"5301", "non_op_in", 'c'}, {"5601", "non_op_out", 'd'}, {"5701", "income_tax", 'd'},
}};

// The 2013 small-enterprise chart (revenue 5001/5051) numbers four accounts differently
// from the older 5xxx chart: read by the older table, 其他业务成本 would show as taxes,
// selling expenses as non-operating, and a booked income tax would be replaced by an
// estimate. These rows win over PL when that chart is recognised.
constexpr std::array<Rule, 4> PL_SMALL_2013 = {{
    {"5402", "cost", 'd'},
    {"5601", "sell_exp", 'd'},
    {"5711", "non_op_out", 'd'},
    {"5801", "income_tax", 'd'},
}};
// Revenue codes of the 2013 small-enterprise chart; they select PL_SMALL_2013 only when no 6xxx
// profit-and-loss code is present.
constexpr std::array<std::string_view, 2> SMALL_2013_MARKERS = {"5001", "5051"};

// When any of these occurs, 5xxx codes are not used for profit and loss.
constexpr std::array<std::string_view, 9> NEW_PL = {"6001", "6051", "6011", "6401", "6402",
                                                    "6403", "6601", "6602", "6603"};

// Balance accounts, tried in order; a code ending in "*" matches by its first two digits.
constexpr std::array<Rule, 8> BAL = {{
    {"1001", "cash", 'd'},
    {"1002", "cash", 'd'},
    {"1012", "cash", 'd'},
    {"1122", "ar", 'd'},
    {"1123", "prepay", 'd'},
    {"14*", "inventory", 'd'},
    {"2202", "ap", 'c'},
    {"2201", "ap", 'c'},
}};

// Contra accounts: their credit period-end balance is taken off the bucket.
constexpr std::array<Rule, 3> CONTRA = {{
    {"1471", "inventory", 'c'},
    {"1231", "ar", 'c'},
    {"1241", "ar", 'c'},
}};

// Profit-and-loss accounts by name, first rule that applies. Non-operating items and income
// tax are left to their codes: their names resemble liabilities (应交所得税).
struct NameRule {
    std::vector<std::string_view> ends;
    std::vector<std::string_view> contains;
    std::string_view bucket;
    char side;
};
// The first rule that hits wins. ends catches names like 其他业务收入, and contains catches sub-account
// names such as 主营业务收入—A. These rules apply only to 5xxx and 6xxx codes missing from the code
// tables.
const std::vector<NameRule>& name_rules() {
    static const std::vector<NameRule> rules = {
        {{"业务收入"}, {"主营业务收入"}, "revenue", 'c'},
        {{"业务成本"}, {"主营业务成本"}, "cost", 'd'},
        {{}, {"税金及附加"}, "tax_sur", 'd'},
        {{}, {"销售费用", "营业费用"}, "sell_exp", 'd'},
        {{}, {"管理费用"}, "admin_exp", 'd'},
        {{}, {"财务费用"}, "fin_exp", 'd'},
    };
    return rules;
}


constexpr std::string_view kTrialBalance = "科目余额表";

// Exactly four ASCII digits: sub-account codes such as 100201 never form a group, so only
// first-level accounts are counted.
bool four_digits(std::string_view s) {
    return s.size() == 4 && std::all_of(s.begin(), s.end(), [](char c) { return c >= '0' && c <= '9'; });
}

// The account code of a row, or empty when the row has none in the code column.
std::string code_of(const Row& row, int col) {
    if (col < 0 || static_cast<std::size_t>(col) >= row.size()) return {};
    std::string t = text::trim(cell_text(row[col]));
    return four_digits(t) ? t : std::string();
}

// Exact codes and two-digit wildcards are tried in table order, and the first match wins: in BAL,
// 1405 matches 14* and gives inventory. extract tries CONTRA before BAL, so 1471 is never read as
// plain inventory.
const Rule* find_rule(std::span<const Rule> table, std::string_view code) {
    for (const Rule& r : table) {
        if (r.code == code) return &r;
        if (r.code.size() == 3 && r.code.back() == '*' && code.substr(0, 2) == r.code.substr(0, 2)) return &r;
    }
    return nullptr;
}

// The side an account closes on when nothing is wrong: allowances and liabilities on the
// credit side, the accounts the report reads by their rule, everything else on the debit.
char own_side(std::string_view code) {
    // Examples: 1231 gives c as a contra account, 2202 c by its BAL rule, 2221 c by its leading 2,
    // while 1405 and 4001 give d.
    if (code.empty()) return 'd';
    if (find_rule(CONTRA, code)) return 'c';
    if (const Rule* r = find_rule(BAL, code)) return r->side;
    return code[0] == '2' ? 'c' : 'd';
}

// The rule returned has an empty code; only bucket and side are used.
std::optional<Rule> pl_bucket_by_name(std::string_view name) {
    for (const NameRule& r : name_rules()) {
        bool hit = std::any_of(r.ends.begin(), r.ends.end(), [&](auto w) { return text::ends_with(name, w); }) ||
                   std::any_of(r.contains.begin(), r.contains.end(), [&](auto w) { return text::contains(name, w); });
        if (hit) return Rule{"", r.bucket, r.side};
    }
    return std::nullopt;
}

// A missing column (-1) or a short row reads as 0.
double value_in(const Row& row, int col) {
    if (col < 0 || static_cast<std::size_t>(col) >= row.size()) return 0.0;
    return num(row[col]);
}

// A name shown as a parent account: not indented and not led by a list mark.
bool is_parent_name(const Row& row, int col) {
    if (col < 0 || static_cast<std::size_t>(col) >= row.size() || is_empty(row[col])) return false;
    const std::string t = cell_text(row[col]);
    if (t.empty()) return false;
    std::size_t i = 0;
    const char32_t first = text::next_cp(t, i);
    if (first == U' ' || first == U'\u3000' || first == U'\t') return false;
    const std::string trimmed = text::trim(t);
    if (trimmed.empty()) return false;
    i = 0;
    const char32_t lead = text::next_cp(trimmed, i);
    return lead != U'*' && lead != U'＊' && lead != U'·' && lead != U'-' && lead != U'—';
}

// The row of a code group that stands for the account in one column: a sub-account
// printed under its parent with the same code must not be counted instead of the parent.
const Row& chosen_row(const std::vector<const Row*>& group, int col, int name_col) {
    // With no column to compare, or with only one row, the first row stands for the account.
    if (col < 0 || group.size() == 1) return *group.front();
    // Example: code 1002 with rows 银行存款 50000 and an indented 工商银行 30000 keeps only the parent. If
    // several rows look like parents, the largest absolute value in col wins, and the earliest
    // wins on a tie.
    std::vector<const Row*> pool;
    for (const Row* r : group)
        if (is_parent_name(*r, name_col)) pool.push_back(r);
    if (pool.empty()) pool = group;
    if (pool.size() == 1) return *pool.front();
    const Row* best = pool.front();
    double best_abs = std::fabs(value_in(*best, col));
    for (const Row* r : pool) {
        double a = std::fabs(value_in(*r, col));
        if (a > best_abs) best_abs = a, best = r;
    }
    return *best;
}

struct Located {
    Columns cols;
    std::size_t data_start = 0;
    std::vector<std::string> labels;  // the header as read, for naming the columns used
};

// The effective header is tried first. With code_fallback, a header lacking a code column is
// replaced by the first of the first eight rows that holds a code label, and data starts on the
// next row. Sign settling runs on whichever header is kept.
Located locate(std::span<const Row> rows, bool code_fallback) {
    const intake::EffectiveHeader eh = intake::effective_header(rows);
    Located l{locate_cols(eh.labels), static_cast<std::size_t>(eh.data_start), eh.labels};
    if (l.cols.code < 0 && code_fallback) {
        const std::size_t scan = std::min<std::size_t>(8, rows.size());
        for (std::size_t i = 0; i < scan; ++i)
            if (intake::group_column(rows[i], kTrialBalance, "code") >= 0) {
                std::vector<std::string> labels;
                for (const Cell& c : rows[i]) labels.push_back(text::trim(cell_text(c)));
                l = Located{locate_cols(rows[i]), i + 1, std::move(labels)};
                break;
            }
    }
    l.cols = settle_sign(l.cols, rows, l.data_start);
    return l;
}

struct Group {
    std::string code;
    std::vector<const Row*> rows;
};

// Rows sharing a code collect into one group, with groups in first-met order; rows without a
// four-digit code are skipped.
std::vector<Group> groups_by_code(std::span<const Row> rows, const Located& l) {
    std::vector<Group> groups;
    std::unordered_map<std::string, std::size_t> index;
    for (std::size_t i = l.data_start; i < rows.size(); ++i) {
        std::string code = code_of(rows[i], l.cols.code);
        if (code.empty()) continue;
        auto [it, fresh] = index.emplace(code, groups.size());
        if (fresh) groups.push_back(Group{code, {}});
        groups[it->second].rows.push_back(&rows[i]);
    }
    return groups;
}

// The first non-empty name among the group's rows, or empty.
std::string group_name(const Group& g, int name_col) {
    for (const Row* r : g.rows) {
        if (name_col < 0 || static_cast<std::size_t>(name_col) >= r->size()) continue;
        std::string t = text::trim(cell_text((*r)[name_col]));
        if (!t.empty()) return t;
    }
    return {};
}

// The period-end balance of an account on its own side: an account may close on either
// side (cash overdrawn in the books, a payable paid in advance), so both columns count
// and the other side's balance is taken off. The row is chosen by the column of the
// account's own side, or by the other when that one is absent.
double closing_balance(const Group& g, const Columns& c, char side) {
    const char other_side = side == 'c' ? 'd' : 'c';
    if (c.eamt >= 0 || c.ebal >= 0) {
        const Row& row = chosen_row(g.rows, c.eamt >= 0 ? c.eamt : c.ebal, c.name);
        return closing_side(row, c, side) - closing_side(row, c, other_side);
    }
    const int own = side == 'c' ? c.ecr : c.edr;
    const int other = side == 'c' ? c.edr : c.ecr;
    // Example with two end columns: cash 1001 with end debit 0 and end credit 2000. The row chosen
    // by the debit column shows 0 there, so the row is chosen again by the credit column, and 0 −
    // 2000 gives −2000.
    const Row* row = &chosen_row(g.rows, own >= 0 ? own : other, c.name);
    if (value_in(*row, own) == 0.0) row = &chosen_row(g.rows, other, c.name);
    return closing_side(*row, c, side) - closing_side(*row, c, other_side);
}

}  // namespace

// Numbers pass through. Text is trimmed, and a bracketed value turns negative. Full-width digits
// and signs become ASCII, while separators, currency signs, % and 元 are dropped. Example:
// （1,234.50） reads −1234.5, and 12% reads 12, not 0.12.
double num(const Cell& v) {
    if (is_null(v)) return 0.0;
    if (is_int(v)) return static_cast<double>(std::get<std::int64_t>(v));
    if (is_float(v)) return std::get<double>(v);
    std::u32string s = text::to_u32(text::trim(cell_text(v)));
    if (s.empty()) return 0.0;
    bool negative = false;
    if (s.size() >= 2 && ((s.front() == U'(' && s.back() == U')') || (s.front() == U'（' && s.back() == U'）'))) {
        negative = true;
        s = s.substr(1, s.size() - 2);
    }
    std::u32string kept;
    for (char32_t c : s) {
        if (c >= U'０' && c <= U'９') c = U'0' + (c - U'０');
        else if (c == U'．') c = U'.';
        else if (c == U'－') c = U'-';
        else if (c == U'＋') c = U'+';
        if (c == U',' || c == U'，' || c == U' ' || c == U'¥' || c == U'￥' || c == U'$' || c == U'%' || c == U'元')
            continue;
        kept.push_back(c);
    }
    const std::string t = text::trim(text::from_u32(kept));
    // Only plain ASCII decimal texts are numbers here; "inf" and "nan" are not amounts.
    if (t.empty() || t.find_first_not_of("0123456789+-.eE") != std::string::npos) return 0.0;
    // A text parse_decimal rejects, or a non-finite result, counts as 0.
    const std::optional<double> d = parse_decimal(t);
    if (!d || !std::isfinite(*d)) return 0.0;
    return negative ? -*d : *d;
}

// Columns are found by their header group names in the trial-balance vocabulary.
Columns locate_cols(const std::vector<std::string>& header) {
    auto col = [&](std::string_view group) { return intake::group_column(header, kTrialBalance, group); };
    Columns c;
    c.code = col("code");
    c.name = col("name");
    c.edr = col("end_debit");
    c.ecr = col("end_credit");
    c.dr = col("debit_flow");
    c.cr = col("credit_flow");
    // The cell right after end debit counts as end credit when its label is in the end_credit_tail
    // group.
    if (c.ecr < 0 && c.edr >= 0 && static_cast<std::size_t>(c.edr) + 1 < header.size() &&
        intake::in_group(text::trim(header[c.edr + 1]), kTrialBalance, "end_credit_tail"))
        c.ecr = c.edr + 1;
    // With neither end debit nor end credit, a direction column paired with an amount column is
    // tried; the amount may sit just after the direction.
    if (c.edr < 0 && c.ecr < 0) {
        c.edir = col("end_direction");
        c.eamt = col("end_amount");
        if (c.eamt < 0 && c.edir >= 0 && static_cast<std::size_t>(c.edir) + 1 < header.size() &&
            intake::in_group(text::trim(header[c.edir + 1]), kTrialBalance, "end_amount_tail"))
            c.eamt = c.edir + 1;
        // An amount without a direction becomes a single signed balance column. An incomplete pair
        // then clears edir and eamt, while ebal keeps the column.
        if (c.edir < 0 && c.eamt >= 0) c.ebal = c.eamt;
        if (c.edir < 0 || c.eamt < 0) c.edir = c.eamt = -1;
    }
    return c;
}

double closing_side(const Row& row, const Columns& c, char side) {
    // Signed single column: usable only once settle_sign fixed the sign as 'd' or 'o', otherwise
    // both sides read 0. Under 'o' a credit-side account is negated first, so 2202 showing 5000
    // becomes −5000: 5000 on the credit side, 0 on the debit.
    if (c.ebal >= 0) {
        if (c.sign != 'd' && c.sign != 'o') return 0.0;
        double v = value_in(row, c.ebal);
        if (c.sign == 'o' && own_side(code_of(row, c.code)) == 'c') v = -v;  // now debit-positive
        return side == 'd' ? std::max(v, 0.0) : std::max(-v, 0.0);
    }
    // Two end columns: the side's own column is read as it stands.
    if (c.eamt < 0) return value_in(row, side == 'c' ? c.ecr : c.edr);
    const std::string dir = text::trim(cell_text(cell_at(row, static_cast<std::size_t>(std::max(c.edir, 0)))));
    // Direction layout: the amount belongs to the side whose direction text starts with 借 or 贷,
    // and the other side gets 0.
    return text::starts_with(dir, side == 'c' ? "贷" : "借") ? value_in(row, c.eamt) : 0.0;
}

Columns settle_sign(Columns c, std::span<const Row> rows, std::size_t data_start) {
    if (c.ebal < 0) return c;
    // Counts the signs of the credit-side accounts' balances. With no positive one the sign is
    // 'd'. Negatives at least twice the positives also give 'd', positives at least twice the
    // negatives give 'o', and anything closer gives '?'. Example: 3 negative and 1 positive give
    // 'd'; 2 and 2 give '?'.
    std::size_t below = 0, above = 0;
    for (std::size_t i = data_start; i < rows.size(); ++i) {
        const std::string code = code_of(rows[i], c.code);
        if (code.empty() || own_side(code) != 'c') continue;
        const double v = value_in(rows[i], c.ebal);
        if (v < 0) ++below;
        else if (v > 0) ++above;
    }
    c.sign = above == 0 ? 'd' : below >= 2 * above ? 'd' : above >= 2 * below ? 'o' : '?';
    return c;
}

Columns locate_cols(const Row& row) {
    std::vector<std::string> header;
    header.reserve(row.size());
    for (const Cell& c : row) header.push_back(cell_text(c));
    return locate_cols(header);
}

Buckets extract(std::span<const Row> rows) {
    const Located l = locate(rows, true);
    const Columns& c = l.cols;
    const std::vector<Group> groups = groups_by_code(rows, l);
    Buckets acc;
    // A single balance column of undecided sign, or no end column at all, sets balances_missing,
    // which makes build blank the balance figures.
    if (c.ebal >= 0 && c.sign == '?')
        acc.balances_missing = "科目余额表的期末余额只有一列，看不出正数代表借方还是贷方（负债科目有正有负），"
                               "货币资金、应收、应付没有读出，以免把贷方余额当成借方";
    else if (c.edr < 0 && c.ecr < 0 && c.eamt < 0 && c.ebal < 0)
        acc.balances_missing = "科目余额表里没有找到期末余额列，货币资金、应收、应付无从读起";

    auto occurs = [&](std::span<const std::string_view> codes) {
        return std::any_of(groups.begin(), groups.end(), [&](const Group& g) {
            return std::find(codes.begin(), codes.end(), g.code) != codes.end();
        });
    };
    // Any 6xxx profit-and-loss code marks the newer chart, and then 5xxx codes are dropped from
    // profit and loss below; the 2013 small chart is considered only without it.
    const bool new_chart = occurs(NEW_PL);
    const bool small_2013 = !new_chart && occurs(SMALL_2013_MARKERS);

    // Header text plus column letter, or 第 X 列 for a blank header; a missing column gives an empty
    // string, which record skips.
    auto label = [&](int col) {
        if (col < 0) return std::string();
        const std::size_t at = static_cast<std::size_t>(col);
        const std::string name = at < l.labels.size() && !l.labels[at].empty() ? l.labels[at] : "第 " + column_letter(col) + " 列";
        return name + " (" + column_letter(col) + ")";
    };
    // Each call appends the account to the bucket's list, and each column label is kept once per
    // bucket.
    auto record = [&](std::string_view bucket, const Group& g, std::vector<std::string> cols) {
        acc.accounts[std::string(bucket)].push_back(g.code + " " + group_name(g, c.name));
        std::vector<std::string>& have = acc.columns[std::string(bucket)];
        for (std::string& col : cols)
            if (!col.empty() && std::find(have.begin(), have.end(), col) == have.end()) have.push_back(std::move(col));
    };
    for (const Group& g : groups) {
        std::optional<Rule> pl;
        // Rule order: the 2013 table when that chart was recognised, then PL, then a name rule for
        // other 5xxx and 6xxx codes.
        if (const Rule* r = small_2013 ? find_rule(PL_SMALL_2013, g.code) : nullptr) pl = *r;
        else if (const Rule* r2 = find_rule(PL, g.code)) pl = *r2;
        else if (g.code[0] == '5' || g.code[0] == '6') pl = pl_bucket_by_name(group_name(g, c.name));
        if (pl && !(g.code[0] == '5' && new_chart)) {
            // Profit-and-loss amounts come from the period flow on the rule's side: 6001 with a
            // credit flow of 120000 adds 120000 to revenue.
            const int col = pl->side == 'c' ? c.cr : c.dr;
            acc.add(pl->bucket, value_in(chosen_row(g.rows, col, c.name), col));
            record(pl->bucket, g, {label(col)});
        }
        if (const Rule* k = find_rule(CONTRA, g.code)) {
            // A contra account's credit closing balance is taken off its bucket: 1231 with 3000 on
            // the credit side lowers ar by 3000.
            acc.add(k->bucket, -closing_balance(g, c, 'c'));
            record(k->bucket, g, {label(c.edr), label(c.ecr), label(c.edir), label(c.eamt), label(c.ebal)});
        } else if (const Rule* b = find_rule(BAL, g.code)) {
            const double bal = closing_balance(g, c, b->side);
            acc.add(b->bucket, bal);
            record(b->bucket, g, {label(c.edr), label(c.ecr), label(c.edir), label(c.eamt), label(c.ebal)});
            // A cash account closing on credit by more than half a fen is listed for
            // negative_cash_check and still counts in the cash total.
            if (b->bucket == "cash" && bal < -0.005) acc.negative_cash.emplace_back(g.code + " " + group_name(g, c.name), bal);
        }
    }
    return acc;
}

Diagnosis diagnose(std::span<const Row> rows) {
    // The code fallback is not used here, and a single balance column counts as an end balance
    // only once its sign is settled.
    const Located l = locate(rows, false);
    Diagnosis d;
    d.has_flow = l.cols.dr >= 0 || l.cols.cr >= 0;
    d.has_endbal = l.cols.edr >= 0 || l.cols.ecr >= 0 || l.cols.eamt >= 0 || (l.cols.ebal >= 0 && l.cols.sign != '?');
    // n_top is the number of distinct four-digit codes, in first-met order.
    for (const Group& g : groups_by_code(rows, l)) d.codes.push_back(g.code);
    d.n_top = static_cast<int>(d.codes.size());
    return d;
}

Model model(std::span<const Row> rows) {
    Model m{"partial", extract(rows)};
    auto any = [&](std::initializer_list<std::string_view> names) {
        return std::any_of(names.begin(), names.end(), [&](std::string_view n) { return m.acc[n] != 0.0; });
    };
    // Any non-zero operating bucket makes the mode full. Failing that, any balance bucket makes it
    // balance, or it stays partial. Non-operating items and income tax do not decide the mode.
    if (any({"revenue", "cost", "sell_exp", "admin_exp", "fin_exp", "tax_sur"})) m.mode = "full";
    else if (any({"cash", "ar", "ap", "inventory", "prepay"})) m.mode = "balance";
    return m;
}

namespace {

struct Figures {
    double rev, cost, gross, tax, sell, admin, fin, op, nop_in, nop_out, ebt, itax, net;
    bool tax_real;
    double cash, ar, inventory, ap, prepay, gm, nm, expr;
};

Figures figures_of(const Buckets& a) {
    // Value-initialised, so the margins stay 0 when there is no revenue.
    Figures f{};
    // Each bucket is rounded to 万元 before any arithmetic, so totals are sums of rounded parts:
    // revenue 1234567 and cost 987654 give 123.5 and 98.8, so gross 24.7.
    f.rev = wan1(a["revenue"]);
    f.cost = wan1(a["cost"]);
    f.gross = round1(f.rev - f.cost);
    f.tax = wan1(a["tax_sur"]);
    f.sell = wan1(a["sell_exp"]);
    f.admin = wan1(a["admin_exp"]);
    f.fin = wan1(a["fin_exp"]);
    f.op = round1(f.gross - f.tax - f.sell - f.admin - f.fin);
    f.nop_in = wan1(a["non_op_in"]);
    f.nop_out = wan1(a["non_op_out"]);
    f.ebt = round1(f.op + f.nop_in - f.nop_out);
    const double booked = wan1(a["income_tax"]);
    f.tax_real = booked != 0.0;
    // A booked tax that rounds to 0.0 counts as none. The estimate is 25% of positive profit
    // before tax, so 10.0 gives 2.5 and a loss gives 0.
    f.itax = f.tax_real ? booked : round1(0.25 * std::max(f.ebt, 0.0));
    f.net = round1(f.ebt - f.itax);
    f.cash = wan1(a["cash"]);
    f.ar = wan1(a["ar"]);
    f.inventory = wan1(a["inventory"]);
    f.ap = wan1(a["ap"]);
    f.prepay = wan1(a["prepay"]);
    if (f.rev != 0.0) {
        f.gm = round1(f.gross / f.rev * 100);
        f.nm = round1(f.net / f.rev * 100);
        f.expr = round1((f.sell + f.admin + f.fin) / f.rev * 100);
    }
    return f;
}

// The health check: each row a trigger, a tone, a tag and the message it prints.
struct Check {
    // Captureless lambdas convert to these function pointers; message is called only when when
    // holds.
    bool (*when)(const Figures&);
    std::string_view tone;
    std::string_view tag;
    std::string (*message)(const Figures&);
};
// build runs these in this order, and every check whose trigger holds adds its line.
const std::array<Check, 6> CHECKS = {{
    {[](const Figures& f) { return f.rev != 0 && f.gm < 15; }, "warn", "毛利偏薄",
     [](const Figures& f) {
         // Example: gm 12.3 prints 12.3% and, through whole, 12 out of 100.
         return "毛利率只有 " + one(f.gm) + "%，卖 100 块只赚 " + whole(f.gm) + " 块，费用一波动就可能由盈转亏。";
     }},
    {[](const Figures& f) { return f.rev != 0 && f.expr > 20; }, "warn", "费用侵蚀",
     [](const Figures& f) { return "三项费用占营收 " + one(f.expr) + "%，吃掉了大半毛利，先盯管理/销售费用。"; }},
    {[](const Figures& f) { return f.ap != 0 && f.cash < f.ap; }, "bad", "现金紧张",
     [](const Figures& f) {
         return "货币资金 " + one(f.cash) + "万 < 应付账款 " + one(f.ap) + "万，短期偿付有压力，需盯紧回款、排期付款。";
     }},
    {[](const Figures& f) { return f.rev != 0 && f.ar > 0.3 * f.rev; }, "warn", "应收压钱",
     [](const Figures& f) {
         // Example: revenue 100 and receivables 45 exceed 30% of revenue and print 45%.
         return "应收账款 " + one(f.ar) + "万，占营收 " + whole(f.ar / f.rev * 100) + "%，钱压在客户手里，加快催收。";
     }},
    {[](const Figures& f) { return f.net > 0; }, "good", "当期盈利",
     [](const Figures& f) {
         return "净利润 " + one(f.net) + "万，净利率 " + one(f.nm) + "%（会计口径，" +
                (f.tax_real ? "所得税取表内实际数" : "所得税按25%估") + "）。";
     }},
    {[](const Figures& f) { return f.inventory != 0 && f.rev != 0 && f.inventory > 0.3 * f.rev; }, "warn", "库存占款",
     [](const Figures& f) {
         return "存货 " + one(f.inventory) + "万占营收 " + whole(f.inventory / f.rev * 100) + "%，占用现金，注意呆滞。";
     }},
}};

// Cash cannot be negative: a credit balance on a cash account means unrecorded receipts,
// payments booked twice or postings to the wrong account. It leads the health check in
// every mode, with the figures, because every other cash figure of the page rests on it.
std::optional<Conclusion> negative_cash_check(const Buckets& acc, const Figures& f) {
    // Fires when some cash account closed on credit or when the cash total itself is negative.
    if (acc.negative_cash.empty() && !(f.cash < 0)) return std::nullopt;
    std::vector<std::string> accounts;
    for (const auto& [account, amount] : acc.negative_cash) accounts.push_back("「" + account + "」" + one(wan1(amount)) + "万");
    std::string msg = accounts.empty() ? std::string()
                                       : text::join(accounts, "、") + " 期末余额在贷方，现金不可能是负数";
    // Example: 1002 at −2.0万 beside 1001 at 5.0万 leaves a total of 3.0, so the message says the
    // credit balance was already deducted; a negative total is quoted instead.
    if (f.cash < 0) msg += (msg.empty() ? "" : "，") + std::string("货币资金合计为 ") + one(f.cash) + "万";
    else msg += "；它已从货币资金中扣除，货币资金合计 " + one(f.cash) + "万";
    msg += "。多半是收款没入账、付款记重或记错科目，请先核对这些科目再看其他数字。";
    return Conclusion{"bad", "现金为负", msg};
}

}  // namespace

Report build(const Buckets& acc, std::string_view mode) {
    Figures f = figures_of(acc);
    if (!acc.balances_missing.empty())  // unknown, shown as "—", and no check fires on them
        f.cash = f.ar = f.inventory = f.ap = f.prepay = std::numeric_limits<double>::quiet_NaN();
    const std::optional<Conclusion> negative_cash = negative_cash_check(acc, f);
    Report r;
    r.mode = std::string(mode);
    r.cash_chain = {{"货币资金", f.cash, "data"},
                    {"应收账款", f.ar, "data"},
                    {"预付账款", f.prepay, "data"},
                    {"存货", f.inventory, "data"},
                    {"应付账款", f.ap, "data"}};
    // Balance mode returns early: balance cards only, placeholder income rows, and after any
    // negative-cash line the incomplete-data warning, without CHECKS.
    if (mode == "balance") {
        r.banner = true;
        r.figures = {{"货币资金", f.cash, "万元", "blue"},
                     {"应收账款", f.ar, "万元", "warn"},
                     {"应付账款", f.ap, "万元", "warn"},
                     {"存货", f.inventory, "万元", "blue"},
                     {"预付账款", f.prepay, "万元", "blue"}};
        r.income = {{"本表无「本期发生额」", 0, "data"}, {"利润表不可计算", 0, "calc"}};
        if (negative_cash) r.checks.push_back(*negative_cash);
        r.checks.push_back({"warn", "数据不完整",
                     "此表只有期末余额、缺本期发生额，已跳过利润表；请向财务索取含「本期发生额」的完整发生额及余额表，即可看到赚不赚。"});
        return r;
    }
    // Every mode other than balance, partial included, gets the income statement and the checks.
    r.figures = {{"营业收入", f.rev, "万元", "blue"},
                 {"净利润", f.net, "万元", f.net >= 0 ? "good" : "bad"},
                 {"毛利率", f.gm, "%", "warn"},
                 {"货币资金", f.cash, "万元", "blue"},
                 {"应收账款", f.ar, "万元", "warn"},
                 {"应付账款", f.ap, "万元", "warn"}};
    r.income = {{"一、营业收入", f.rev, "data"},   {"减：营业成本", f.cost, "data"},
                {"\u3000毛利", f.gross, "calc"},   {"减：税金及附加", f.tax, "data"},
                {"减：销售费用", f.sell, "data"},  {"减：管理费用", f.admin, "data"},
                {"减：财务费用", f.fin, "data"},   {"三、营业利润", f.op, "calc"}};
    // Non-operating lines appear only when non-zero; when both are zero, profit before tax equals
    // operating profit and is marked ≈.
    if (f.nop_in != 0) r.income.push_back({"加：营业外收入", f.nop_in, "data"});
    if (f.nop_out != 0) r.income.push_back({"减：营业外支出", f.nop_out, "data"});
    const bool no_nonop = f.nop_in == 0 && f.nop_out == 0;
    r.income.push_back({no_nonop ? "四、利润总额≈" : "四、利润总额", f.ebt, "calc"});
    r.income.push_back({f.tax_real ? "减：所得税" : "减：所得税(25%估)", f.itax, "calc"});
    r.income.push_back({"五、净利润", f.net, "net"});
    // Check order: negative cash first, then missing balances, then CHECKS in table order.
    if (negative_cash) r.checks.push_back(*negative_cash);
    if (!acc.balances_missing.empty()) r.checks.push_back({"warn", "期末余额未读出", acc.balances_missing + "。"});
    for (const Check& c : CHECKS)
        if (c.when(f)) r.checks.push_back({std::string(c.tone), std::string(c.tag), c.message(f)});
    return r;
}

}  // namespace hj::dash::kmye
