/*
 * Reads a voucher journal into a Journal and renders it as the 账务体检 tab. journal_of finds each
 * column from the field mapping, else from the journal's column groups. It walks the rows below
 * the header, fills date, number and preparer down, groups lines into vouchers by number, and
 * tallies debit by subject class and by month, and lines by preparer. body turns the Journal into
 * KPIs with their basis, alerts, a class ranking and tables. build wraps the result in a page,
 * while section returns it with its basis list.
 */
#include "dashboards/ops/voucher.hpp"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <map>
#include <unordered_map>

#include "core/format.hpp"
#include "core/text.hpp"
#include "dashboards/basis.hpp"
#include "dashboards/ops/sheet.hpp"

namespace hj::dash::voucher {

namespace {

constexpr std::string_view kJournal = "凭证序时簿";

// Columns: the mapped field, else the journal's column group of that name.
struct ColumnRule {
    // An empty field means the rule has no mapped field, so only the group look-up is tried (the
    // preparer).
    const char* field;
    std::string_view group;
};
constexpr ColumnRule kDate{"voucher_date", "date_word"};
constexpr ColumnRule kNo{"voucher_no", "no_word"};
constexpr ColumnRule kSubject{"subject", "subject_word"};
constexpr ColumnRule kDebit{"debit_amt", "debit_word"};
constexpr ColumnRule kCredit{"credit_amt", "credit_word"};
constexpr ColumnRule kPreparer{"", "preparer"};

// National chart-of-accounts codes with a class of their own; first match wins.
const std::pair<std::string_view, std::string_view> kCodeClasses[] = {
    {"6601", "销售费用"}, {"6602", "管理费用"},   {"6603", "财务费用"},     {"6001", "主营业务收入"},
    {"6401", "主营业务成本"}, {"5001", "生产成本"}, {"1001", "库存现金"},   {"1002", "银行存款"},
    {"1122", "应收账款"}, {"2202", "应付账款"},   {"1403", "原材料"},       {"2211", "应付职工薪酬"},
    {"2221", "应交税费"},
};
// Otherwise the code's first digit.
const std::pair<char, std::string_view> kDigitClasses[] = {
    {'1', "资产"}, {'2', "负债"}, {'3', "共同"}, {'4', "所有者权益"}, {'5', "成本"}, {'6', "损益"},
};

// A mapped column wins. When the field is unmapped or empty, the header's group column is used,
// which is negative when that is absent too.
int find_column(const FieldMapping& res, const Row& header, const ColumnRule& rule) {
    if (*rule.field) {
        const int c = intake::column_of(res, rule.field);
        if (c >= 0) return c;
    }
    return intake::group_column(header, kJournal, rule.group);
}

}  // namespace

// Leading digits form the code. For "22210101 应交税费-应交增值税" the code has 8 digits and the prefix
// 2221 gives 应交税费. For "1403 原材料" the result is 原材料. A code of 4 or more digits that matches no
// table, such as one starting with 7, keeps the text after the code. A text with fewer digits,
// such as "管理费用-工资", keeps its whole text, and the part before the first '-' gives 管理费用. An empty
// result gives 其他.
std::string subject_class(std::string_view subject) {
    const std::string s = text::ascii_digits(text::trim(subject));
    std::size_t n = 0;
    while (n < s.size() && s[n] >= '0' && s[n] <= '9') ++n;
    std::string name = s;
    if (n >= 4) {
        const std::string_view code(s.data(), n);
        for (const auto& [prefix, cls] : kCodeClasses)
            if (code.substr(0, prefix.size()) == prefix) return std::string(cls);
        for (const auto& [digit, cls] : kDigitClasses)
            if (code.front() == digit) return std::string(cls);
        const std::string rest = text::trim(s.substr(n));
        if (!rest.empty()) name = rest;
    }
    const std::string first = text::trim(name.substr(0, name.find('-')));
    return first.empty() ? "其他" : first;
}

Journal journal_of(RowSpan rows, const FieldMapping& res) {
    Journal j;
    const std::size_t h = ops::header_row_of(res);
    // A header row past the sheet's end is looked up as a row with no names.
    static const Row no_header;
    const Row& header = h < rows.size() ? rows[h] : no_header;
    const int c_date = find_column(res, header, kDate), c_no = find_column(res, header, kNo),
              c_sub = find_column(res, header, kSubject), c_dr = find_column(res, header, kDebit),
              c_cr = find_column(res, header, kCredit), c_by = find_column(res, header, kPreparer);
    // Date, number and preparer are optional. Without a subject column or either amount column,
    // nothing can be checked.
    if (c_sub < 0 || c_dr < 0 || c_cr < 0) {
        j.missing = "这份序时簿缺少「科目」或「借贷金额」列，暂时无法体检。";
        return j;
    }
    j.date_col = column_label(header, c_date), j.no_col = column_label(header, c_no);
    j.subject_col = column_label(header, c_sub), j.debit_col = column_label(header, c_dr);
    j.credit_col = column_label(header, c_cr);
    j.ledger = intake::group_column(header, kJournal, "balance_word") >= 0 ||
               intake::group_column(header, kJournal, "direction_word") >= 0;

    // A journal of hundreds of thousands of lines repeats a few subjects, dates and
    // preparers: their classes and months are worked out once per distinct value, and a
    // voucher's lines look their voucher up once.
    ops::TextMap<std::size_t> voucher_at;
    // Reserves room for one voucher per two rows.
    voucher_at.reserve(rows.size() / 2 + 1);
    ops::TextMap<std::string> class_of;
    ops::Tally classes, preparers;
    std::map<std::string, double> months;
    std::string date, no, by, scratch;
    std::optional<std::string> month;
    // `renumbered` starts true, so the first counted line looks up its voucher before `current` is
    // ever read.
    std::size_t current = SIZE_MAX;  // the voucher of the previous entry
    bool renumbered = true;
    // Returns true only for a non-empty trimmed text that differs from the held one. Empty cells
    // keep the previous value, which is what fills values down.
    auto carry = [&](int col, const Row& row, std::string& into) {
        const Cell& c = intake::field_cell(row, col);
        if (is_empty(c)) return false;
        const std::string_view t = ops::trimmed_view(c, scratch);
        if (t.empty() || t == into) return false;
        into.assign(t);
        return true;
    };
    for (std::size_t r = h + 1; r < rows.size(); ++r) {
        const Row& row = rows[r];
        // Total rows are skipped before carrying, so a 合计 line's text never becomes the held date
        // or number.
        if (intake::is_total_row(row)) continue;
        // Date, number and preparer carry down, also across lines skipped below.
        if (carry(c_date, row, date)) month = ui::month(intake::field_cell(row, c_date));
        // Uses |= so that a new number seen on a line skipped below still counts. For example, 记-5
        // on a zero-amount line followed by an unnumbered line with amounts puts that line into
        // 记-5.
        renumbered |= carry(c_no, row, no);
        carry(c_by, row, by);
        const double dr = ui::num(intake::field_cell(row, c_dr)), cr = ui::num(intake::field_cell(row, c_cr));
        if (dr == 0 && cr == 0) continue;
        const std::string_view sub = ops::trimmed_view(intake::field_cell(row, c_sub), scratch);
        if (sub.empty()) continue;

        ++j.entries;
        j.dr += dr;
        j.cr += cr;
        // A number seen again later, even after other vouchers, finds its existing voucher, and
        // its lines are summed into that voucher.
        if (renumbered) {
            const std::string_view key = no.empty() ? std::string_view("(无号)") : std::string_view(no);
            auto it = voucher_at.find(key);
            if (it == voucher_at.end()) {
                it = voucher_at.emplace(std::string(key), j.vouchers.size()).first;
                j.vouchers.push_back({std::string(key), "", "", 0, 0});
            }
            current = it->second;
            renumbered = false;
        }
        Voucher& v = j.vouchers[current];
        v.dr += dr;
        v.cr += cr;
        // The voucher keeps the carried date and preparer from the first of its counted lines that
        // has them.
        if (v.date.empty()) v.date = date;
        if (v.by.empty()) v.by = by;
        // Classes are worked out once per distinct subject text.
        auto cls = class_of.find(sub);
        if (cls == class_of.end()) cls = class_of.emplace(std::string(sub), subject_class(sub)).first;
        // Classes are weighted by debit only. A credit-only line still creates its class with 0.
        classes.add(cls->second, dr);
        if (!by.empty()) preparers.add(by, 1);
        // Months are keyed by the month text in a std::map, so they come out sorted by that text.
        // Lines whose date gave no month are left out.
        if (month) months[*month] += dr;
    }
    if (j.entries == 0) {
        j.missing = "这份序时簿里没有带金额的行。";
        return j;
    }
    for (const Voucher& v : j.vouchers)
        if (std::fabs(v.dr - v.cr) > 0.01) j.unbalanced.push_back(v.no);
    j.classes = classes.ranked();
    j.preparers = preparers.seen();
    for (const auto& [m, v] : months) j.months.push_back({m, v});
    return j;
}

namespace {

std::string body(const Journal& j, std::string_view company, const Read& src) {
    if (!j.missing.empty()) return ui::alerts({{"warn", "没读到分录", j.missing}});

    std::vector<ui::Kpi> kpis{{"凭证张数", static_cast<double>(j.vouchers.size()), "张", "blue"},
                              {"分录行数", static_cast<double>(j.entries), "行", "ink"},
                              {"借方合计", ui::wan(j.dr), "万元", "ink"},
                              {"贷方合计", ui::wan(j.cr), "万元", "ink"}};
    // The fifth KPI exists only when months were read, which is why the basis for kpis[4] is
    // guarded by size.
    if (!j.months.empty()) kpis.push_back({"覆盖月份", static_cast<double>(j.months.size()), "个月", "ink"});
    {
        const std::vector<std::pair<std::string, std::size_t>> left{{"合计", src.totals}};
        const std::string lines = "只计有科目且借或贷有金额的行";
        src.out.push_back(basis_of(kpis[0], named({j.no_col}), j.entries, left, "凭证号向下填充后按号计数"));
        src.out.push_back(basis_of(kpis[1], named({j.subject_col, j.debit_col, j.credit_col}), j.entries, left, lines));
        src.out.push_back(basis_of(kpis[2], named({j.debit_col}), j.entries, left, lines));
        src.out.push_back(basis_of(kpis[3], named({j.credit_col}), j.entries, left, lines));
        if (kpis.size() > 4) src.out.push_back(basis_of(kpis[4], named({j.date_col}), j.entries, left));
    }

    std::vector<ui::Alert> alerts;
    // In a ledger a debit/credit difference is expected. Otherwise only an overall difference
    // above 1 yuan is flagged, so 1,000,000.50 against 1,000,000 passes.
    const double diff = std::fabs(j.dr - j.cr);
    if (j.ledger)
        alerts.push_back({"good", "本表是科目明细账",
                          "借方合计 " + ui::wan(j.dr) + " 万、贷方合计 " + ui::wan(j.cr) + " 万，差额 " + ui::wan(diff) +
                              " 万就是这些科目的余额变动。明细账按科目截取，借贷本就不要求相等；要查借贷平衡请导出「凭证序时簿」。"});
    else if (diff > 1)
        alerts.push_back({"bad", "借贷总额不平",
                          "借方合计 " + ui::wan(j.dr) + " 万，贷方合计 " + ui::wan(j.cr) + " 万，差 " + ui::wan(diff) +
                              " 万。正常账套应完全相等，请让会计核对。"});
    else
        alerts.push_back({"good", "借贷总额平衡", "借贷各 " + ui::wan(j.dr) + " 万元，完全相等。"});
    // The per-voucher list is left out for a ledger. Only the first 6 numbers are shown, then an
    // ellipsis.
    if (!j.ledger && !j.unbalanced.empty()) {
        std::vector<std::string> first(j.unbalanced.begin(), j.unbalanced.begin() + std::min<std::size_t>(6, j.unbalanced.size()));
        alerts.push_back({"bad", std::to_string(j.unbalanced.size()) + " 张凭证单张不平",
                          "凭证号：" + ui::esc(text::join(first, "、")) + (j.unbalanced.size() > 6 ? "…" : "") +
                              "。单张凭证借贷必须相等，不平通常是漏行或串行。"});
    }
    // Fires only for exactly one distinct non-empty preparer; a journal with no preparer at all
    // gets no alert.
    if (j.preparers.size() == 1)
        alerts.push_back({"warn", "全部由一人记账",
                          ui::esc(j.preparers.front().name) + " 一人制单 " + fixed(j.preparers.front().amount, 0) +
                              " 行。缺少复核环节，建议至少做到制单与审核分离。"});

    // Pointers into j.vouchers, which must not change while they are used. The stable sort keeps
    // first-seen order among equal debits.
    std::vector<const Voucher*> by_dr;
    by_dr.reserve(j.vouchers.size());
    for (const Voucher& v : j.vouchers) by_dr.push_back(&v);
    std::stable_sort(by_dr.begin(), by_dr.end(), [](const Voucher* a, const Voucher* b) { return a->dr > b->dr; });
    // Needs at least 10 vouchers. The median is element size/2 of the descending order: index 5
    // for both 10 and 11 vouchers. A largest voucher of 120,000 against a median of 2,000 is 60×,
    // above 50, so it is flagged.
    if (by_dr.size() >= 10 && by_dr.front()->dr > 0) {
        const double largest = by_dr.front()->dr, median = by_dr[by_dr.size() / 2]->dr;
        if (median > 0 && largest > 50 * median)
            alerts.push_back({"warn", "存在异常大额凭证",
                              "最大一张 " + ui::wan(largest) + " 万，是中位数（" + ui::wan(median) + " 万）的 " +
                                  fixed(largest / median, 0) + " 倍。建议单独核对这几张的原始单据。"});
    }

    std::string h;
    h += ui::title("账务体检", ui::esc(company) + " · " + ui::fmt0(static_cast<double>(j.vouchers.size())) +
                                   " 张凭证 · 金额单位万元");
    h += ui::kpi_row(kpis);
    h += kBasisSlot;
    h += ui::title("老板必看的结论");
    h += ui::alerts(alerts);
    if (!j.classes.empty()) {
        std::vector<ui::RankItem> ranked;
        for (std::size_t i = 0; i < j.classes.size() && i < 12; ++i)
            ranked.push_back({j.classes[i].name, std::nearbyint(j.classes[i].amount / 1000) / 10, "#2e5496"});
        h += ui::title("钱都记在哪些科目", "按借方发生额");
        h += ui::rank(ranked, "万");
    }
    if (!j.months.empty()) {
        std::vector<std::vector<std::string>> rows;
        for (const Amount& m : j.months) rows.push_back({ui::esc(m.name), "<span class=\"num\">" + ui::wan(m.amount) + "</span>"});
        h += ui::title("各月记账金额");
        h += ui::table({"月份", "借方发生额(万元)"}, rows);
    }
    std::vector<std::vector<std::string>> top;
    for (std::size_t i = 0; i < by_dr.size() && i < 15; ++i) {
        const Voucher& v = *by_dr[i];
        top.push_back({ui::esc(v.no), ui::esc(v.date), v.by.empty() ? "—" : ui::esc(v.by),
                       "<span class=\"num\">" + ui::wan(v.dr) + "</span>"});
    }
    h += ui::title("金额最大的凭证 TOP15");
    h += ui::table({"凭证号", "日期", "制单人", "借方(万元)"}, top);
    h += ui::note("说明：一张凭证多行时，日期/凭证号只在首行出现，此处已向下填充后再按凭证聚合。"
                  "科目大类按国标编码首位归类（1 资产 / 2 负债 / 5 成本 / 6 损益）。");
    return h;
}

}  // namespace

// body fills the local basis list through Read, and it is passed with the HTML to with_basis.
std::string build(RowSpan rows, const FieldMapping& res, std::string_view company) {
    std::vector<Basis> basis;
    std::string html = body(journal_of(rows, res), company, {res, total_rows(rows, res), basis});
    return ui::page("由「" + ui::esc(company) + "」本地生成 · 账务体检", with_basis(std::move(html), basis));
}

// Same body, with its basis entries kept in the Section instead of a page.
Section section(RowSpan rows, const FieldMapping& res, std::string_view company) {
    Section out{"账务体检", "", {}};
    out.html = body(journal_of(rows, res), company, {res, total_rows(rows, res), out.basis});
    return out;
}

}  // namespace hj::dash::voucher
