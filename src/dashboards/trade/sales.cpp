/*
 * Builds the 盈利分析 profit view from a sales sheet whose columns an intake FieldMapping has found.
 * basis_of first decides which record rows count: it sets aside voided or cancelled lines,
 * subtotal lines that repeat their neighbours, and customer groups that are totals of the other
 * groups, and records how many of each were left out. compute sums revenue, cost and gross over
 * the kept rows into overall figures, a monthly trend, product and customer groups, a loss
 * root-cause split and price spreads. body_of renders cards, notes, alerts and tables and pushes
 * one basis per card into the caller's list. build returns a whole page, while section returns an
 * embedded section that can add department and industry ranks from a detail sheet read by
 * parse_detail.
 */
#include "dashboards/trade/sales.hpp"

#include <algorithm>
#include <cmath>
#include <map>
#include <string_view>
#include <unordered_map>

#include "core/format.hpp"
#include "core/text.hpp"
#include "dashboards/basis.hpp"
#include "dashboards/ops/sheet.hpp"
#include "dashboards/trade/common.hpp"
#include "intake/adapters.hpp"
#include "intake/mapper.hpp"

namespace hj::dash::sales {

namespace {

// Consumes the vector and sorts it by gross profit, largest first; the stable sort keeps ties in
// their first-seen order.
std::vector<Group> by_gross_desc(std::vector<Group>&& groups) {
    std::stable_sort(groups.begin(), groups.end(), [](const Group& a, const Group& b) { return a.gross > b.gross; });
    return std::move(groups);
}

// Factory passed to Grouped::at; it makes a new group with only the key set.
Group make_group(const std::string& key) { return Group{key}; }

// The groups by gross profit ascending, ties in input order.
std::vector<const Group*> lowest_first(const std::vector<Group>& groups) {
    // The pointers point into groups, so the caller must keep that vector alive and unchanged
    // while it uses them.
    std::vector<const Group*> out;
    out.reserve(groups.size());
    for (const Group& g : groups) out.push_back(&g);
    std::stable_sort(out.begin(), out.end(), [](const Group* a, const Group* b) { return a->gross < b->gross; });
    return out;
}

void add(Group& g, double revenue, double gp) {
    g.revenue += revenue;
    g.gross += gp;
    ++g.records;
    // A record counts as a loss only when its gross profit is negative; a zero gross is not a
    // loss.
    if (gp < 0) ++g.losses;
}

std::vector<Spread> spreads_of(const std::vector<std::pair<std::string, std::vector<double>>>& prices) {
    std::vector<Spread> out;
    for (const auto& [product, list] : prices) {
        // Products with fewer than 10 sale prices are skipped, so each spread rests on at least
        // ten sales.
        if (list.size() < 10) continue;
        Spread s{product, static_cast<long long>(list.size())};
        s.min = *std::min_element(list.begin(), list.end());
        s.max = *std::max_element(list.begin(), list.end());
        double sum = 0;
        for (double p : list) sum += p;
        s.mean = sum / static_cast<double>(list.size());
        double sq = 0;
        for (double p : list) sq += (p - s.mean) * (p - s.mean);
        // Population standard deviation (divided by n). Example: five sales at 9 and five at 11
        // give a mean of 10, a deviation of 1 and a CV of 10 %.
        double sd = std::sqrt(sq / static_cast<double>(list.size()));
        // A zero mean gives a CV of 0 instead of dividing by zero.
        s.cv = s.mean == 0 ? 0 : sd / s.mean * 100;
        out.push_back(std::move(s));
    }
    // Sorted by CV, most scattered first, for the TOP15 table.
    std::stable_sort(out.begin(), out.end(), [](const Spread& a, const Spread& b) { return a.cv > b.cv; });
    return out;
}

const char* const RED = "#cc2b2b";

// The text is already formatted; only negative values are wrapped in a red span.
std::string red_if_negative(double v, const std::string& text) {
    if (v >= 0) return text;
    return std::string("<span style=\"color:") + RED + "\">" + text + "</span>";
}

std::string group_table(const std::vector<const Group*>& groups, std::size_t count) {
    std::vector<std::vector<std::string>> rows;
    for (std::size_t k = 0; k < count && k < groups.size(); ++k) {
        const Group& g = *groups[k];
        // The rate is 0 for a group with zero revenue, so such a group shows no division by zero.
        double rate = g.revenue != 0 ? g.gross / g.revenue * 100 : 0;
        rows.push_back({trade::esc_head(g.key, 22), ui::wan(g.revenue), red_if_negative(g.gross, ui::wan(g.gross)),
                        trade::one_decimal(rate) + "%", std::to_string(g.records), std::to_string(g.losses)});
    }
    return ui::table({"产品", "收入", "毛利(万)", "毛利率", "笔数", "亏笔"}, rows);
}

std::string split(const std::string& left, const std::string& right) {
    return "<div class=\"split\"><div>" + left + "</div><div>" + right + "</div></div>";
}

std::vector<ui::RankItem> top_of(const std::vector<std::pair<std::string, double>>& items, std::size_t n,
                                 std::size_t cut, const std::string& colour) {
    // Sorts a copy by amount, largest first, keeps n items, cuts names to cut characters and
    // divides by 10000 for 万.
    std::vector<std::pair<std::string, double>> sorted = items;
    std::stable_sort(sorted.begin(), sorted.end(), [](const auto& a, const auto& b) { return a.second > b.second; });
    std::vector<ui::RankItem> out;
    for (std::size_t k = 0; k < sorted.size() && k < n; ++k)
        out.push_back({text::head(sorted[k].first, cut), sorted[k].second / 10000, colour});
    return out;
}

// The report type whose column groups describe the sales sheets.
constexpr std::string_view kSales = "销售明细";

void add_to(std::vector<std::pair<std::string, double>>& list, std::unordered_map<std::string, std::size_t>& index,
            const std::string& key, double amount) {
    // Same accumulation as in the purchase view: the first sighting of a key appends it with 0,
    // and later amounts are added at its index, keeping first-appearance order.
    auto [it, fresh] = index.try_emplace(key, list.size());
    if (fresh) list.emplace_back(key, 0.0);
    list[it->second].second += amount;
}

RevCost rev_cost_of(const Cell& qty, const Cell& sale_price, const Cell& sale_amount, const Cell& cost_price,
                    const Cell& cost_amount) {
    double revenue = ui::num(sale_amount);
    // The amount column wins. When it reads 0, whether blank, missing or really zero, revenue
    // becomes qty × price; for example qty 5 at price 20 gives 100. Cost follows the same rule
    // below.
    if (revenue == 0) revenue = ui::num(qty) * ui::num(sale_price);
    double cost = ui::num(cost_amount);
    if (cost == 0) cost = ui::num(qty) * ui::num(cost_price);
    return {revenue, cost};
}

double gross_of(const Cell& g, double revenue, double cost) {
    // A non-empty, non-zero gross cell is taken as given; a zero or blank one falls back to
    // revenue − cost.
    if (!is_empty(g)) {
        const double v = ui::num(g);
        if (v != 0) return v;
    }
    return revenue - cost;
}

// Status texts of lines that did not become sales.
constexpr std::string_view SET_APART_WORDS[] = {"作废", "关闭", "取消", "退款成功"};
// Group names that mean all the other groups together.
constexpr std::string_view ALL_WORDS[] = {"全平台", "全部平台", "所有平台", "全渠道", "全部渠道", "全部", "所有", "汇总"};

const std::string* label_of(const FieldMapping& res, std::string_view field) {
    for (const auto& [name, a] : res.mapping)
        if (name == field) return &a.header;
    return nullptr;
}

// The status column, and every other column under the same heading: an export may carry
// a status code and its name side by side, both headed 状态.
std::vector<int> status_columns(RowSpan rows, const FieldMapping& res) {
    std::vector<int> out;
    const int mapped = intake::column_of(res, "status");
    // With no mapped status column nothing is set apart, because the caller skips the test on an
    // empty list.
    if (mapped < 0) return out;
    out.push_back(mapped);
    const std::string* label = label_of(res, "status");
    // Without a valid header row or a header text, only the mapped column is checked.
    if (res.header_row < 0 || static_cast<std::size_t>(res.header_row) >= rows.size() || !label) return out;
    const Row& head = rows[static_cast<std::size_t>(res.header_row)];
    // Headers are compared after intake::norm_text on both sides, so small differences in writing
    // still match.
    const std::string want = intake::norm_text(*label);
    for (std::size_t i = 0; i < head.size(); ++i)
        if (static_cast<int>(i) != mapped && intake::norm_text(ops::trimmed(head[i])) == want)
            out.push_back(static_cast<int>(i));
    return out;
}

bool is_set_apart(const Row& row, const std::vector<int>& status) {
    std::string buf;
    for (int c : status) {
        const std::string_view t = ops::trimmed_view(intake::field_cell(row, c), buf);
        // Substring match, so "已取消" or "订单关闭" also count; any listed word in any status column
        // sets the line apart.
        for (std::string_view w : SET_APART_WORDS)
            if (text::contains(t, w)) return true;
    }
    return false;
}

// by_product is filled only in the second pass of basis_of, and only when the product-level test
// runs.
struct GroupSums {
    std::string key;
    std::unordered_map<std::string, double> by_product;
    long long rows = 0;
    double revenue = 0;
};

// The tolerance is the larger of 0.02 and 1e-5 of a: 0.02 at a = 100, and 10 at a = 1,000,000.
bool same_amount(double a, double b) { return std::abs(a - b) <= std::max(0.02, 1e-5 * std::abs(a)); }

// The customer values that are totals of the others: named as all of them, or, with a
// product column, holding for every product the sum of the other values' rows. A value
// match must be the only one, so two groups that merely mirror each other stay.
std::vector<std::string> total_groups_of(std::vector<GroupSums>& groups, bool by_product) {
    std::vector<std::string> out;
    // With two groups each would mirror the other, and with one there is nothing to total, so
    // fewer than three groups yield none.
    if (groups.size() < 3) return out;
    std::unordered_map<std::string, double> all;
    // Product totals across all groups, including the group being tested, so total − own is the
    // sum of the others.
    for (const GroupSums& g : groups)
        for (const auto& [p, v] : g.by_product) all[p] += v;
    std::vector<std::string> by_value;
    for (const GroupSums& g : groups) {
        if (std::find(std::begin(ALL_WORDS), std::end(ALL_WORDS), g.key) != std::end(ALL_WORDS)) {
            out.push_back(g.key);
            continue;
        }
        // The value test needs the product pass and at least two products in the group; a name
        // match does not.
        if (!by_product || g.by_product.size() < 2) continue;
        bool sums = true, nonzero = false;
        // Example: A {p:10, q:5}, B {p:20}, T {p:30, q:5} give totals p = 60 and q = 10. T matches
        // (30 against 30, 5 against 5), A fails on p (10 against 50), and B is skipped because it
        // has one product. A product missing from a group counts as 0 there, so the others must
        // also sum to about 0.
        for (const auto& [p, total] : all) {
            const auto it = g.by_product.find(p);
            const double own = it == g.by_product.end() ? 0 : it->second;
            // nonzero keeps a group whose amounts are all zero from matching a set of others that
            // also sum to zero.
            nonzero = nonzero || own != 0;
            if (!same_amount(own, total - own)) {
                sums = false;
                break;
            }
        }
        if (sums && nonzero) by_value.push_back(g.key);
    }
    // Accepted only when exactly one group matches by value, and not added again if it already
    // matched by name.
    if (by_value.size() == 1 && std::find(out.begin(), out.end(), by_value.front()) == out.end())
        out.push_back(by_value.front());
    return out;
}

// Words a category heading or a subtotal line ends with in the item column.
constexpr std::string_view CATEGORY_ENDS[] = {"类", "类别", "分类", "大类", "系列"};

// A line that could stand for others: no item name (or a category's), and, where the
// sheet has them, no date or no customer of its own. A sale always names what was sold
// and to whom, on which day; only such a line is ever tested against its neighbours.
bool could_be_subtotal(const Row& row, const Columns& col, std::string& buf) {
    // The item is the product column, or the customer column when there is no product column; with
    // neither, no line can be a candidate.
    const int name = col.product >= 0 ? col.product : col.customer;
    if (name < 0) return false;
    const std::string_view item = ops::trimmed_view(intake::field_cell(row, name), buf);
    // Any item text that does not end in a category word makes a real sale line, which is never
    // tested.
    if (!item.empty() && std::none_of(std::begin(CATEGORY_ENDS), std::end(CATEGORY_ENDS),
                                      [&](std::string_view w) { return text::ends_with(item, w); }))
        return false;
    // A missing column (negative index) never counts as blank, so it cannot make a line a
    // candidate.
    const auto blank = [&](int c) { return c >= 0 && ops::trimmed_view(intake::field_cell(row, c), buf).empty(); };
    const bool others = col.product >= 0 && (col.date >= 0 || col.customer >= 0);
    // Without a product column, or with one but no date or customer column, the item test alone
    // decides. Otherwise the line must also lack its date or its customer; the customer column is
    // checked only when it is not the item column.
    return !others || blank(col.date) || (col.customer != name && blank(col.customer));
}

// Lines that repeat a sum of the item lines next to them: the run since the previous
// such candidate (a subtotal under its items), the run up to the next one (a category
// line over its items), or every item line above (a grand total). A run needs two lines
// or more, and the amount must not be zero, so a lone sale equal to its neighbour stays.
std::vector<bool> subtotal_lines(RowSpan rows, const std::vector<std::size_t>& kept, const Columns& col) {
    std::vector<bool> out(kept.size());
    std::vector<bool> candidate(kept.size());
    std::vector<double> amount(kept.size());
    std::string buf;
    bool any = false;
    for (std::size_t k = 0; k < kept.size(); ++k) {
        candidate[k] = could_be_subtotal(rows[kept[k]], col, buf);
        any = any || candidate[k];
    }
    // With no candidates every line stays, and amounts are not computed at all.
    if (!any) return out;
    // The amount tested is revenue as rev_cost derives it, so a subtotal line must repeat the
    // revenue of its items.
    for (std::size_t k = 0; k < kept.size(); ++k) amount[k] = rev_cost(rows[kept[k]], col).revenue;
    // Sums and counts of the item lines before each line, and of each run between candidates.
    double all_above = 0;
    long long n_above = 0;
    double run = 0;
    long long n_run = 0;
    std::vector<double> run_after(kept.size());
    std::vector<long long> n_after(kept.size());
    // Backward pass: run_after[k] sums the non-candidate lines right after k, up to the next
    // candidate. A line followed directly by a candidate keeps 0 and a count of 0.
    for (std::size_t k = kept.size(); k-- > 0;)
        if (k + 1 < kept.size() && !candidate[k + 1]) {
            run_after[k] = run_after[k + 1] + amount[k + 1];
            n_after[k] = n_after[k + 1] + 1;
        }
    // Forward pass. Candidate lines, marked or not, never enter any sum. run is reset after each
    // candidate, while all_above keeps growing over the whole sheet.
    for (std::size_t k = 0; k < kept.size(); ++k) {
        if (!candidate[k]) {
            all_above += amount[k];
            ++n_above;
            run += amount[k];
            ++n_run;
            continue;
        }
        const double a = amount[k];
        // Example: items of 10 and 20 followed by a candidate of 30 give run = 30 with two lines,
        // so the candidate is marked. A candidate of 30 after a single item of 30 is not, because
        // a run needs two lines.
        out[k] = a != 0 && ((n_run >= 2 && same_amount(a, run)) || (n_after[k] >= 2 && same_amount(a, run_after[k])) ||
                            (n_above >= 2 && same_amount(a, all_above)));
        run = 0;
        n_run = 0;
    }
    return out;
}

std::string sales_ranks(const Figures& f) {
    std::vector<std::pair<std::string, double>> products, customers;
    // Group revenue is ranked here, not gross, because this view is used when the sheet has no
    // cost.
    for (const Group& g : f.products) products.emplace_back(g.key, g.revenue);
    for (const Group& g : f.customers) customers.emplace_back(g.key, g.revenue);
    std::string left = ui::title("产品销售额 TOP12", "（万元·无成本口径）") +
                       ui::rank(top_of(products, 12, 16, "var(--blue)"), "万");
    // Without a customer column only the product ranking is shown, at full width.
    if (!f.has_customer) return left;
    return split(left, ui::title("客户销售额 TOP12", "（万元·无成本口径）") +
                           ui::rank(top_of(customers, 12, 18, "var(--navy)"), "万"));
}

}  // namespace

Basis basis_of(RowSpan rows, const FieldMapping& res) {
    Basis b;
    const Columns col(res);
    // Either cost column is enough: rev_cost can use a cost amount, or qty × cost price.
    b.has_cost = col.cost_amount >= 0 || col.cost_price >= 0;
    const std::string* amount = label_of(res, "sale_amount");
    const std::string* price = label_of(res, "sale_price");
    // The amount header decides when one is mapped. Only without it does the price header decide,
    // and then only if a quantity column exists, because revenue would be qty × price.
    b.vat_inclusive = amount ? intake::detail::is_vat_inclusive(*amount)
                             : price && col.qty >= 0 && intake::detail::is_vat_inclusive(*price);
    const std::vector<int> status = status_columns(rows, res);
    std::vector<std::size_t> kept;
    for (std::size_t i : intake::record_rows(rows, res)) {
        if (!status.empty() && is_set_apart(rows[i], status)) {
            // Set-apart lines are counted and their revenue is summed for the note, but they enter
            // no figure.
            ++b.set_apart;
            b.set_apart_revenue += rev_cost(rows[i], col).revenue;
        } else {
            kept.push_back(i);
        }
    }
    // Subtotal detection runs only over lines that survived the status test, so a voided line
    // never counts as an item of a run.
    const std::vector<bool> subtotal = subtotal_lines(rows, kept, col);
    b.subtotal_rows = std::count(subtotal.begin(), subtotal.end(), true);
    if (b.subtotal_rows > 0) {
        std::vector<std::size_t> items;
        for (std::size_t k = 0; k < kept.size(); ++k)
            if (!subtotal[k]) items.push_back(kept[k]);
        kept = std::move(items);
    }
    // Total groups are looked for only when there is a customer column.
    if (col.customer >= 0) {
        trade::Grouped<GroupSums> groups;
        std::string buf, pbuf;
        double grand = 0;
        for (std::size_t i : kept) {
            GroupSums& g = groups.at(trade::group_key_view(intake::field_cell(rows[i], col.customer), buf),
                                     [](const std::string& k) { return GroupSums{k, {}, 0, 0}; });
            const double r = rev_cost(rows[i], col).revenue;
            g.revenue += r;
            grand += r;
            ++g.rows;
        }
        // A group that repeats the others product by product also repeats their sum, so the
        // product-level check (a map per group) runs only when some group is about half of all.
        const bool half = std::any_of(groups.items().begin(), groups.items().end(), [&](const GroupSums& g) {
            // Example: with a grand total of 200, a group of 100 equals the other 100, so half
            // holds. The tolerance is 1 plus 1e-3 of the group's revenue.
            return g.revenue != 0 && std::abs(g.revenue - (grand - g.revenue)) <= 1.0 + 1e-3 * std::abs(g.revenue);
        });
        const bool by_product = col.product >= 0 && half;
        if (by_product)
            for (std::size_t i : kept) {
                GroupSums& g = groups.at(trade::group_key_view(intake::field_cell(rows[i], col.customer), buf),
                                         [](const std::string& k) { return GroupSums{k, {}, 0, 0}; });
                g.by_product[std::string(trade::group_key_view(intake::field_cell(rows[i], col.product), pbuf))] +=
                    rev_cost(rows[i], col).revenue;
            }
        // Group keys come from group_key_view, the same text the rows are matched with below.
        b.total_groups = total_groups_of(groups.items(), by_product);
        if (!b.total_groups.empty()) {
            // Every row of a total group is removed from the kept rows, so its amounts are not
            // counted twice.
            std::erase_if(kept, [&](std::size_t i) {
                const std::string_view k = trade::group_key_view(intake::field_cell(rows[i], col.customer), buf);
                return std::find(b.total_groups.begin(), b.total_groups.end(), k) != b.total_groups.end();
            });
            for (const GroupSums& g : groups.items())
                if (std::find(b.total_groups.begin(), b.total_groups.end(), g.key) != b.total_groups.end())
                    b.total_group_rows += g.rows;
        }
    }
    b.rows = std::move(kept);
    return b;
}

dash::Basis figure_basis(const ui::Kpi& card, const Basis& b, const FieldMapping& res, std::size_t totals,
                         bool with_cost, std::string note) {
    // The sales-amount column is listed; when it is not mapped, quantity and sale price are listed
    // instead. This follows how rev_cost_of derives revenue.
    std::vector<std::string> columns = basis_columns(res, {"sale_amount"});
    if (columns.empty()) columns = basis_columns(res, {"qty", "sale_price"});
    if (with_cost) {
        std::vector<std::string> cost = basis_columns(res, {"cost_amount"});
        if (cost.empty()) cost = basis_columns(res, {"qty", "cost_price"});
        // Cost columns are added without repeating a column already listed, such as the shared
        // quantity column.
        for (std::string& c : cost)
            if (std::find(columns.begin(), columns.end(), c) == columns.end()) columns.push_back(std::move(c));
    }
    // The card's basis gets the kept-row count and the three kinds of rows that were left out:
    // total rows, set-apart rows, and rows of total customer groups.
    return dash::basis_of(card, std::move(columns), b.rows.size(),
                          {{"合计", totals},
                           {"作废、关闭或取消", static_cast<std::size_t>(b.set_apart)},
                           {"汇总客户（" + text::join(b.total_groups, "、") + "）", static_cast<std::size_t>(b.total_group_rows)}},
                          std::move(note));
}

std::string basis_notes(const Basis& b) {
    std::string h;
    // Each note is added only when its case applies, in a fixed order: no cost, VAT-inclusive
    // revenue, set-apart lines, total groups, then subtotals.
    if (!b.has_cost)
        h += ui::note("文件没有成本列：营业成本、毛利、毛利率与亏损单都无从计算，这里只陈述收入。");
    if (b.vat_inclusive) h += ui::note("收入按含税金额计：文件没有不含税金额，数字里含增值税。");
    if (b.set_apart > 0)
        h += ui::note("另有 " + std::to_string(b.set_apart) + " 行作废、关闭或取消的单据（金额 " +
                      ui::wan(b.set_apart_revenue) + " 万元）不是销售，单列未计入。");
    if (!b.total_groups.empty()) {
        std::vector<std::string> names;
        for (const std::string& g : b.total_groups) names.push_back("「" + trade::esc_head(g, 16) + "」");
        h += ui::note(text::join(names, "、") + "的 " + std::to_string(b.total_group_rows) +
                      " 行是其余各组逐项的合计，未重复计入。");
    }
    if (b.subtotal_rows > 0)
        h += ui::note(std::to_string(b.subtotal_rows) +
                      " 行没有品名（或只写了类别），金额正好等于相邻各行之和，是小计行，未重复计入。");
    return h;
}

// Each index comes from intake::column_of and is negative when the field is not mapped, which is
// what the >= 0 tests throughout rely on.
Columns::Columns(const FieldMapping& res)
    : date(intake::column_of(res, "date")),
      customer(intake::column_of(res, "customer")),
      product(intake::column_of(res, "product")),
      qty(intake::column_of(res, "qty")),
      sale_price(intake::column_of(res, "sale_price")),
      sale_amount(intake::column_of(res, "sale_amount")),
      cost_price(intake::column_of(res, "cost_price")),
      cost_amount(intake::column_of(res, "cost_amount")),
      gross(intake::column_of(res, "gross")) {}

RevCost rev_cost(const Row& row, const Columns& c) {
    using intake::field_cell;
    return rev_cost_of(field_cell(row, c.qty), field_cell(row, c.sale_price), field_cell(row, c.sale_amount),
                       field_cell(row, c.cost_price), field_cell(row, c.cost_amount));
}

double gross(const Row& row, const Columns& c, double revenue, double cost) {
    return gross_of(intake::field_cell(row, c.gross), revenue, cost);
}

Figures compute(RowSpan rows, const FieldMapping& res) {
    Figures f;
    const Columns col(res);
    f.has_customer = col.customer >= 0;
    // The root-cause split needs both price columns; the price spreads need a sale price and a
    // product column.
    const bool has_prices = col.sale_price >= 0 && col.cost_price >= 0;
    const bool has_scatter = col.sale_price >= 0 && col.product >= 0;

    // A std::map, so the trend comes out in ascending order of the month key.
    std::map<std::string, std::pair<double, double>> months;  // month -> revenue, revenue − cost
    trade::Grouped<Group> products, customers;
    RootCause root;
    trade::Grouped<std::pair<std::string, std::vector<double>>> prices;
    std::string buf;

    // Only the rows basis_of kept are summed below.
    f.basis = basis_of(rows, res);
    for (std::size_t i : f.basis.rows) {
        const Row& row = rows[i];
        const auto [revenue, cost] = rev_cost(row, col);
        const double gp = gross(row, col, revenue, cost);
        f.revenue += revenue;
        f.cost += cost;
        f.gross += gp;
        ++f.n;
        if (gp < 0) {
            ++f.losses;
            // Losses are summed as a positive amount.
            f.loss_amount -= gp;
        }
        if (col.date >= 0)
            if (auto m = ui::month(intake::field_cell(row, col.date))) {
                auto& [rev, margin] = months[*m];
                rev += revenue;
                margin += revenue - cost;
            }
        const Cell& product = intake::field_cell(row, col.product);
        add(products.at(trade::group_key_view(product, buf), make_group), revenue, gp);
        if (f.has_customer)
            add(customers.at(trade::group_key_view(intake::field_cell(row, col.customer), buf), make_group), revenue, gp);
        const double sp = ui::num(intake::field_cell(row, col.sale_price));
        // The split uses revenue − cost, so a row whose gross column alone is negative is not
        // classed here. Below-price requires both prices to be positive and the sale price to be
        // under the cost price; any other loss goes to other.
        if (has_prices && revenue - cost < 0) {
            const double cp = ui::num(intake::field_cell(row, col.cost_price));
            if (sp > 0 && cp > 0 && sp < cp) {
                ++root.below_n;
                root.below_loss += cost - revenue;
            } else {
                ++root.other_n;
                root.other_loss += cost - revenue;
            }
        }
        if (has_scatter && sp > 0) {
            const std::string_view key = trade::group_key_view(product, buf);
            // Lines whose product cell is blank, which group_key_view shows as （空）, are left out
            // of the spreads, while a cell that really holds that text stays.
            if (key != "（空）" || !ops::trimmed(product).empty())
                prices.at(key, [](const std::string& k) { return std::pair<std::string, std::vector<double>>{k, {}}; })
                    .second.push_back(sp);
        }
    }

    f.margin = f.revenue != 0 ? trade::round_to(f.gross / f.revenue * 100, 1) : 0;
    f.loss_rate = f.n != 0 ? trade::round_to(static_cast<double>(f.losses) / static_cast<double>(f.n) * 100, 1) : 0;
    // Example: a 12.5 % loss rate gives round(100 ÷ 12.5) = 8, one loss in every 8 orders. A rate
    // above about 67 % would round below 2, so 2 is the floor. With no losses the value is 0.
    f.every = f.loss_rate != 0 ? std::max<long long>(2, static_cast<long long>(trade::round0(100 / f.loss_rate))) : 0;
    for (const auto& [m, v] : months)
        f.months.push_back({m, v.first / 10000, v.first != 0 ? v.second / v.first : 0});
    f.products = by_gross_desc(std::move(products.items()));
    f.customers = by_gross_desc(std::move(customers.items()));
    // The root cause stays empty without both price columns, so body_of shows no diagnosis table.
    if (has_prices) f.root = root;
    if (has_scatter) f.spreads = spreads_of(prices.items());
    return f;
}

std::vector<ui::Alert> findings(const Figures& f) {
    std::vector<ui::Alert> out;
    // Every finding depends on cost, so a sheet without cost gets none.
    if (!f.basis.has_cost) return out;
    // A loss rate of 8 % or more warns, and from 15 % on the alert is raised to bad.
    if (f.loss_rate >= 8)
        out.push_back({f.loss_rate >= 15 ? "bad" : "warn", "亏损失血",
                       "每 " + std::to_string(f.every) + " 单就有 1 单在赔钱（" + std::to_string(f.losses) + "/" +
                           std::to_string(f.n) + " 单亏，合计亏 " + ui::wan(f.loss_amount) + "万），建议定最低毛利红线。"});
    if (f.revenue != 0 && f.margin < 15)
        out.push_back({"warn", "毛利偏薄",
                       "整体毛利率 " + trade::one_decimal(f.margin) + "%，卖 100 块只赚 " + trade::whole(f.margin) + " 块。"});
    const auto low = lowest_first(f.products);
    // Only the product with the lowest gross is named, and only if that gross is negative.
    if (!low.empty() && low.front()->gross < 0) {
        const Group& worst = *low.front();
        out.push_back({"warn", "亏损产品",
                       "「" + trade::esc_head(worst.key, 16) + "」毛利为负 " + ui::wan(-worst.gross) + "万，复盘定价或停售。"});
    }
    return out;
}

std::optional<Detail> parse_detail(RowSpan rows) {
    // The header row: the one of the first six with the most header words.
    int header = -1;
    std::size_t best = 0;
    for (std::size_t r = 0; r < rows.size() && r < 6; ++r) {
        const std::size_t hits = intake::group_columns(rows[r], kSales, "detail_header").size();
        if (hits > best) {
            best = hits;
            header = static_cast<int>(r);
        }
    }
    // Fewer than two header words in the first six rows means the sheet is not read as a detail
    // sheet.
    if (best < 2) return std::nullopt;

    const Row& head = rows[static_cast<std::size_t>(header)];
    const int amount = intake::group_column(head, kSales, "detail_amount");
    // An exact industry header wins over one that only holds the word.
    int industry = intake::group_column(head, kSales, "detail_industry");
    if (industry < 0) industry = intake::group_column(head, kSales, "detail_industry_word");
    int department = -1;
    // The department header may sit in any row up to the header row, since it can be a merged
    // heading above it; the first row that has one wins.
    for (int r = 0; r <= header && department < 0; ++r)
        department = intake::group_column(rows[static_cast<std::size_t>(r)], kSales, "detail_department");
    // An amount column is required, plus at least one of department or industry to group by.
    if (amount < 0 || (department < 0 && industry < 0)) return std::nullopt;

    Detail d;
    std::unordered_map<std::string, std::size_t> dep_index, ind_index;
    std::string current;
    for (std::size_t r = static_cast<std::size_t>(header) + 1; r < rows.size(); ++r) {
        const Row& row = rows[r];
        const double amt = ui::num(cell_at(row, static_cast<std::size_t>(amount)));
        if (department >= 0) {
            std::string dep = ops::trimmed(cell_at(row, static_cast<std::size_t>(department)));
            // The department is carried down through blank cells, and this happens before the
            // zero-amount skip, so a heading row with no amount still sets the department.
            if (!dep.empty()) current = std::move(dep);
        }
        if (amt == 0) continue;
        // Rows before the first department name add only to industries.
        if (!current.empty()) add_to(d.departments, dep_index, current, amt);
        if (industry >= 0) {
            const std::string ind = ops::trimmed(cell_at(row, static_cast<std::size_t>(industry)));
            if (!ind.empty()) add_to(d.industries, ind_index, ind, amt);
        }
    }
    return d;
}

namespace {

std::string body_of(const Figures& f, std::string_view company, const std::optional<Detail>& detail, const Read& src) {
    std::string h = ui::title("盈利概览", ui::esc(company) + " · " + std::to_string(f.n) + " 笔销售");
    const bool cost = f.basis.has_cost;
    // Without cost only three cards are shown, and gross is a dash, so no margin is implied.
    const std::vector<ui::Kpi> kpis =
        cost ? std::vector<ui::Kpi>{{"营业收入", ui::wan(f.revenue), "万元", "blue"},
                                    {"营业成本", ui::wan(f.cost), "万元", "ink"},
                                    {"毛利", ui::wan(f.gross), "万元", f.gross >= 0 ? "good" : "bad"},
                                    {"毛利率", f.margin, "%", "warn"},
                                    {"订单数", static_cast<double>(f.n), "笔", "ink"},
                                    {"亏损单占比", f.loss_rate, "%", "bad"}}
             : std::vector<ui::Kpi>{{"营业收入", ui::wan(f.revenue), "万元", "blue"},
                                    {"毛利", std::string("—"), "无成本列", "ink"},
                                    {"订单数", static_cast<double>(f.n), "笔", "ink"}};
    h += ui::kpi_row(kpis);
    h += kBasisSlot;
    for (std::size_t i = 0; i < kpis.size(); ++i) {
        const std::string& label = kpis[i].label;
        // Only the cost-based cards list cost columns in their basis; revenue and order count do
        // not.
        const bool with_cost = cost && label != "营业收入" && label != "订单数";
        std::string note = label == "毛利率" ? "毛利 ÷ 营业收入" : label == "亏损单占比" ? "毛利为负的笔数 ÷ 订单数" : "";
        if (!cost && label == "毛利") note = "表里没有成本列，不计算毛利";
        // One basis is pushed per card, in card order, into the list the caller passed through
        // src.
        src.out.push_back(figure_basis(kpis[i], f.basis, src.res, src.totals, with_cost, note));
    }
    h += basis_notes(f.basis);
    if (cost) {
        h += ui::title("销售体检结论 · 老板必看");
        h += ui::alerts(findings(f));
    }

    if (cost && f.months.size() >= 2) {
        h += ui::title("月度销售 / 毛利率趋势", "（柱=销售额万元 · 线=毛利率）");
        h += ui::combo(f.months);
    }

    if (cost) {
        h += ui::title("产品盈利 TOP15（按毛利）");
        std::vector<const Group*> high;
        for (const Group& g : f.products) high.push_back(&g);
        h += group_table(high, 15);
    } else {
        // Without cost only sales can be ranked: a gross equal to revenue would read as a 100 % margin.
        h += sales_ranks(f);
    }
    // The worst table is shown only with more than 15 products; with 15 or fewer, the TOP15 table
    // already holds every product.
    if (cost && f.products.size() > 15) {
        h += ui::title("最亏产品 TOP10");
        h += group_table(lowest_first(f.products), 10);
    }

    if (cost && f.has_customer) {
        std::vector<ui::RankItem> best, worst;
        for (const Group& g : f.customers)
            if (g.gross > 0 && best.size() < 12) best.push_back({text::head(g.key, 18), g.gross / 10000, "var(--good)"});
        // Ascending order, so the biggest losses come first; only negative-gross customers are
        // listed.
        for (const Group* g : lowest_first(f.customers))
            if (g->gross < 0 && worst.size() < 12)
                worst.push_back({text::head(g->key, 18), g->gross / 10000, "var(--bad)"});
        h += split(ui::title("最赚钱客户 TOP12", "（毛利·万元）") + ui::rank(best, "万"),
                   ui::title("亏损客户 TOP12", "（毛利·万元）") + ui::rank(worst, "万"));
    }

    if (detail) {
        std::string left, right;
        if (!detail->departments.empty())
            left = ui::title("部门销售额 TOP12", "（万元·无成本口径）") +
                   ui::rank(top_of(detail->departments, 12, 16, "var(--blue)"), "万");
        if (!detail->industries.empty())
            right = ui::title("二级行业销售额 TOP12", "（万元·无成本口径）") +
                    ui::rank(top_of(detail->industries, 12, 16, "var(--navy)"), "万");
        if (!left.empty() || !right.empty()) h += split(left, right);
    }

    if (f.root) {
        const RootCause& c = *f.root;
        h += ui::title("亏损根因诊断", "（钱到底亏在哪）");
        h += ui::table({"亏损类型", "笔数", "亏损(万元)"},
                       {{"真实低价甩卖（售价&lt;成本价）", std::to_string(c.below_n), ui::wan(c.below_loss)},
                        {"其他（退货/费用/异常等）", std::to_string(c.other_n), ui::wan(c.other_loss)}});
        // The conclusion appears only when there are losses and below-cost losses are at least as
        // large as all other losses.
        if (c.below_n + c.other_n > 0 && c.below_loss >= c.other_loss)
            h += "<div style=\"margin-top:8px\">" +
                 ui::alerts({{"warn", "🟡 核心结论",
                              "亏损几乎全来自「真实低价甩卖」（" + ui::wan(c.below_loss) + "万/" + std::to_string(c.below_n) +
                                  "笔）——是定价失控，不是费用或税的问题。定一条最低毛利红线可堵住大半。"}}) +
                 "</div>";
    }

    if (f.spreads && !f.spreads->empty()) {
        std::vector<std::vector<std::string>> rows;
        for (std::size_t k = 0; k < f.spreads->size() && k < 15; ++k) {
            const Spread& s = (*f.spreads)[k];
            std::string cv = fixed(s.cv, 0) + "%";
            // A CV above 25 % is shown in red.
            if (s.cv > 25) cv = std::string("<span style=\"color:") + RED + "\">" + cv + "</span>";
            rows.push_back({trade::esc_head(s.product, 20), std::to_string(s.count), ui::fmt(s.min), ui::fmt(s.max),
                            ui::fmt(s.mean), cv});
        }
        h += ui::title("同牌号价格离散 TOP15", "（同一牌号卖出多种价·成交≥10次·CV越大越失控）");
        h += ui::table({"牌号", "成交次", "最低价", "最高价", "均价", "离散CV"}, rows);
    }
    return h;
}

}  // namespace

std::string body(const Figures& f, std::string_view company, const std::optional<Detail>& detail) {
    std::vector<dash::Basis> basis;
    const FieldMapping none;
    // Renders without a field mapping and with zero total rows; the bases pushed by body_of are
    // not handed to with_basis.
    return with_basis(body_of(f, company, detail, {none, 0, basis}), {});
}

std::string build(RowSpan rows, const FieldMapping& res, std::string_view company) {
    std::vector<dash::Basis> basis;
    // A standalone page: the bases collected while rendering are passed to with_basis.
    std::string html = body_of(compute(rows, res), company, std::nullopt, {res, total_rows(rows, res), basis});
    return ui::page("由「" + ui::esc(company) + "」销售明细本地生成 · 毛利/亏损单视图", with_basis(std::move(html), basis));
}

// The detail sheet is parsed only when given, and the section still renders when parse_detail
// finds nothing.
Section section(RowSpan rows, const FieldMapping& res, std::string_view company, std::optional<RowSpan> detail) {
    std::optional<Detail> d;
    if (detail) d = parse_detail(*detail);
    Section out{"盈利分析", "", {}};
    // body_of writes the card bases straight into out.basis.
    out.html = body_of(compute(rows, res), company, d, {res, total_rows(rows, res), out.basis});
    return out;
}

}  // namespace hj::dash::sales
