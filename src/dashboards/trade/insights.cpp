/*
 * Turns the gathered Data into insights using a fixed list of rules. rules() links entities across
 * the customer, supplier and receivables lists once, then runs every rule in RULES order against
 * that shared input. Most rules append at most one insight, but the three-way rule appends one per
 * matching entity. Red insights are then moved ahead of yellow ones stably. link passes
 * name-and-index records to entities::link_tables and uses each index to copy the matched entries
 * back. The free helpers format the amounts, rates and shares that the texts quote.
 */
#include "dashboards/trade/insights.hpp"

#include <algorithm>
#include <cmath>

#include "core/format.hpp"
#include "core/text.hpp"
#include "core/value.hpp"
#include "dashboards/trade/common.hpp"
#include "entities/entity.hpp"

namespace hj::dash::insights {

namespace {

using Out = std::vector<Insight>;

// What the rules read: the data map and its entities linked across lists (linked once).
struct In {
    // References only, so the Data and the linked list must outlive the rule run.
    const Data& d;
    const std::vector<Linked>& linked;
};
using trade::whole;

// Thresholds of the rules.
constexpr double LOSS_RATE_YELLOW = 8, LOSS_RATE_RED = 15;
constexpr double THIN_GROSS_RATE = 15;
constexpr double BAD_DEBT_D21 = 500;  // 万元 overdue more than 21 days
// Both are in 万元 and percent. 3000 万元 equals the customer tab's threshold of 30,000,000 yuan.
constexpr double CHANNEL_SALES = 3000, CHANNEL_RATE = 3;
// Example: an unhedged KPI of 100 gives 100 × 6.9 × 0.01 = 6.9, which whole() prints as 7.
constexpr double RATE_CNY = 6.9, MOVE = 0.01;
constexpr double STOCK_OVER60_SHARE = 50;
constexpr double CONCENTRATED_TOP10 = 40;

std::string count_text(long long n) { return std::to_string(n); }
std::string amt(double v) { return amount_text(v); }

// A credit limit of 0 is never counted as exceeded here; only positive limits are compared.
bool over_credit(const ArEntry& a) { return a.credit > 0 && a.net > a.credit; }

void loss_bleeding(const In& in, Out& out) {
    const Data& d = in.d;
    const Ledger& l = d.ledger;
    // The negated comparison keeps a NaN rate from firing the rule.
    if (!(l.loss_rate >= LOSS_RATE_YELLOW)) return;
    // Example: a loss rate of 12.5 gives 100 ÷ 12.5 = 8, so the headline reads "every 8 orders".
    const auto every = every_n(l.loss_rate);
    out.push_back({l.loss_rate >= LOSS_RATE_RED ? "red" : "yellow", "亏损失血",
                   "每 " + (every ? std::to_string(*every) : std::string("—")) + " 单就有 1 单在赔钱",
                   count_text(l.rows) + " 笔生意里 " + count_text(l.loss_orders) + " 笔售价卖到了成本以下（亏损单占比 " +
                       figure(l.loss_rate) + "%）。",
                   "定一条「最低毛利红线」，低于红线的订单必须审批才能成交。",
                   "逐笔台账：每单售价−(数量×成本单价)<0 计一笔亏损，共 " + count_text(l.loss_orders) + "/" +
                       count_text(l.rows) + " 笔。",
                   "亏损几乎全来自真实低价甩卖，不是费用或税的问题。"});
}

void thin_margin(const In& in, Out& out) {
    const Data& d = in.d;
    const Ledger& l = d.ledger;
    // Zero revenue leaves gross_rate at 0, which would otherwise always read as thin; positive
    // revenue is required.
    if (!(l.revenue > 0 && l.gross_rate < THIN_GROSS_RATE)) return;
    out.push_back({"yellow", "毛利过薄",
                   "整体毛利率只有 " + figure(l.gross_rate) + "%，卖 100 块只赚 " + whole(l.gross_rate) + " 块",
                   "营收 " + amt(l.revenue) + "、毛利 " + amt(l.gross) + "，稍有费用波动就可能由盈转亏。",
                   "按客户/产品拆毛利，砍掉长期低于均线的低质订单，把产能让给高毛利单。",
                   "会计毛利 " + amt(l.gross) + " ÷ 营收 " + amt(l.revenue) + " = " + figure(l.gross_rate) + "%。",
                   ""});
}

// Among debtors with at least 500 overdue beyond 21 days who have no limit or are over it, picks
// the largest 21-day amount. On a tie the first one met wins.
void top_bad_debt(const In& in, Out& out) {
    const Data& d = in.d;
    const ArEntry* worst = nullptr;
    for (const ArEntry& a : d.ar)
        if (a.d21 >= BAD_DEBT_D21 && (a.credit == 0 || a.net > a.credit) && (!worst || a.d21 > worst->d21)) worst = &a;
    if (!worst) return;
    out.push_back({"red", "头号坏账", worst->name + " 欠 " + amt(worst->net) + "，几乎全部超期",
                   "其中 " + amt(worst->d21) + " 已超 21 天，" +
                       (worst->credit == 0 ? std::string("授信额度为 0") : "已超授信（授信仅 " + amt(worst->credit) + "）") +
                       "，近一年超期 " + count_text(worst->times) + " 次。",
                   "立即停货 + 法务催收，回款前不再发货。", "应收账龄表：账户净额、21天以上超期额、信用额度、历史超期次数。",
                   "这是最可能变成坏账、真正吃掉利润的一笔。"});
}

void over_credit_trading(const In& in, Out& out) {
    const Data& d = in.d;
    std::vector<std::string> parts;
    long long n = 0;
    // n counts every over-credit debtor, but only the first three are named. Example: with five
    // such debtors, three names are shown followed by "等".
    for (const ArEntry& a : d.ar)
        if (over_credit(a) && ++n <= 3) parts.push_back(a.name + "(欠" + amt(a.net) + ">授信" + amt(a.credit) + ")");
    if (n == 0) return;
    out.push_back({"red", "超授信交易", "有 " + count_text(n) + " 家客户欠款已超过授信额度，仍在继续发货",
                   text::join(parts, "、") + (n > 3 ? "等" : ""),
                   "系统里设硬性授信卡点：欠款触及额度自动锁单，需老板/财务解锁。", "逐户对比：账户净额 vs 信用额度。", ""});
}

// Emits one insight per entity found in all three lists, largest supplier amount first.
void three_way_tie(const In& in, Out& out) {
    for (const Linked& e : three_way(in.linked))
        out.push_back({"yellow", "关联方三向绑定", e.display + " 同时是你的大客户、大供应商、高危欠款户",
                       "作为客户赚 " + amt(e.customer->gp) + "；作为供应商采购 " + amt(e.supplier->amt) + "；作为欠款户欠 " +
                           amt(e.debtor->net) + (over_credit(*e.debtor) ? "，已超授信" : "") + "。",
                       "对该关联方做专项授信额度 + 独立对账，防止购销资金三向交叉、利益输送。",
                       "经实体识别归一后，同一主体在 客户盈利表 ∩ 供应商采购表 ∩ 应收账龄表 三处同时出现。", ""});
}

void both_sides(const In& in, Out& out) {
    std::vector<std::string> names;
    for (const Linked& e : in.linked)
        if (e.customer && e.supplier) names.push_back(e.display);
    // Needs at least two two-sided entities. The count shows all of them, while the names stop at
    // four.
    if (names.size() < 2) return;
    const std::size_t n = names.size();
    if (n > 4) names.resize(4);
    out.push_back({"yellow", "购销两栖", "有 " + std::to_string(n) + " 家公司既是你的客户又是你的供应商",
                   text::join(names, "、") + (n > 4 ? "等" : "") + "——购销双向的对手方要重点盯，防对敲、利益输送。",
                   "对购销两栖对手方单独建档，购销价格与账期交叉核对。", "经实体识别，同一主体同时出现在客户表与供应商表。", ""});
}

// Searches cust_top before cust_loss and reports only the first customer that qualifies.
void volume_channel(const In& in, Out& out) {
    const Data& d = in.d;
    for (const auto* list : {&d.cust_top, &d.cust_loss})
        for (const CustomerEntry& c : *list)
            if (c.sales >= CHANNEL_SALES && c.rate < CHANNEL_RATE) {
                out.push_back({"yellow", "走量通道识别",
                               c.name + " 销售 " + amt(c.sales) + "，但毛利率只有 " + figure(c.rate) + "%——是通道，不是利润",
                               "卖了这么多只赚 " + amt(c.gp) + "，别被销售额规模误导。",
                               "单独核算这类走量客户的真实贡献，评估是否值得占用授信和现金。", "客户盈利表：销售额高但毛利率<3%。",
                               ""});
                return;
            }
}

// Only the first KPI whose label contains "未锁汇" with a positive value counts. collect_purchases
// adds that KPI.
void naked_fx(const In& in, Out& out) {
    const Data& d = in.d;
    for (const KpiEntry& k : d.kpis)
        if (text::contains(k.label, "未锁汇") && k.value > 0) {
            out.push_back({"yellow", "汇率裸奔",
                           "外贸 " + figure(k.value) + "万美元合同 100% 没锁汇，人民币每波动 1% ≈ 盈亏 " +
                               whole(k.value * RATE_CNY * MOVE) + "万",
                           "汇率完全在裸奔，一笔汇率波动可能吃掉大半年利润。",
                           "定一条锁汇规则：单笔合同超过某金额即远期结汇/自然对冲。", "外贸合同金额 × 即期汇率 × 1%。", ""});
            return;
        }
}

void idle_stock(const In& in, Out& out) {
    const Data& d = in.d;
    double total = 0, over60 = 0;
    for (const InventoryEntry& e : d.inventory) {
        total += e.amt;
        over60 += e.d60plus;
    }
    const auto s = share(over60, total);
    // Example: 120 of 200 aged over 60 days gives a share of 60, which reaches the 50 threshold.
    if (total == 0 || !s || *s < STOCK_OVER60_SHARE) return;
    out.push_back({"yellow", "库存沉淀",
                   "库存 " + amt(total) + " 里有 " + whole(*s) + "% 库龄超 60 天，压着 " + amt(over60) + " 现金",
                   "这些货短期难变现，占用的是能救急的现金。", "对库龄 60 天以上品类做清理促销/打包处理，把死钱换活钱。",
                   "库存库龄表：60天以上金额 ÷ 总库存。", ""});
}

void concentration(const In& in, Out& out) {
    const Data& d = in.d;
    // top10 is empty when there was no customer column, so the rule stays silent.
    if (!d.top10 || *d.top10 < CONCENTRATED_TOP10) return;
    const std::string t = whole(*d.top10);
    out.push_back({"yellow", "客户集中度", "前 10 大客户占了 " + t + "% 的销售，鸡蛋放在太少的篮子里",
                   "任何一个大客户出问题，都会直接冲击整体营收。", "给 A 类客户建备份客户池，同时挖掘 B 类客户的增量，分散风险。",
                   "帕累托 ABC：TOP10 销售占比 " + t + "%。", ""});
}

// The rule library, evaluated in this order.
struct Rule {
    const char* topic;
    void (*eval)(const In&, Out&);
};
// This order becomes the order within each severity, because rules() partitions stably.
constexpr Rule RULES[] = {
    {"亏损失血", loss_bleeding},   {"毛利过薄", thin_margin},        {"头号坏账", top_bad_debt},
    {"超授信交易", over_credit_trading}, {"关联方三向绑定", three_way_tie}, {"购销两栖", both_sides},
    {"走量通道识别", volume_channel}, {"汇率裸奔", naked_fx},           {"库存沉淀", idle_stock},
    {"客户集中度", concentration},
};

const char* const CUSTOMERS = "客户";
const char* const SUPPLIERS = "供应商";
const char* const DEBTORS = "应收";

// The name is what link_tables matches on, and "i" lets link find the source entry again.
Record named(const std::string& name, std::size_t i) {
    Record r;
    r.set("name", Cell(name));
    r.set("i", Cell(static_cast<std::int64_t>(i)));
    return r;
}

}  // namespace

// The absolute value picks the unit, so −12,345.6 prints as "-1.23亿"; 850.4 prints as "850万".
std::string amount_text(std::optional<double> wan) {
    if (!wan) return "—";
    if (std::abs(*wan) >= 10000) return fixed(*wan / 10000, 2) + "亿";
    return whole(*wan) + "万";
}

// Example: a rate of 60 gives 100 ÷ 60 ≈ 1.67, which rounds to 2; a rate of 80 gives 1.25, which
// rounds to 1 and is raised to 2.
std::optional<long long> every_n(double rate) {
    if (!(rate > 0)) return std::nullopt;
    return std::max<long long>(2, static_cast<long long>(trade::round0(100 / rate)));
}

// Example: part 3 of whole 8 gives 37.5, which rounds to 38 under the ties-to-even rule of round0.
std::optional<double> share(double part, double whole_) {
    if (whole_ == 0) return std::nullopt;
    return trade::round0(part / whole_ * 100);
}

std::string figure(double v) { return float_text(v); }

// Customer indices run over cust_top followed by cust_loss, so one index addresses both lists. If
// an entity matches several records of one table, the last one assigned wins, and every entry is
// copied into the Linked.
std::vector<Linked> link(const Data& d) {
    entities::NamedTables tables(3);
    tables[0].first = CUSTOMERS;
    std::vector<const CustomerEntry*> customers;
    for (const auto* list : {&d.cust_top, &d.cust_loss})
        for (const CustomerEntry& c : *list) {
            tables[0].second.push_back(named(c.name, customers.size()));
            customers.push_back(&c);
        }
    tables[1].first = SUPPLIERS;
    for (std::size_t i = 0; i < d.dom_suppliers.size(); ++i) tables[1].second.push_back(named(d.dom_suppliers[i].name, i));
    tables[2].first = DEBTORS;
    for (std::size_t i = 0; i < d.ar.size(); ++i) tables[2].second.push_back(named(d.ar[i].name, i));

    std::vector<Linked> out;
    for (const entities::EntityEntry& e : entities::link_tables(tables)) {
        Linked l{e.display, std::nullopt, std::nullopt, std::nullopt};
        for (const auto& [table, rec] : e.in) {
            // Reads back the int64 index that named() stored.
            const auto i = static_cast<std::size_t>(std::get<std::int64_t>(rec.get("i")));
            if (table == CUSTOMERS) l.customer = *customers[i];
            if (table == SUPPLIERS) l.supplier = d.dom_suppliers[i];
            if (table == DEBTORS) l.debtor = d.ar[i];
        }
        out.push_back(std::move(l));
    }
    return out;
}

std::vector<Linked> three_way(const std::vector<Linked>& linked) {
    std::vector<std::pair<double, const Linked*>> tied;
    for (const Linked& l : linked)
        if (l.customer && l.supplier && l.debtor) tied.emplace_back(l.supplier->amt, &l);
    // The stable sort keeps link order among entities with equal supplier amounts.
    std::stable_sort(tied.begin(), tied.end(), [](const auto& a, const auto& b) { return a.first > b.first; });
    std::vector<Linked> out;
    for (const auto& [amount, l] : tied) out.push_back(*l);
    return out;
}

std::vector<Insight> rules(const Data& d) {
    Out out;
    const std::vector<Linked> linked = link(d);
    const In in{d, linked};
    for (const Rule& r : RULES) r.eval(in, out);
    // stable_partition keeps the RULES order within the red group and within the yellow group.
    std::stable_partition(out.begin(), out.end(), [](const Insight& i) { return i.sev == "red"; });
    return out;
}

}  // namespace hj::dash::insights
