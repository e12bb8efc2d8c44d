/*
 * Reads an inventory list into a Stock and renders it as the 库存库龄 tab. stock_of takes the record
 * rows (narrowed to the lowest 14xx account rows when an account-code column is mapped) and turns
 * each into a signed Item. It then sorts the items by amount, or by quantity when no money column
 * exists, and sums the totals over the sorted list. body then picks the money view or the
 * quantity-only view. Each view pushes one Basis per KPI into src.out, in KPI order, for
 * with_basis to place at kBasisSlot. build wraps the tab in a page, and section returns the same
 * html and basis under the title 库存库龄.
 */
#include "dashboards/ops/inventory.hpp"

#include <algorithm>

#include "core/text.hpp"
#include "dashboards/basis.hpp"
#include "dashboards/ops/sheet.hpp"

namespace hj::dash::inventory {

// A header row index past the end leaves both columns at -1, so any() is false and the page is
// built without aging figures.
AgingCols aging_cols(RowSpan rows, std::size_t header_row) {
    AgingCols out;
    if (header_row >= rows.size()) return out;
    out.within30 = intake::group_column(rows[header_row], "库存表", "amount_within30");
    out.within45 = intake::group_column(rows[header_row], "库存表", "amount_within45");
    return out;
}

// The amount less both younger buckets, clamped at zero. For example, amount 1000, within30 300
// and within45 200 give 500; if the buckets add up to 1200, the result is 0, not -200.
double over60_of(const Row& row, double amount, const AgingCols& cols) {
    const double young = ui::num(intake::field_cell(row, cols.within30)) + ui::num(intake::field_cell(row, cols.within45));
    return std::max(0.0, amount - young);
}

namespace {

// The rows of a ledger by account code that hold stock: codes of the stock accounts (14xx)
// under which no other row of the sheet stands. A parent row repeats its children's sum,
// so counting the lowest rows counts every balance once.
std::vector<std::size_t> stock_account_leaves(RowSpan rows, const std::vector<std::size_t>& at, int c_code) {
    auto code_of = [&](std::size_t r) { return text::trim(ui::fmt(intake::field_cell(rows[r], c_code))); };
    std::vector<std::string> codes;
    codes.reserve(at.size());
    for (std::size_t r : at) codes.push_back(code_of(r));
    // Sorting puts every code that begins with c right after c, because any larger code without
    // that prefix differs earlier and sorts after all of them. So the first code above c is enough
    // to tell whether c has a child. Example: with 1403, 140301 and 1405, row 1403 is dropped and
    // rows 140301 and 1405 are kept.
    std::sort(codes.begin(), codes.end());
    std::vector<std::size_t> out;
    for (std::size_t r : at) {
        const std::string c = code_of(r);
        // Codes shorter than four characters, and any code outside 14, are skipped, but they stay
        // in the sorted list.
        if (c.size() < 4 || !text::starts_with(c, "14")) continue;
        auto next = std::upper_bound(codes.begin(), codes.end(), c);
        // upper_bound skips codes equal to c, so two rows with the same leaf code are both kept.
        if (next != codes.end() && text::starts_with(*next, c)) continue;
        out.push_back(r);
    }
    return out;
}

// Only the exact text 贷, after trimming, counts as the credit side; any other text, or a blank,
// leaves the sign positive.
bool credit_side(const Cell& c) { return text::trim(ui::fmt(c)) == "贷"; }

}  // namespace

Stock stock_of(RowSpan rows, const FieldMapping& res) {
    Stock s;
    const AgingCols cols = aging_cols(rows, ops::header_row_of(res));
    s.aging = cols.any();
    const int c_name = intake::column_of(res, "inv_product"), c_qty = intake::column_of(res, "inv_qty"),
              c_amt = intake::column_of(res, "inv_amount"), c_cost = intake::column_of(res, "inv_cost"),
              c_code = intake::column_of(res, "inv_account"), c_side = intake::column_of(res, "inv_side");
    // Money mode needs either an amount column or a unit-cost column to be mapped.
    s.money = c_amt >= 0 || c_cost >= 0;
    std::vector<std::size_t> at = intake::record_rows(rows, res);
    // The leaf filter runs only when an account-code column is mapped; otherwise every record row
    // is a candidate item.
    if (c_code >= 0) at = stock_account_leaves(rows, at, c_code);
    for (std::size_t r : at) {
        const Row& row = rows[r];
        Item it;
        it.name = ops::trimmed(intake::field_cell(row, c_name));
        it.qty = ui::num(intake::field_cell(row, c_qty));
        it.amt = ui::num(intake::field_cell(row, c_amt));
        // A zero amount falls back to quantity × unit cost. Example: qty 20 at cost 3.5 gives 70.
        if (it.amt == 0) it.amt = it.qty * ui::num(intake::field_cell(row, c_cost));
        // The sign flips after that fallback, so a derived amount and the quantity turn negative
        // together.
        if (credit_side(intake::field_cell(row, c_side))) {
            it.amt = -it.amt;
            it.qty = -it.qty;
        }
        // A row needs a name and a nonzero value in its mode's measure. In money mode, a row with
        // a quantity but an amount of zero is dropped.
        if (it.name.empty() || (s.money ? it.amt == 0 : it.qty == 0)) continue;
        // For a negative amount, over60_of gives 0, since amount − young stays below zero.
        if (s.aging) it.over60 = over60_of(row, it.amt, cols);
        s.items.push_back(std::move(it));
    }
    const bool money = s.money;
    // Sorted before summing, so the first five items are the five largest by the mode's key; items
    // with equal keys stay in sheet order, and negative balances sink to the end.
    std::stable_sort(s.items.begin(), s.items.end(),
                     [money](const Item& a, const Item& b) { return money ? a.amt > b.amt : a.qty > b.qty; });
    for (std::size_t i = 0; i < s.items.size(); ++i) {
        const Item& it = s.items[i];
        s.total += it.amt;
        s.over60 += it.over60;
        s.qty += it.qty;
        if (i < 5) s.top5 += it.amt;
        // Negative items still add into total; they are only counted apart for the 账面为负 alert.
        if (it.amt < 0) {
            ++s.negatives;
            s.negative_total += it.amt;
        }
    }
    return s;
}

namespace {

// A list of quantities without any price or amount: the stock is shown in quantities and
// no money figure is stated.
std::string quantity_body(const Stock& s, std::string_view company, const Read& src) {
    std::vector<ui::Kpi> kpis{{"期末库存数量", ui::fmt(s.qty), "", "ink"},
                              {"品类数", static_cast<double>(s.items.size()), "类", "ink"}};
    // Each basis here carries the 合计 label with src.totals.
    const std::vector<std::pair<std::string, std::size_t>> left{{"合计", src.totals}};
    // Basis entries are pushed in the same order as kpis, so the page can pair each basis with its
    // KPI.
    src.out.push_back(basis_of(kpis[0], basis_columns(src.res, {"inv_qty"}), s.items.size(), left));
    src.out.push_back(basis_of(kpis[1], basis_columns(src.res, {"inv_product"}), s.items.size(), left));
    std::vector<ui::Alert> alerts{
        {"warn", "只有数量", "这份库存表只有数量，没有单价或金额，因此不计算库存占款。"}};
    std::vector<ui::RankItem> ranked;
    std::vector<std::vector<std::string>> rows;
    for (std::size_t i = 0; i < s.items.size() && i < 25; ++i) {
        const Item& it = s.items[i];
        if (i < 15) ranked.push_back({text::head(it.name, 18), it.qty, "var(--warn)"});
        // The share is of the summed quantity, to one decimal; a zero sum prints 0% instead of
        // dividing by zero.
        rows.push_back({ui::esc(text::head(it.name, 24)), ui::fmt(it.qty), s.qty == 0 ? "0%" : ops::pct1(it.qty, s.qty) + "%"});
    }
    std::string h;
    h += ui::title("库存库龄", ui::esc(company) + " · " + std::to_string(s.items.size()) + " 个品类 · 期末数量 " +
                                   ui::fmt(s.qty));
    h += ui::kpi_row(kpis);
    h += kBasisSlot;
    h += ui::title("库存体检结论 · 老板必看");
    h += ui::alerts(alerts);
    h += ui::title("库存数量排行 TOP15", "（数量）");
    h += ui::rank(ranked, "");
    h += ui::title("库存数量明细 TOP25", "（点表头可排序）");
    h += ui::table({{"品类", false}, "数量", "占比"}, rows);
    return h;
}

std::string body(const Stock& s, std::string_view company, const Read& src) {
    if (!s.money) return quantity_body(s, company, src);
    std::vector<ui::Kpi> kpis{{"总库存占款", ui::wan(s.total), "万元", "warn"},
                              {"品类数", static_cast<double>(s.items.size()), "类", "ink"}};
    // Slots 2 and 3 hold either the 60-day pair or the top-5 pair; the basis block below must take
    // the same branch so each basis matches its KPI.
    if (s.aging) {
        kpis.push_back({"库龄60天+", ui::wan(s.over60), "万元", "bad"});
        kpis.push_back({"60天+占比", ops::whole_pct(s.over60, s.total), "%", "bad"});
    } else {
        kpis.push_back({"前5大占款", ui::wan(s.top5), "万元", "warn"});
        kpis.push_back({"前5占比", ops::whole_pct(s.top5, s.total), "%", "warn"});
    }
    {
        // The amount basis names the amount column when one is mapped. Otherwise it names quantity
        // and unit cost, the inputs of the fallback in stock_of.
        const std::vector<std::string> amount = basis_columns(src.res, {"inv_amount"}).empty()
                                                    ? basis_columns(src.res, {"inv_qty", "inv_cost"})
                                                    : basis_columns(src.res, {"inv_amount"});
        const std::vector<std::pair<std::string, std::size_t>> left{{"合计", src.totals}};
        // The leaf note appears only when an account column is mapped, the same condition under
        // which stock_of filters to leaf accounts.
        const std::string leaves = intake::column_of(src.res, "inv_account") >= 0 ? "只计 14 开头的末级存货科目" : "";
        // top is the count behind the top-5 KPI. With 3 items it is 3, and the note reads 金额最大的 3
        // 个品类.
        const std::size_t n = s.items.size(), top = std::min<std::size_t>(5, n);
        src.out.push_back(basis_of(kpis[0], amount, n, left, leaves));
        src.out.push_back(basis_of(kpis[1], basis_columns(src.res, {"inv_product"}), n, left));
        if (s.aging) {
            src.out.push_back(basis_of(kpis[2], amount, n, left, "库存金额减去 30/45 天内的金额"));
            src.out.push_back(basis_of(kpis[3], amount, n, left, "库龄60天+ ÷ 总库存占款"));
        } else {
            src.out.push_back(basis_of(kpis[2], amount, top, {}, "金额最大的 " + std::to_string(top) + " 个品类"));
            src.out.push_back(basis_of(kpis[3], amount, top, {}, "前5大占款 ÷ 总库存占款"));
        }
    }

    std::vector<ui::Alert> alerts;
    // The front item is the largest amount after the sort; its share is stated only when the total
    // is nonzero.
    if (!s.items.empty()) {
        const Item& top = s.items.front();
        std::string t = "「" + ui::esc(text::head(top.name, 16)) + "」占用库存 " + ui::wan(top.amt) + "万";
        if (s.total != 0) t += "，占总库存 " + ops::whole_pct(top.amt, s.total) + "%";
        alerts.push_back({"warn", "占款集中", t + "，注意周转与呆滞。"});
    }
    if (s.negatives > 0)
        alerts.push_back({"bad", "账面为负",
                          std::to_string(s.negatives) + " 个品类期末账面金额为负（合计 " + ui::wan(s.negative_total) +
                              "万，已计入总库存），多为出库早于入库成本结转，请核对成本核算。"});
    // The aged warning needs at least half the total to be older than 60 days. Example: a total of
    // 100万 with 55万 over 60 days gives 库存沉淀; anything less falls back to the general 压现金 note.
    if (s.aging && s.total != 0 && s.over60 / s.total >= 0.5)
        alerts.push_back({"warn", "库存沉淀",
                          "库存 " + ui::wan(s.total) + "万里有 " + ops::whole_pct(s.over60, s.total) + "%（" +
                              ui::wan(s.over60) + "万）库龄偏长（60天+），压着现金，对呆滞品类清理促销、把死钱换活钱。"});
    else
        alerts.push_back({"warn", "压现金", "库存共占用 " + ui::wan(s.total) + "万现金，定期清理慢动销品类、把死钱换活钱。"});

    std::vector<ui::RankItem> ranked;
    // Bars are in 万 (amount ÷ 10000), matching the "万" unit passed to ui::rank.
    for (std::size_t i = 0; i < s.items.size() && i < 15; ++i)
        ranked.push_back({text::head(s.items[i].name, 18), s.items[i].amt / 10000, "var(--warn)"});

    std::vector<std::vector<std::string>> rows;
    for (std::size_t i = 0; i < s.items.size() && i < 25; ++i) {
        const Item& it = s.items[i];
        std::vector<std::string> row{ui::esc(text::head(it.name, 24)), ui::wan(it.amt), ui::fmt(it.qty)};
        if (s.aging) {
            row.push_back(ui::wan(it.over60));
            // A zero amount would divide by zero; the row prints 0% instead.
            if (it.amt == 0) {
                row.push_back("0%");
            } else {
                std::string share = ops::whole_pct(it.over60, it.amt) + "%";
                // A share of 80% or more is marked red. Example: amount 1000 with 850 over 60 days
                // gives 85%.
                row.push_back(it.over60 / it.amt >= 0.8 ? "<span class=\"neg\">" + share + "</span>" : share);
            }
        } else {
            row.push_back(s.total == 0 ? "0%" : ops::pct1(it.amt, s.total) + "%");
        }
        rows.push_back(std::move(row));
    }
    // The header must match the row cells: five columns with aging, four without.
    std::vector<ui::Column> cols{{"品类", false}, "库存金额", "数量"};
    if (s.aging) {
        cols.emplace_back("60天+金额");
        cols.emplace_back("60天+占比");
    } else {
        cols.emplace_back("占比");
    }

    std::string h;
    h += ui::title("库存库龄", ui::esc(company) + " · " + std::to_string(s.items.size()) + " 个品类 · 占款 " +
                                   ui::wan(s.total) + "万");
    h += ui::kpi_row(kpis);
    h += kBasisSlot;
    h += ui::title("库存体检结论 · 老板必看");
    h += ui::alerts(alerts);
    h += ui::title("库存占款排行 TOP15", "（万元）");
    h += ui::rank(ranked, "万");
    h += ui::title("库存占款明细 TOP25", "（红=60天+占比≥80% 呆滞风险 · 点表头可排序）");
    h += ui::table(cols, rows);
    return h;
}

}  // namespace

namespace {

constexpr ops::MoneyColumn kMoney[] = {{"inv_amount", "金额"}, {"inv_qty", "数量"}};

// A Stock with no items gives the nothing_read notice, which names the columns in kMoney;
// otherwise body fills basis through the Read it is given.
std::string tab_body(RowSpan rows, const FieldMapping& res, std::string_view company, std::vector<Basis>& basis) {
    const Stock s = stock_of(rows, res);
    if (s.items.empty()) return ops::nothing_read("库存表", res, kMoney);
    return body(s, company, {res, total_rows(rows, res), basis});
}

}  // namespace

// The basis entries collected by tab_body are merged into the html by with_basis before the page
// frame is added.
std::string build(RowSpan rows, const FieldMapping& res, std::string_view company) {
    std::vector<Basis> basis;
    std::string html = tab_body(rows, res, company, basis);
    return ui::page("由「" + ui::esc(company) + "」库存表本地生成 · 库存库龄视图", with_basis(std::move(html), basis));
}

Section section(RowSpan rows, const FieldMapping& res, std::string_view company) {
    Section out{"库存库龄", "", {}};
    out.html = tab_body(rows, res, company, out.basis);
    return out;
}

}  // namespace hj::dash::inventory
