/*
 * Reads a trading company's purchase ledgers and turns them into the 采购/汇率 section. parse finds
 * where the data starts, builds one label per column from the header rows above it, locates each
 * field through the purchase-ledger column groups, and carries supplier, currency, status and
 * hedging text down into continuation rows. compute splits the parsed records into foreign (a
 * currency is given) and domestic purchases, sums totals, unhedged amounts, letter-of-credit
 * statuses and per-supplier amounts, and keeps each supplier's last positive price per product to
 * measure price gaps. body renders those figures, using norm_co and is_related to star suppliers
 * that look like sales customers, and section ties the steps together.
 */
#include "dashboards/trade/purchase.hpp"

#include <algorithm>
#include <unordered_map>

#include "core/format.hpp"
#include "core/text.hpp"
#include "dashboards/ops/sheet.hpp"
#include "dashboards/trade/common.hpp"
#include "intake/recognise.hpp"

namespace hj::dash::purchase {

namespace {

// Indexes both col[] and FIELD_GROUPS, so the enum order must match the order of the group names
// below; FIELD_COUNT sizes both arrays.
enum Field { SUPPLIER, CURRENCY, PRODUCT, QTY, PRICE, STATUS, LOCK, FIELD_COUNT };

// The column groups of the purchase ledger each field is found by.
constexpr std::string_view FIELD_GROUPS[FIELD_COUNT] = {"supplier", "currency", "product", "qty", "price", "status", "lock"};

// Tried in this order and only the first match is stripped, so the longer suffixes must come
// before 公司: "X有限公司" loses "有限公司" and becomes "X", not "X有限".
const char* const ORG_SUFFIXES[] = {"有限责任公司", "股份有限公司", "有限公司", "公司", "厂", "集团"};

// Fixed rate the exposure is valued at, yuan per dollar, and the move it is shown for.
constexpr double RATE_CNY = 6.9;
// The swing is unhedged ÷ 10000 × RATE_CNY × MOVE in 万元; for example 1,000,000 unhedged units give
// 100 × 6.9 × 0.01 = 6.9 万元.
constexpr double MOVE = 0.01;
// Percent of domestic purchases that the largest domestic supplier must exceed before the 采购集中
// alert is shown.
constexpr double CONCENTRATED_SHARE = 40;
// Prices below this fraction of a product's median are dropped before the gap is measured; with a
// median of 10, any price under 3 is left out.
constexpr double OUTLIER_BELOW_MEDIAN = 0.3;
// Colours for the status donut, handed out by rank and reused from the start when there are more
// than five statuses.
const char* const STATUS_COLOURS[] = {"var(--bad)", "var(--warn)", "var(--good)", "var(--blue)", "var(--sub)"};

// A number, or a text of an optional minus, digits and commas and an optional fraction.
bool numeric(const Cell& c) {
    // Native numbers count at once; other non-text cells never count. Text is trimmed and then
    // checked in full. Digits and commas may appear in any order, and a fraction needs at least
    // one digit after the point, so "1,234.5" and "-3" pass while "1." and "12kg" do not.
    if (is_number(c)) return true;
    if (!is_text(c)) return false;
    const std::u32string s = text::to_u32(text::trim(text_of(c)));
    std::size_t i = 0;
    if (i < s.size() && s[i] == U'-') ++i;
    const std::size_t start = i;
    while (i < s.size() && (text::is_digit(s[i]) || s[i] == U',')) ++i;
    if (i == start) return false;
    if (i < s.size() && s[i] == U'.') {
        const std::size_t frac = ++i;
        while (i < s.size() && text::is_digit(s[i])) ++i;
        if (i == frac) return false;
    }
    return i == s.size();
}

// The index maps each key to its position in the list, so a first-seen key is appended with 0 and
// later amounts are added in place, keeping first-appearance order.
void add_to(Totals& list, std::unordered_map<std::string, std::size_t>& index, const std::string& key, double v) {
    auto [it, fresh] = index.try_emplace(key, list.size());
    if (fresh) list.emplace_back(key, 0.0);
    list[it->second].second += v;
}

// Works on a copy. The stable sort keeps equal amounts in first-appearance order, and the result
// is cut to at most n entries.
Totals largest(Totals list, std::size_t n) {
    std::stable_sort(list.begin(), list.end(), [](const auto& a, const auto& b) { return a.second > b.second; });
    if (list.size() > n) list.resize(n);
    return list;
}

// Both ASCII and full-width brackets count, so "（上海）" and "(上海)" are treated the same.
bool open_bracket(char32_t c) { return c == U'(' || c == U'（'; }
bool close_bracket(char32_t c) { return c == U')' || c == U'）'; }

}  // namespace

std::vector<Purchase> parse(RowSpan rows) {
    std::vector<Purchase> out;
    // Used when no row holds two numeric cells: rows 0 and 1 are then taken as headers.
    std::size_t start = 2;
    for (std::size_t r = 0; r < rows.size(); ++r) {
        int n = 0;
        for (const Cell& c : rows[r])
            if (numeric(c) && ++n >= 2) break;
        if (n >= 2) {
            start = r;
            break;
        }
    }
    // Only the first six rows set the width, so a column that appears only further down gets no
    // label.
    std::size_t width = 0;
    for (std::size_t r = 0; r < rows.size() && r < 6; ++r) width = std::max(width, rows[r].size());

    std::vector<std::string> labels(width);  // the lowest header level wins
    for (std::size_t j = 0; j < width; ++j)
        for (std::size_t r = 0; r < start && r < rows.size(); ++r) {
            std::string t = ops::trimmed(cell_at(rows[r], j));
            if (!t.empty()) labels[j] = std::move(t);
        }
    int col[FIELD_COUNT];
    for (int f = 0; f < FIELD_COUNT; ++f) col[f] = intake::group_column(labels, intake::PURCHASE_LEDGER, FIELD_GROUPS[f]);
    // Without a supplier or quantity column no record can be formed, so the sheet yields nothing.
    // Every other field is optional.
    if (col[SUPPLIER] < 0 || col[QTY] < 0) return out;

    // A missing optional column reads as one shared empty cell, so its trimmed text is empty and
    // carry never overwrites anything.
    auto cell = [&](const Row& row, Field f) -> const Cell& {
        static const Cell none;
        return col[f] < 0 ? none : cell_at(row, static_cast<std::size_t>(col[f]));
    };
    // Overwrites only with non-empty text, so a blank cell inherits the value from the row above.
    // This lets continuation rows share one supplier, currency, status and hedging method.
    auto carry = [&](const Row& row, Field f, std::string& value) {
        std::string t = ops::trimmed(cell(row, f));
        if (!t.empty()) value = std::move(t);
    };
    std::string supplier, currency, status, lock;
    for (std::size_t r = start; r < rows.size(); ++r) {
        const Row& row = rows[r];
        std::string product = ops::trimmed(cell(row, PRODUCT));
        const double qty = ui::num(cell(row, QTY));
        // Rows with neither a quantity nor a product are skipped before carry runs, so they do not
        // change any carried value.
        if (qty == 0 && product.empty()) continue;
        carry(row, SUPPLIER, supplier);
        carry(row, CURRENCY, currency);
        carry(row, STATUS, status);
        carry(row, LOCK, lock);
        // Lines that come before the first supplier name are dropped, because there is nothing to
        // carry into them.
        if (supplier.empty()) continue;
        const double price = ui::num(cell(row, PRICE));
        out.push_back({supplier, currency, std::move(product), qty, price, qty * price, status, lock});
    }
    return out;
}

// Removes each bracketed span that has a closing bracket; an unclosed opening bracket is kept as
// an ordinary character. The name is then trimmed, one suffix is removed and it is trimmed again,
// so "X（上海）有限公司" becomes "X".
std::string norm_co(std::string_view name) {
    const std::u32string s = text::to_u32(name);
    std::u32string kept;
    for (std::size_t i = 0; i < s.size(); ++i) {
        if (open_bracket(s[i])) {
            std::size_t j = i + 1;
            while (j < s.size() && !close_bracket(s[j])) ++j;
            if (j < s.size()) {
                i = j;
                continue;
            }
        }
        kept.push_back(s[i]);
    }
    std::string out = text::trim(text::from_u32(kept));
    for (const char* suffix : ORG_SUFFIXES)
        if (text::ends_with(out, suffix)) {
            out.resize(out.size() - std::string_view(suffix).size());
            break;
        }
    return text::trim(out);
}

bool is_related(std::string_view name, const std::vector<std::string>& customers_normalised) {
    const std::string n = norm_co(name);
    // A supplier whose whole name is a bracket or a suffix normalises to empty and is never marked
    // as related.
    if (n.empty()) return false;
    for (const std::string& c : customers_normalised) {
        if (c.empty()) continue;  // an empty name is contained in every name
        if (text::contains(n, c) || text::contains(c, n)) return true;
    }
    return false;
}

// The three index maps serve the foreign-supplier, status and domestic-supplier Totals lists
// through add_to.
Figures compute(const PurchaseSheets& sheets) {
    Figures f;
    std::unordered_map<std::string, std::size_t> fsup, stat, dsup;
    // product -> (supplier -> last positive price), both in first-appearance order
    std::vector<std::pair<std::string, Totals>> prices;
    std::unordered_map<std::string, std::size_t> pindex;
    std::vector<std::unordered_map<std::string, std::size_t>> sindex;
    for (const NamedRows& sheet : sheets)
        for (const Purchase& p : parse(sheet.rows)) {
            // A non-empty currency marks the record as foreign; its amount stays in that currency
            // and is never converted here.
            if (!p.currency.empty()) {
                f.foreign = true;
                f.foreign_total += p.amt;
                // An empty hedging cell also counts as unhedged, so sheets without a lock column
                // report their whole foreign total as exposure.
                if (p.lock.empty() || text::contains(p.lock, "不锁")) f.unhedged += p.amt;
                add_to(f.foreign_suppliers, fsup, p.supplier, p.amt);
                // Statuses are tallied only for foreign purchases, since the letter-of-credit
                // donut belongs to the foreign block.
                add_to(f.statuses, stat, p.status.empty() ? std::string("未标注") : p.status, p.amt);
            } else {
                f.domestic = true;
                f.domestic_total += p.amt;
                add_to(f.domestic_suppliers, dsup, p.supplier, p.amt);
            }
            // Only positive prices are recorded. sindex runs parallel to prices and maps supplier
            // to position for each product.
            if (!p.product.empty() && p.price > 0) {
                auto [it, fresh] = pindex.try_emplace(p.product, prices.size());
                if (fresh) {
                    prices.emplace_back(p.product, Totals{});
                    sindex.emplace_back();
                }
                auto [s, sfresh] = sindex[it->second].try_emplace(p.supplier, prices[it->second].second.size());
                if (sfresh) prices[it->second].second.emplace_back(p.supplier, 0.0);
                // Assignment, not addition: a supplier's later line for the same product replaces
                // its earlier price, so the last price counts.
                prices[it->second].second[s->second].second = p.price;
            }
        }
    for (const auto& [product, by_supplier] : prices) {
        std::vector<double> list;
        for (const auto& [s, price] : by_supplier) list.push_back(price);
        std::sort(list.begin(), list.end());
        // For an even count this takes the upper middle value. Example: prices 2, 8, 10, 12 give a
        // median of 10 and a cutoff of 3, so 2 is dropped. The gap is (12 − 8) ÷ 8 × 100 = 50 %,
        // with 4 suppliers counted.
        const double median = list[list.size() / 2];
        std::vector<double> kept;
        for (double p : list)
            if (p >= OUTLIER_BELOW_MEDIAN * median) kept.push_back(p);
        // A product needs two kept prices that differ; a product sold by one supplier, or at one
        // price, yields no gap.
        if (kept.size() < 2 || !(kept.front() > 0) || !(kept.front() < kept.back())) continue;
        f.gaps.push_back({product, kept.front(), kept.back(), (kept.back() - kept.front()) / kept.front() * 100,
                          static_cast<long long>(list.size())});
    }
    // Stable sort, so products with equal gaps keep their first-appearance order.
    std::stable_sort(f.gaps.begin(), f.gaps.end(), [](const Gap& a, const Gap& b) { return a.gap > b.gap; });
    return f;
}

std::string body(const Figures& f, const std::vector<std::string>& customers_normalised) {
    std::string h;
    if (f.foreign) {
        const double t = f.foreign_total, u = f.unhedged;
        // The same swing appears in the alert text (whole) and on the card (round0).
        const std::string swing = trade::whole(u / 10000 * RATE_CNY * MOVE);
        // When the foreign total is zero the share shows as 0 instead of dividing by zero.
        const std::string share = t != 0 ? trade::whole(u / t * 100) : std::string("0");
        h += ui::title("汇率敞口（外贸）", "（原币·万美元）");
        h += ui::kpi_row({
            {"外贸采购", ui::wan(t), "万美元", "blue"},
            {"未锁汇敞口", ui::wan(u), "万美元", "bad"},
            {"未锁汇占比", share, "%", "bad"},
            {"汇率波动1%", trade::round0(u / 10000 * RATE_CNY * MOVE), "万元", "warn"},
        });
        h += ui::alerts({{"bad", "汇率裸奔",
                          "外贸采购 " + ui::wan(t) + "万美元，其中 " + ui::wan(u) + "万未锁汇——人民币每波动 1% ≈ 盈亏 " +
                              swing + "万，建议定锁汇规则。"}});
        const double pct = t != 0 ? trade::round0(u / t * 100) : 0;
        h += ui::gauge(pct, "未锁汇 " + ui::wan(u) + " 万美元 / 占 " + trade::whole(pct) + "%");
        std::vector<ui::Segment> segs;
        // With n equal to the full size, largest only sorts the statuses by amount without
        // dropping any.
        const Totals statuses = largest(f.statuses, f.statuses.size());
        for (std::size_t k = 0; k < statuses.size(); ++k)
            segs.push_back({statuses[k].second, STATUS_COLOURS[k % std::size(STATUS_COLOURS)],
                            statuses[k].first + " · " + ui::wan(statuses[k].second) + "万$"});
        h += ui::title("开证状态分布", "（万美元）") + ui::donut(segs);
        std::vector<ui::RankItem> items;
        // Amounts are divided by 10000 to show 万, in the original currency.
        for (const auto& [name, amt] : largest(f.foreign_suppliers, 12))
            items.push_back({text::head(name, 18), amt / 10000, "var(--navy)"});
        h += ui::title("外贸供应商集中度 TOP12", "（万美元）") + ui::rank(items, "万$");
    }
    if (f.domestic) {
        const Totals top = largest(f.domestic_suppliers, 12);
        std::vector<ui::RankItem> items;
        std::vector<bool> related;
        for (const auto& [name, amt] : top) {
            // Suspected related suppliers get a ★ and a shorter 16-character name, which leaves
            // room for the mark, and are drawn in the bad colour.
            related.push_back(is_related(name, customers_normalised));
            if (related.back())
                items.push_back({"★" + text::head(name, 16), amt / 10000, "var(--bad)"});
            else
                items.push_back({text::head(name, 18), amt / 10000, "var(--blue)"});
        }
        h += ui::title("内贸供应商集中度 TOP12", "（万元 · ★=疑似关联方）") + ui::rank(items, "万");
        // Example: a top supplier with 500万 out of a 1000万 domestic total has a 50 % share, which
        // exceeds 40, so the alert fires. related[0] belongs to top[0] because both come from the
        // same loop.
        if (f.domestic_total != 0 && !top.empty() && top[0].second / f.domestic_total * 100 > CONCENTRATED_SHARE)
            h += ui::alerts({{"warn", "采购集中",
                              "最大供应商「" + trade::esc_head(top[0].first, 16) + "」占内贸采购 " +
                                  trade::whole(top[0].second / f.domestic_total * 100) + "%" +
                                  (related[0] ? "（疑似关联方，需专项额度管理）" : "") + "。"}});
    }
    if (!f.gaps.empty()) {
        std::vector<std::vector<std::string>> rows;
        // At most 15 products are listed, taken from gaps already sorted largest first.
        for (std::size_t k = 0; k < f.gaps.size() && k < 15; ++k) {
            const Gap& g = f.gaps[k];
            rows.push_back({trade::esc_head(g.product, 18), ui::fmt(g.lowest), ui::fmt(g.highest),
                            "<span class=\"neg\">" + fixed(g.gap, 0) + "%</span>", std::to_string(g.suppliers) + "家"});
        }
        h += ui::title("同牌号多供应商比价 TOP15", "（同一牌号不同供应商价差·议价空间·点表头排序）");
        h += ui::table({ui::Column("牌号", false), "最低价", "最高价", "价差%", ui::Column("供应商数", false)}, rows);
    }
    // Shown only when no foreign, domestic or gap block produced any output.
    if (h.empty()) h = ui::title("采购/汇率", "未解析到采购明细");
    return h;
}

Section section(const PurchaseSheets& sheets, std::string_view, const std::vector<std::string>& customers) {
    std::vector<std::string> normalised;
    normalised.reserve(customers.size());
    // Customer names are normalised once here, so is_related compares normalised names on both
    // sides.
    for (const std::string& c : customers) normalised.push_back(norm_co(c));
    return {"采购/汇率", body(compute(sheets), normalised)};
}

}  // namespace hj::dash::purchase
