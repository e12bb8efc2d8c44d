/*
 * Builds the overview cockpit tab from the chosen sales, receivables-aging and stock sheets plus
 * the purchase sheets. collect gathers each area that is present into Collected: yuan totals for
 * the cards and a 万元 insights::Data for the rules. metrics_of turns that into key-figure cards.
 * body_of renders the cards, the rule findings, a profit summary with a monthly trend, and the
 * leading three-way related party. cockpit_basis rebuilds each card's source from the sheets in
 * the same card order. section runs collect once and reuses the result for both the body and the
 * sources.
 */
#include "dashboards/trade/overview.hpp"

#include <algorithm>
#include <map>

#include "core/format.hpp"
#include "core/text.hpp"
#include "dashboards/basis.hpp"
#include "dashboards/ops/ar.hpp"
#include "dashboards/ops/inventory.hpp"
#include "dashboards/ops/sheet.hpp"
#include "dashboards/trade/common.hpp"
#include "dashboards/trade/purchase.hpp"
#include "dashboards/trade/sales.hpp"

namespace hj::dash::overview {

namespace {

using insights::figure;
using trade::round_to;

// Report type names looked up with find_choice in the router's choices.
const char* const SALES = "销售明细";
const char* const AGING = "应收账龄";
const char* const STOCK = "库存表";

// Example: 123,456 yuan becomes 12.3 万.
double wan1(double yuan) { return round_to(yuan / 10000, 1); }

struct CustomerSum {
    std::string name;
    double revenue = 0, gp = 0;
    long long orders = 0;
};

// Losses and customer profit here use sales::gross, while revenue and cost stay as rev_cost
// returns them. Rows without a parseable month still count in the totals, and std::map keeps the
// months in key order.
void collect_sales(const Choice& ch, Collected& c) {
    c.sales = true;
    const sales::Columns col(ch.mapping);
    const bool by_customer = col.customer >= 0;
    std::map<std::string, std::pair<double, double>> months;  // revenue, gross
    trade::Grouped<CustomerSum> customers;
    std::string buf;
    double gross = 0;
    long long rows = 0, losses = 0;
    const sales::Basis basis = sales::basis_of(ch.rows, ch.mapping);
    c.has_cost = basis.has_cost;
    for (std::size_t i : basis.rows) {
        const Row& row = ch.rows[i];
        const auto [revenue, cost] = sales::rev_cost(row, col);
        const double gp = sales::gross(row, col, revenue, cost);
        c.revenue += revenue;
        c.cost += cost;
        gross += gp;
        ++rows;
        if (gp < 0) ++losses;
        if (col.date >= 0)
            if (auto m = ui::month(intake::field_cell(row, col.date))) {
                auto& [rev, g] = months[*m];
                rev += revenue;
                g += gp;
            }
        if (by_customer) {
            CustomerSum& s = customers.at(trade::group_key_view(intake::field_cell(row, col.customer), buf),
                                          [](const std::string& k) { return CustomerSum{k}; });
            s.revenue += revenue;
            s.gp += gp;
            ++s.orders;
        }
    }
    // Each month holds revenue in unrounded 万 and a margin as a ratio rather than a percentage; a
    // month with zero revenue gets 0.
    for (const auto& [m, v] : months) c.months.push_back({m, v.first / 10000, v.first != 0 ? v.second / v.first : 0});

    insights::Ledger& l = c.data.ledger;
    l.rows = rows;
    l.revenue = wan1(c.revenue);
    l.cogs = wan1(c.cost);
    l.gross = wan1(gross);
    // Example: gross of 1,250,000 on revenue of 10,000,000 gives 12.5.
    l.gross_rate = c.revenue != 0 ? round_to(gross / c.revenue * 100, 2) : 0;
    l.loss_orders = losses;
    // Example: 30 loss rows out of 400 gives 7.5.
    l.loss_rate = rows != 0 ? round_to(static_cast<double>(losses) / static_cast<double>(rows) * 100, 1) : 0;

    std::vector<CustomerSum>& list = customers.items();
    // Sorting by profit descending makes cust_top highest first and leaves cust_loss ordered from
    // the smallest loss to the largest.
    std::stable_sort(list.begin(), list.end(), [](const CustomerSum& a, const CustomerSum& b) { return a.gp > b.gp; });
    std::vector<double> rounded_sales;
    for (const CustomerSum& s : list) {
        insights::CustomerEntry e{s.name, wan1(s.revenue), wan1(s.gp),
                                  s.revenue != 0 ? round_to(s.gp / s.revenue * 100, 1) : 0, s.orders};
        rounded_sales.push_back(e.sales);
        // Each list is capped at 30, and a customer with gross profit of exactly 0 goes into
        // neither.
        if (s.gp > 0 && c.data.cust_top.size() < 30) c.data.cust_top.push_back(e);
        if (s.gp < 0 && c.data.cust_loss.size() < 30) c.data.cust_loss.push_back(std::move(e));
    }
    // The share is taken from sales already rounded to one decimal of 万. Without a customer
    // column, top10 stays empty.
    if (by_customer) {
        double total = 0, top = 0;
        for (double v : rounded_sales) total += v;
        std::stable_sort(rounded_sales.begin(), rounded_sales.end(), std::greater<>());
        for (std::size_t k = 0; k < rounded_sales.size() && k < 10; ++k) top += rounded_sales[k];
        c.data.top10 = insights::share(top, total);
    }
}

void collect_stock(const Choice& ch, Collected& c) {
    // The inventory tab's own figures, so the two never show different 60-day amounts.
    const inventory::Stock s = inventory::stock_of(ch.rows, ch.mapping);
    // Quantities alone carry no money figure: the cockpit then states none for stock.
    if (!s.money) return;
    c.inventory = true;
    c.stock_total = s.total;
    c.stock_over60 = s.over60;
    for (const inventory::Item& it : s.items) c.data.inventory.push_back({wan1(it.amt), wan1(it.over60)});
}

// Keeps the 20 largest domestic suppliers. The unhedged amount is stored as a KPI labelled so that
// the naked_fx rule finds it.
void collect_purchases(const PurchaseSheets& sheets, Collected& c) {
    c.purchases = true;
    const purchase::Figures f = purchase::compute(sheets);
    c.unhedged = f.unhedged;
    purchase::Totals dom = f.domestic_suppliers;
    std::stable_sort(dom.begin(), dom.end(), [](const auto& a, const auto& b) { return a.second > b.second; });
    for (std::size_t k = 0; k < dom.size() && k < 20; ++k) c.data.dom_suppliers.push_back({dom[k].first, wan1(dom[k].second)});
    c.data.kpis.push_back({"外贸未锁汇", wan1(f.unhedged)});
}

// style is pasted straight after the class attribute, so a non-empty style must begin with a
// space.
std::string mini(const std::string& text, const char* style = "") {
    return std::string("<div class=\"mini\"") + style + ">" + text + "</div>";
}

struct Severity {
    const char* sev;
    const char* tone;
    const char* icon;
};
constexpr Severity SEVERITIES[] = {{"red", "bad", "🔴"}, {"yellow", "warn", "🟡"}, {"green", "good", "🟢"}};

// An unknown severity falls back to the warning tone and icon. Every text part is escaped, and
// empty parts are skipped.
ui::Alert render(const insights::Insight& i) {
    Severity s{"", "warn", "🟡"};
    for (const Severity& k : SEVERITIES)
        if (i.sev == k.sev) s = k;
    std::string text = ui::esc(i.headline);
    if (!i.detail.empty()) text += mini(ui::esc(i.detail));
    if (!i.action.empty()) text += mini("→ 建议：" + ui::esc(i.action));
    if (!i.basis.empty()) text += mini("ⓘ 依据：" + ui::esc(i.basis));
    if (!i.impact.empty()) text += mini("¥ " + ui::esc(i.impact), " style=\"color:var(--bad)\"");
    return {s.tone, std::string(s.icon) + " " + ui::esc(i.topic), text};
}

}  // namespace

// Returns nothing without an aging sheet. The overdue totals are kept as ar::aggregate gives them,
// and each risk entry is converted with wan1.
std::optional<Receivables> receivables(const Choices& best) {
    const Choice* ch = find_choice(best, AGING);
    if (!ch) return std::nullopt;
    const ar::Aggregate a = ar::aggregate(ch->rows, ch->mapping);
    Receivables r{a.overdue, a.overdue21, {}};
    for (const ar::Risk& k : a.risks) r.entries.push_back({k.name, wan1(k.bal), wan1(k.o21), wan1(k.cr), k.tm});
    return r;
}

// Each area's flag is set only when its sheet, or any purchase sheet, was found. The flags decide
// which cards and rules apply later.
Collected collect(const Choices& best, const PurchaseSheets& purchases) {
    Collected c;
    if (const Choice* ch = find_choice(best, SALES)) collect_sales(*ch, c);
    if (auto r = receivables(best)) {
        c.ar = true;
        c.overdue = r->overdue;
        c.overdue21 = r->overdue21;
        c.data.ar = std::move(r->entries);
    }
    if (const Choice* ch = find_choice(best, STOCK)) collect_stock(*ch, c);
    if (!purchases.empty()) collect_purchases(purchases, c);
    return c;
}

// Cards that need cost appear only when a cost column exists. cockpit_basis walks this same list,
// so the two stay aligned.
std::vector<ui::Kpi> metrics_of(const Collected& c) {
    std::vector<ui::Kpi> k;
    const insights::Ledger& l = c.data.ledger;
    if (c.sales) k.push_back({"营业收入", ui::wan(c.revenue), "万元", "blue"});
    if (c.sales && c.has_cost) {
        k.push_back({"营业成本", ui::wan(c.cost), "万元", "ink"});
        k.push_back({"会计毛利", l.gross, "万元", l.gross >= 0 ? "good" : "bad"});
        k.push_back({"毛利率", l.gross_rate, "%", "warn"});
        k.push_back({"亏损单占比", l.loss_rate, "%", "bad"});
    }
    if (c.ar) {
        k.push_back({"应收超期", ui::wan(c.overdue), "万元", "bad"});
        k.push_back({"21天以上超期", ui::wan(c.overdue21), "万元", "bad"});
    }
    if (c.inventory) {
        k.push_back({"库存占款", ui::wan(c.stock_total), "万元", "warn"});
        k.push_back({"库存60天+", ui::wan(c.stock_over60), "万元", "warn"});
    }
    if (c.purchases) k.push_back({"外贸未锁汇", ui::wan(c.unhedged), "万美元", "warn"});
    return k;
}

namespace {

std::string body_of(const Collected& c, std::string_view company) {
    const auto found = insights::rules(c.data);
    const auto kpis = metrics_of(c);
    std::string h = ui::title("经营总览", ui::esc(company) + " · 一屏看懂：赚不赚 / 钱够不够 / 谁在坑你");
    // The basis slot is added only when there is at least one card.
    if (!kpis.empty()) h += ui::kpi_row(kpis, "k5") + std::string(kBasisSlot);

    h += ui::title("要点 · 老板必看", "（" + std::to_string(found.size()) + " 条，按严重度排序 · 结论→动作→依据）");
    std::vector<ui::Alert> blocks;
    for (const insights::Insight& i : found) blocks.push_back(render(i));
    // When no rule fires, a single green block takes the place of the list.
    if (blocks.empty()) blocks.push_back({"good", "🟢 暂无红黄级风险", "各项指标在合理区间。"});
    h += ui::alerts(blocks);

    if (c.sales && !c.has_cost) {
        h += ui::title("盈利概览", "（会计口径）");
        h += ui::kpi_row({{"会计毛利（收入−成本）", std::string("—"), "文件没有成本列", "ink"},
                          {"订单总数", std::to_string(c.data.ledger.rows) + " 笔", "逐笔台账级", "blue"}});
        h += ui::note("销售明细没有成本列：毛利、毛利率与亏损单无从计算，这里不作陈述。");
    } else if (c.sales) {
        const insights::Ledger& l = c.data.ledger;
        const auto every = insights::every_n(l.loss_rate);
        h += ui::title("盈利概览", "（会计口径）");
        h += ui::kpi_row({
            {"会计毛利（收入−成本）", ui::fmt0(l.gross) + " 万", "毛利率 " + figure(l.gross_rate) + "%", "good"},
            {"亏损单", std::to_string(l.loss_orders) + " 笔",
             "占比 " + figure(l.loss_rate) + "% · 每 " + (every ? std::to_string(*every) : std::string("—")) + " 单 1 单亏",
             "bad"},
            {"订单总数", std::to_string(l.rows) + " 笔", "逐笔台账级", "blue"},
        });
        // The trend chart needs at least two months.
        if (c.months.size() >= 2) {
            h += ui::title("月度销售 / 毛利率趋势", "（柱=销售额万元 · 线=毛利率）");
            h += ui::combo(c.months);
        }
    }

    // Requires all three areas. The link is redone here and only the entity with the largest
    // supplier amount is shown, whose customer, supplier and debtor three_way guarantees are
    // present.
    if (c.sales && c.ar && c.purchases) {
        const auto tied = insights::three_way(insights::link(c.data));
        if (!tied.empty()) {
            const insights::Linked& e = tied.front();
            h += ui::title("关联方专项 · 三向绑定", "（经实体识别跨表归一）");
            h += ui::kpi_row({
                c.has_cost ? ui::Kpi{"作为客户", "赚 " + ui::fmt0(e.customer->gp) + "万",
                                     "毛利率" + figure(e.customer->rate) + "%", "good"}
                           : ui::Kpi{"作为客户", "销售 " + figure(e.customer->sales) + "万", "无成本列", "good"},
                {"作为供应商", "采购 " + figure(e.supplier->amt) + "万", "内贸采购", "warn"},
                {"作为欠款户", "欠 " + figure(e.debtor->net) + "万",
                 "超期" + figure(e.debtor->d21) + "万" +
                     (e.debtor->credit > 0 && e.debtor->net > e.debtor->credit ? "·已超授信" : ""),
                 "bad"},
            });
            h += ui::note("「" + ui::esc(e.display) + "」购、销、资金三向绑定于同一关联方，需专项授信额度 + 独立对账，防止利益输送与资金占用交叉。");
        }
    }
    return h;
}

// Where the cockpit's figures came from: each names the sheet of its area, the columns
// read there and the rows, as that area's own tab counts them.
std::vector<Basis> cockpit_basis(const Choices& best, const PurchaseSheets& purchases, const std::vector<ui::Kpi>& kpis) {
    std::vector<Basis> out;
    const Choice *sale = find_choice(best, SALES), *aging = find_choice(best, AGING), *stock = find_choice(best, STOCK);
    std::optional<sales::Basis> sold;
    if (sale) sold = sales::basis_of(sale->rows, sale->mapping);
    for (const ui::Kpi& k : kpis) {
        Basis b;
        if (k.label == "应收超期" || k.label == "21天以上超期") {
            // The aggregate is recomputed for each aging card, and its totals rows are reported as
            // left out.
            const ar::Aggregate a = ar::aggregate(aging->rows, aging->mapping);
            b = basis_of(k, basis_columns(aging->mapping, {k.label == "应收超期" ? "overdue" : "overdue21"}), a.rows,
                         {{"合计", a.totals}});
            b.sheet = aging->sheet;
        } else if (k.label == "库存占款" || k.label == "库存60天+") {
            std::vector<std::string> amount = basis_columns(stock->mapping, {"inv_amount"});
            // Without an amount column, the stock figure comes from the quantity and cost columns.
            if (amount.empty()) amount = basis_columns(stock->mapping, {"inv_qty", "inv_cost"});
            b = basis_of(k, amount, inventory::stock_of(stock->rows, stock->mapping).items.size(),
                         {{"合计", total_rows(stock->rows, stock->mapping)}},
                         k.label == "库存60天+" ? "库存金额减去 30/45 天内的金额" : "");
            b.sheet = stock->sheet;
        } else if (k.label == "外贸未锁汇") {
            std::vector<std::string> names;
            for (const NamedRows& p : purchases) names.push_back(p.name);
            // The unhedged card names no columns or rows, only the purchase sheets it was drawn
            // from.
            b = basis_of(k, {}, 0, {}, "外币采购中未锁定汇率的金额；采购表：" + text::join(names, "、"));
        } else if (sale && sold) {
            // Only the revenue card leaves out the cost columns; every other sales card lists
            // them.
            const bool with_cost = k.label != "营业收入";
            b = sales::figure_basis(k, *sold, sale->mapping, total_rows(sale->rows, sale->mapping), with_cost,
                                    k.label == "毛利率"       ? "会计毛利 ÷ 营业收入"
                                    : k.label == "亏损单占比" ? "毛利为负的笔数 ÷ 订单数"
                                                              : "");
            b.sheet = sale->sheet;
        }
        out.push_back(std::move(b));
    }
    return out;
}

}  // namespace

// Renders without sources: with_basis is given an empty list.
std::string body(const Collected& c, std::string_view company) { return with_basis(body_of(c, company), {}); }

// Runs collect afresh on each call.
std::vector<ui::Kpi> metrics(const Choices& best, const PurchaseSheets& purchases) {
    return metrics_of(collect(best, purchases));
}

Section section(const Choices& best, const PurchaseSheets& purchases, std::string_view company) {
    const Collected c = collect(best, purchases);
    return {"总览驾驶舱", body_of(c, company), cockpit_basis(best, purchases, metrics_of(c))};
}

}  // namespace hj::dash::overview
