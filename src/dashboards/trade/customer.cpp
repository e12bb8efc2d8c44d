/*
 * Builds the customer concentration tab. The rows chosen by sales::basis_of are summed per
 * customer, ranked by sales, and given Pareto classes and top-10 and top-20 shares. compute
 * produces the Figures that findings and body_of read. body_of renders the header cards and
 * appends a Basis for each card to the caller's list. It then adds the findings and either a
 * sales-only table or the best and loss-making customer tables. build wraps the result in a page,
 * section returns it as a tab, and body renders Figures that were computed earlier.
 */
#include "dashboards/trade/customer.hpp"

#include <algorithm>

#include "dashboards/basis.hpp"
#include "dashboards/ops/sheet.hpp"
#include "dashboards/trade/common.hpp"
#include "dashboards/trade/sales.hpp"

namespace hj::dash::customer {

namespace {

// Pareto classes by cumulative share of sales: the customer that crosses a bound is
// already in the next class.
struct ClassBound {
    double upto;
    char cls;
};
// With cumulative shares 0.6, 0.85 and 0.97, the customers fall into A, B and C in that order. The
// first customer whose cumulative share passes 0.8 is already in class B.
constexpr ClassBound CLASSES[] = {{0.8, 'A'}, {0.95, 'B'}};

char class_of(double cumulative) {
    for (const ClassBound& b : CLASSES)
        if (cumulative <= b.upto) return b.cls;
    return 'C';
}

// Volume without profit: sales at least this many yuan at a margin below this %.
constexpr double CHANNEL_SALES = 30000000;
// Compared against Item::rate, which is a percentage, so 3 means a margin of 3 %.
constexpr double CHANNEL_RATE = 3;
// A whole-percentage share of the top ten at or above which the concentration finding fires.
constexpr double CONCENTRATED_TOP10 = 40;

std::string neg_span(const std::string& text) { return "<span class=\"neg\">" + text + "</span>"; }

// Shows at most the first 30 entries of a list the caller has already ordered. A margin below 0
// gets the neg class and a margin from 0 up to 5 gets the warning class. For example, −2.0 % is
// marked only as negative.
std::string customer_table(const std::vector<const Item*>& list, const char* gp_label) {
    std::vector<std::vector<std::string>> rows;
    for (std::size_t k = 0; k < list.size() && k < 30; ++k) {
        const Item& it = *list[k];
        std::string rate = trade::one_decimal(it.rate) + "%";
        if (it.rate < 0)
            rate = neg_span(rate);
        else if (it.rate < 5)
            rate = "<span class=\"t-warn\">" + rate + "</span>";
        rows.push_back({std::to_string(k + 1) + ". " + trade::esc_head(it.name, 22), ui::wan(it.sales),
                        it.gp < 0 ? neg_span(ui::wan(it.gp)) : ui::wan(it.gp), rate, std::to_string(it.orders),
                        std::to_string(it.losses)});
    }
    return ui::table({ui::Column("客户", false), "销售额", gp_label, "毛利率", "笔数", "亏笔"}, rows);
}

// Used when there is no cost column, so only sales and order counts are shown; margins would all
// read as 100 %.
std::string sales_table(const std::vector<Item>& items) {
    std::vector<std::vector<std::string>> rows;
    for (std::size_t k = 0; k < items.size() && k < 30; ++k)
        rows.push_back({std::to_string(k + 1) + ". " + trade::esc_head(items[k].name, 22), ui::wan(items[k].sales),
                        std::to_string(items[k].orders)});
    return ui::table({ui::Column("客户", false), "销售额", "笔数"}, rows);
}

// Sums only the row indices in `at`. Gross profit is always revenue − cost as returned by
// sales::rev_cost, and a record counts as a loss when that difference is negative. Example: sales
// of 200 with gp of 7 gives a rate of 3.5; a customer whose sales total 0 gets a rate of 0.
std::vector<Item> aggregate_rows(RowSpan rows, const FieldMapping& res, const std::vector<std::size_t>& at) {
    const sales::Columns col(res);
    trade::Grouped<Item> items;
    // One buffer is reused across rows, so group_key_view only copies text when a name needs
    // trimming.
    std::string buf;
    for (std::size_t i : at) {
        const Row& row = rows[i];
        const auto [revenue, cost] = sales::rev_cost(row, col);
        Item& it = items.at(trade::group_key_view(intake::field_cell(row, col.customer), buf),
                            [](const std::string& k) { return Item{k}; });
        it.sales += revenue;
        it.gp += revenue - cost;
        ++it.orders;
        if (revenue - cost < 0) ++it.losses;
    }
    for (Item& it : items.items()) it.rate = it.sales != 0 ? trade::round_to(it.gp / it.sales * 100, 1) : 0;
    return std::move(items.items());
}

}  // namespace

// Uses the same rows as compute, but the result is left in first-appearance order with no classes.
std::vector<Item> aggregate(RowSpan rows, const FieldMapping& res) {
    return aggregate_rows(rows, res, sales::basis_of(rows, res).rows);
}

Figures compute(RowSpan rows, const FieldMapping& res) {
    Figures f;
    const sales::Basis basis = sales::basis_of(rows, res);
    f.has_cost = basis.has_cost;
    f.items = aggregate_rows(rows, res, basis.rows);
    f.sales_rows = basis;
    double sum = 0;
    for (const Item& it : f.items) sum += it.sales;
    // A zero total is replaced by 1, so the share divisions below stay finite.
    f.total = sum != 0 ? sum : 1;
    // The stable sort keeps customers with equal sales in first-appearance order, as the header
    // promises.
    std::stable_sort(f.items.begin(), f.items.end(), [](const Item& x, const Item& y) { return x.sales > y.sales; });
    double running = 0, top10 = 0, top20 = 0;
    for (std::size_t k = 0; k < f.items.size(); ++k) {
        Item& it = f.items[k];
        running += it.sales;
        if (k < 10) top10 += it.sales;
        if (k < 20) top20 += it.sales;
        // The class follows the cumulative share after this customer is added. Example: with a
        // total of 100 and sales of 50, 25, 15 and 10, the shares are 0.5 and 0.75 (A), 0.9 (B)
        // and 1.0 (C).
        it.cls = class_of(running / f.total);
        (it.cls == 'A' ? f.a : it.cls == 'B' ? f.b : f.c) += 1;
    }
    // With fewer than ten customers, top10 is the share of all of them, which is 100 when every
    // sale is positive.
    f.top10 = trade::round0(top10 / f.total * 100);
    f.top20 = trade::round0(top20 / f.total * 100);
    return f;
}

// The concentration check runs whether or not there is a cost column. The volume-channel check
// needs cost and reports only the first qualifying customer in the order of f.items; after
// compute, that is the one with the largest sales.
std::vector<ui::Alert> findings(const Figures& f) {
    std::vector<ui::Alert> out;
    if (f.top10 >= CONCENTRATED_TOP10)
        out.push_back({"warn", "客户集中度高",
                       "前 10 大客户占了 " + trade::whole(f.top10) +
                           "% 的销售，鸡蛋放在太少的篮子里，建议给 A 类建备份客户池、挖掘 B 类增量。"});
    if (!f.has_cost) return out;
    for (const Item& it : f.items)
        if (it.sales >= CHANNEL_SALES && it.rate < CHANNEL_RATE) {
            out.push_back({"warn", "走量通道识别",
                           trade::esc_head(it.name, 16) + " 销售 " + ui::wan(it.sales) + "万但毛利率仅 " +
                               trade::one_decimal(it.rate) + "%——是通道不是利润，别被规模误导，单独核算真实贡献。"});
            break;
        }
    return out;
}

namespace {

// Each card gets a Basis from sales::figure_basis without cost columns, and the customer column is
// placed in front of its column list. All of these go into src.out in card order.
std::string body_of(const Figures& f, std::string_view company, const Read& src) {
    std::string h = ui::title("客户集中度（帕累托 ABC）", ui::esc(company) + " · " + std::to_string(f.items.size()) +
                                                            " 家客户 · 销售 " + ui::wan(f.total) + "万");
    const std::vector<ui::Kpi> kpis{
        {"A类客户", static_cast<double>(f.a), "家 · 累计80%销售", "blue"},
        {"B类", static_cast<double>(f.b), "家 · 80–95%", "ink"},
        {"C类", static_cast<double>(f.c), "家 · 长尾", "ink"},
        {"TOP10/TOP20占比", trade::whole(f.top10) + "% / " + trade::whole(f.top20) + "%", "集中度", "warn"},
    };
    h += ui::kpi_row(kpis);
    // The slot sits directly under the key-figure row, where the router puts the sources.
    h += kBasisSlot;
    const std::vector<std::string> customer = basis_columns(src.res, {"customer"});
    for (const ui::Kpi& k : kpis) {
        dash::Basis b = sales::figure_basis(k, f.sales_rows, src.res, src.totals, false, "按客户汇总销售额后从大到小累计");
        b.columns.insert(b.columns.begin(), customer.begin(), customer.end());
        src.out.push_back(std::move(b));
    }
    const auto al = findings(f);
    // The findings heading appears only when at least one finding fired.
    if (!al.empty()) h += ui::title("客户体检结论 · 老板必看") + ui::alerts(al);
    if (!f.has_cost) {
        // Revenue − 0 would show every customer at a 100 % margin.
        h += ui::note("文件没有成本列：各客户的毛利与毛利率无从计算，这里只按销售额排列。");
        h += ui::title("客户销售额 TOP30", "（按销售额 · 点表头可排序）");
        return h + sales_table(f.items);
    }

    // Customers with gross profit of exactly 0 appear in neither list.
    std::vector<const Item*> best, worst;
    for (const Item& it : f.items) {
        if (it.gp > 0) best.push_back(&it);
        if (it.gp < 0) worst.push_back(&it);
    }
    // best runs from the largest profit down and worst from the deepest loss up. Stable sorting
    // keeps ties in sales order.
    std::stable_sort(best.begin(), best.end(), [](const Item* x, const Item* y) { return x->gp > y->gp; });
    std::stable_sort(worst.begin(), worst.end(), [](const Item* x, const Item* y) { return x->gp < y->gp; });
    h += ui::title("最赚钱客户 TOP30", "（按毛利 · 点表头可排序）");
    h += customer_table(best, "毛利(万)");
    // The loss table is left out entirely when no customer loses money.
    if (!worst.empty()) {
        h += ui::title("亏损客户名单", "（毛利为负 · 需复盘定价）");
        h += customer_table(worst, "亏损毛利(万)");
    }
    return h;
}

}  // namespace

// Renders precomputed Figures with an empty mapping and a row total of 0. with_basis is given an
// empty list rather than the entries gathered in `basis`.
std::string body(const Figures& f, std::string_view company) {
    std::vector<dash::Basis> basis;
    const FieldMapping none;
    return with_basis(body_of(f, company, {none, 0, basis}), {});
}

// Computes from the rows and renders a standalone page, passing the gathered bases to with_basis
// so they fill the slot.
std::string build(RowSpan rows, const FieldMapping& res, std::string_view company) {
    std::vector<dash::Basis> basis;
    std::string html = body_of(compute(rows, res), company, {res, total_rows(rows, res), basis});
    return ui::page("由「" + ui::esc(company) + "」客户视图本地生成", with_basis(std::move(html), basis));
}

// The html keeps its slot and the bases travel in out.basis, where the router renders them.
Section section(RowSpan rows, const FieldMapping& res, std::string_view company) {
    Section out{"客户", "", {}};
    out.html = body_of(compute(rows, res), company, {res, total_rows(rows, res), out.basis});
    return out;
}

}  // namespace hj::dash::customer
