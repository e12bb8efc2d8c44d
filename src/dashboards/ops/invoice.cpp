/*
 * Sums invoice lines into amounts per counterparty, product and month, and renders them as a sales
 * (销项) or purchase (进项) tab. summary_of first chooses a Direction by comparing distinct seller and
 * buyer names, and that choice decides which column is the own company and which is the
 * counterparty. body takes its labels from the direction's party_word and amount_word throughout.
 * build and section each call summary_of and then tab_body, which shows the nothing_read notice
 * when there are no records.
 */
#include "dashboards/ops/invoice.hpp"

#include <algorithm>
#include <unordered_map>
#include <unordered_set>

#include "core/text.hpp"
#include "dashboards/basis.hpp"
#include "dashboards/ops/sheet.hpp"

namespace hj::dash::invoice {

namespace {

// Fewer distinct sellers than buyers (or as many) means the company is the seller.
const Direction kDirections[] = {
    {"销项", "seller", "buyer", "客户", "收入"},
    {"进项", "buyer", "seller", "供应商", "采购"},
};

}  // namespace

Summary summary_of(RowSpan rows, const FieldMapping& res, std::string_view company) {
    const int c_seller = intake::column_of(res, "seller"), c_buyer = intake::column_of(res, "buyer"),
              c_amt = intake::column_of(res, "amount"), c_prod = intake::column_of(res, "product"),
              c_date = intake::column_of(res, "date");
    const std::vector<std::size_t> recs = intake::record_rows(rows, res);

    // Only nonblank names, after trimming, are counted, so blank cells do not inflate either side.
    std::unordered_set<std::string> sellers, buyers;
    for (std::size_t r : recs) {
        std::string s = ops::trimmed(intake::field_cell(rows[r], c_seller)), b = ops::trimmed(intake::field_cell(rows[r], c_buyer));
        if (!s.empty()) sellers.insert(std::move(s));
        if (!b.empty()) buyers.insert(std::move(b));
    }
    Summary out;
    // Example: 1 distinct seller and 30 buyers give 销项, so the seller column is the own company.
    // With no names at all, 0 ≤ 0 also picks 销项.
    out.dir = sellers.size() <= buyers.size() ? &kDirections[0] : &kDirections[1];
    const int c_own = intake::column_of(res, out.dir->own_field), c_other = intake::column_of(res, out.dir->other_field);

    ops::Tally own, party, product, month;
    for (std::size_t r : recs) {
        const Row& row = rows[r];
        const double amt = ui::num(intake::field_cell(row, c_amt));
        out.total += amt;
        const std::string me = ops::trimmed(intake::field_cell(row, c_own));
        // The own side is tallied by row count, not amount, so the name written most often wins.
        if (!me.empty()) own.add(me, 1);
        std::string other = ops::trimmed(intake::field_cell(row, c_other));
        party.add(other.empty() ? "（空）" : other, amt);
        std::string prod = ops::trimmed(intake::field_cell(row, c_prod));
        product.add(prod.empty() ? "（未分类）" : prod, amt);
        // Rows whose date gives no month are pooled under 未知.
        month.add(ui::month(intake::field_cell(row, c_date)).value_or("未知"), amt);
    }
    out.records = recs.size();
    // Equally frequent names: the first seen is the own company.
    const std::vector<Share> own_ranked = own.ranked();
    // When the own column is blank on every row, the company name passed in is used.
    out.own = own_ranked.empty() ? std::string(company) : own_ranked.front().name;
    out.ranking = party.ranked();
    out.parties = static_cast<std::size_t>(
        std::count_if(out.ranking.begin(), out.ranking.end(), [](const Share& s) { return s.name != "（空）"; }));
    out.products = product.ranked();
    // Months come from seen(), not ranked(), so the trend table is not reordered by amount.
    out.months = month.seen();
    return out;
}

namespace {

// Takes the first limit entries as an escaped name and the amount in 万.
std::vector<std::vector<std::string>> amount_rows(const std::vector<Share>& list, std::size_t limit) {
    std::vector<std::vector<std::string>> rows;
    for (std::size_t i = 0; i < list.size() && i < limit; ++i) rows.push_back({ui::esc(list[i].name), ui::wan(list[i].amount)});
    return rows;
}

std::string body(const Summary& s, const Read& src) {
    // R and W are the direction's words, for example 客户 and 收入 for 销项; every title and KPI label
    // below is built from them.
    const std::string R = s.dir->party_word, W = s.dir->amount_word;
    const bool has_party = !s.ranking.empty();
    std::vector<ui::Kpi> kpis{
        {"总" + W, ui::wan(s.total), "万元", "blue"},
        {"发票行数", static_cast<double>(s.records), "行", "ink"},
        {R + "数", static_cast<double>(s.parties), "家", "ink"},
        {"最大" + R + "占比", has_party ? ops::whole_pct(s.ranking.front().amount, s.total) : "0", "%", "warn"},
    };
    {
        const std::vector<std::pair<std::string, std::size_t>> left{{"合计", src.totals}};
        const std::string other = s.dir->other_field;
        // One basis per KPI, in KPI order; the row count basis names no column.
        src.out.push_back(basis_of(kpis[0], basis_columns(src.res, {"amount"}), s.records, left));
        src.out.push_back(basis_of(kpis[1], {}, s.records, left));
        src.out.push_back(basis_of(kpis[2], basis_columns(src.res, {other}), s.records, left));
        src.out.push_back(basis_of(kpis[3], basis_columns(src.res, {other, "amount"}), s.records, left,
                                   "金额最大的一家 ÷ 总" + W));
    }

    std::vector<ui::Alert> alerts;
    if (s.total != 0 && has_party) {
        const Share& top = s.ranking.front();
        // Above 40% is a warning. Example: 250万 of a 500万 total is 50%, so it gets warn and the
        // 集中度偏高 text.
        const bool high = top.amount > s.total * 0.4;
        alerts.push_back({high ? "warn" : "good", "第一大" + R,
                          "「" + ui::esc(text::head(top.name, 16)) + "」贡献 " + W + " " + ui::wan(top.amount) + "万，占 " +
                              ops::whole_pct(top.amount, s.total) + "%" +
                              (high ? "，集中度偏高、需防大客户波动。" : "，分布较健康。")});
    }
    if (s.total != 0) {
        double top5 = 0;
        // This sums up to five entries, fewer if the ranking is shorter; above 70% of the total is
        // a warning.
        for (std::size_t i = 0; i < s.ranking.size() && i < 5; ++i) top5 += s.ranking[i].amount;
        alerts.push_back({top5 > s.total * 0.7 ? "warn" : "good", "TOP5" + R + "集中度",
                          "前 5 大" + R + "占 " + W + " " + ops::whole_pct(top5, s.total) + "%。"});
    }
    if (!s.products.empty()) {
        const Share& p = s.products.front();
        alerts.push_back({"good", "主力产品",
                          "「" + ui::esc(text::head(p.name, 16)) + "」" + W + "最大，" + ui::wan(p.amount) + "万（占" +
                              ops::whole_pct(p.amount, s.total) + "%）。"});
    }

    std::vector<std::vector<std::string>> parties;
    for (std::size_t i = 0; i < s.ranking.size() && i < 20; ++i) {
        const Share& p = s.ranking[i];
        // The share has one decimal; a zero total prints 0%.
        parties.push_back({ui::esc(text::head(p.name, 24)), ui::wan(p.amount), s.total == 0 ? "0%" : ops::pct1(p.amount, s.total) + "%"});
    }

    std::string h;
    h += ui::title(W + "概览", std::string(s.dir->name) + "发票 · 我方=「" + ui::esc(text::head(s.own, 18)) + "」· " +
                                   std::to_string(s.records) + " 行");
    h += ui::kpi_row(kpis);
    h += kBasisSlot;
    h += ui::title(W + "体检结论 · 老板必看");
    h += ui::alerts(alerts);
    h += ui::title(R + "排行 TOP20（按" + W + "）");
    h += ui::table({R, W + "(万元)", "占比"}, parties);
    // A two-column block: products on the left (top 15), and every month on the right, since the
    // limit there is the full size.
    h += "<div class=\"two\"><div>";
    h += ui::title("产品/货物 TOP15（按" + W + "）");
    h += ui::table({"产品/货物", W + "(万元)"}, amount_rows(s.products, 15));
    h += "</div><div>";
    h += ui::title("月度趋势", "（万元）");
    h += ui::table({"月份", W}, amount_rows(s.months, s.months.size()));
    h += "</div></div>";
    return h;
}

}  // namespace

namespace {

constexpr ops::MoneyColumn kMoney[] = {{"amount", "金额"}};

std::string tab_body(const Summary& s, RowSpan rows, const FieldMapping& res, std::vector<Basis>& basis) {
    // Zero records give the nothing_read notice naming the amount column in kMoney.
    return s.records == 0 ? ops::nothing_read("发票明细", res, kMoney) : body(s, {res, total_rows(rows, res), basis});
}

}  // namespace

std::string build(RowSpan rows, const FieldMapping& res, std::string_view company) {
    const Summary s = summary_of(rows, res, company);
    std::vector<Basis> basis;
    std::string html = tab_body(s, rows, res, basis);
    // The subtitle uses the direction's amount word; dir is set even with no records, because
    // summary_of then picks 销项.
    return ui::page("由「" + ui::esc(company) + "」发票明细本地生成 · " + s.dir->amount_word + "视图",
                    with_basis(std::move(html), basis));
}

Section section(RowSpan rows, const FieldMapping& res, std::string_view company) {
    const Summary s = summary_of(rows, res, company);
    // The section title is the direction's amount word with (发票), for example 收入(发票).
    Section out{std::string(s.dir->amount_word) + "(发票)", "", {}};
    out.html = tab_body(s, rows, res, out.basis);
    return out;
}

}  // namespace hj::dash::invoice
