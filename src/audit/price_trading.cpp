/*
 * Computes two price and trading workpapers from invoice lines. WP-C01 prices related-party
 * purchases against the median third-party price for the same normalised spec and period, then
 * totals the overpayment. WP-C03 adds up purchases and sales per counterparty and year, and grades
 * round-trip trading by each side's share of the year. Both rely on PartyLookup for status,
 * display names and keys. spec_text normalises product names so that spelling variants fall into
 * one group.
 */
#include "audit/price_trading.hpp"

#include <algorithm>
#include <cstddef>
#include <map>
#include <optional>
#include <unordered_map>
#include <utility>
#include <vector>

#include "audit/values.hpp"
#include "core/format.hpp"
#include "core/text.hpp"
#include "workbench/components.hpp"

namespace hj::audit {

namespace {

using workbench::Col;

// Caps the WP-C01 table. The note literally says 60, so keep the two in step.
constexpr std::size_t kC01Rows = 60;
constexpr std::size_t kC03Rows = 80;
// The comparison is strict, so a deviation of exactly 5% is not marked.
constexpr double kDeviationMark = 0.05;  // above this the price gap is marked
// A benchmark resting on fewer than three third-party prices is shown as "WEAK".
constexpr std::size_t kStrongBenchmark = 3;  // prices needed for an "OK" benchmark

// Upper case for the letters product texts carry: ASCII, full-width Latin, Latin-1,
// Greek and Cyrillic.
char32_t upper_cp(char32_t c) {
    // ASCII and full-width Latin letters each sit 32 code points above their capitals.
    if (c >= U'a' && c <= U'z') return c - 32;
    if (c >= 0xFF41 && c <= 0xFF5A) return c - 32;                  // ａ–ｚ
    // Latin-1 à–þ map to À–Þ by subtracting 32. ÷ is excluded because it is not a letter.
    if ((c >= 0xE0 && c <= 0xFE && c != 0xF7)) return c - 32;        // à–þ except ÷
    if (c >= 0x3B1 && c <= 0x3C9 && c != 0x3C2) return c - 32;       // α–ω except final ς
    // Final sigma has no capital of its own, so it maps to Σ like σ does.
    if (c == 0x3C2) return 0x3A3;                                    // ς -> Σ
    if (c >= 0x430 && c <= 0x44F) return c - 32;                     // а–я
    // Cyrillic ѐ–џ have their capitals 80 code points lower, at Ѐ–Џ.
    if (c >= 0x450 && c <= 0x45F) return c - 80;                     // ѐ–џ
    return c;
}

struct PricedLine {
    std::string spec;
    std::string q;
    double price = 0;
    double qty = 0;
    std::string sup;
    Cell no;
    Date date;
    double amt = 0;
};

std::optional<PricedLine> priced_line(const Record& r, const PartyLookup& parties) {
    auto price = num(r.get("price"));
    auto qty = num(r.get("qty"));
    auto d = date(r.get("date"));
    // A line is dropped when its price or quantity is missing or zero, or when it has no date.
    if (!price || !qty || *price == 0 || *qty == 0 || !d) return std::nullopt;
    PricedLine p;
    p.spec = spec_text(name_text(r.get("product")));
    // A product that normalises to an empty spec cannot be matched, so the line is dropped.
    if (p.spec.empty()) return std::nullopt;
    p.q = q(d);
    p.price = *price;
    p.qty = *qty;
    p.sup = parties.display(name_text(r.get("seller")));
    p.no = r.get("invoice_no");
    p.date = *d;
    auto amt = num(r.get("amount"));
    // Falls back to price × quantity when the amount is missing or zero. For example, 12.5 × 4
    // gives 50.
    p.amt = (amt && *amt != 0) ? *amt : *price * *qty;
    return p;
}

struct Benchmark {
    double m = 0;
    std::size_t n = 0;
};

// The 0x1F separator stops two different pairs from concatenating into the same key.
std::string bench_key(const std::string& spec, const std::string& q) { return spec + '\x1f' + q; }

std::string marked(bool bad, const std::string& inner) {
    return std::string("<span class=\"") + (bad ? "bad" : "") + "\">" + inner + "</span>";
}

}  // namespace

// Removes white space and uppercases, so "ab 12" and "AB12" produce the same spec.
std::string spec_text(const std::string& product) {
    std::u32string u = text::to_u32(text::remove_space(product));
    for (auto& c : u) c = upper_cp(c);
    return text::from_u32(u);
}

// The list must not be empty. With an even count, the two middle values are averaged: {3, 1, 4, 2}
// sorts to 1, 2, 3, 4 and gives 2.5.
double median(std::vector<double> prices) {
    std::sort(prices.begin(), prices.end());
    std::size_t n = prices.size();
    if (n % 2) return prices[n / 2];
    return (prices[n / 2 - 1] + prices[n / 2]) / 2;
}

Panel wp_c01(const Lines& purchases, const PartyLookup& parties) {
    std::vector<PricedLine> tested;
    std::unordered_map<std::string, std::vector<double>> pool;
    std::size_t pool_n = 0, held = 0;
    for (const Record& r : purchases) {
        auto p = priced_line(r, parties);
        if (!p) continue;
        // Status is looked up by display name. Confirmed lines are tested, candidates are held
        // aside and all others feed the benchmark pool.
        std::string st = parties.status(p->sup);
        if (st == "confirmed") {
            tested.push_back(std::move(*p));
        } else if (st == "candidate") {
            ++held;
        } else {
            pool[bench_key(p->spec, p->q)].push_back(p->price);
            ++pool_n;
        }
    }

    Panel panel;
    // With no third-party lines, the panel returns early with no table and no metrics.
    if (pool_n == 0) {
        panel.status = "缺数据";
        panel.html = workbench::note(
            "<b>无独立第三方采购样本</b>，本底稿无法定量。这本身就是一条结论：公司刻意使采购无可比价格。"
            "主证据请改用 WP-C02（价差覆盖法）。");
        return panel;
    }

    std::unordered_map<std::string, Benchmark> bench;
    for (auto& [k, prices] : pool) bench[k] = Benchmark{median(prices), prices.size()};

    // Sorting by descending amount makes the capped table show the largest lines. Ties keep input
    // order.
    std::stable_sort(tested.begin(), tested.end(), [](const PricedLine& a, const PricedLine& b) { return a.amt > b.amt; });

    double over_total = 0;
    std::size_t matched = 0, no_bench = 0;
    std::vector<std::vector<std::string>> rows;
    for (const auto& t : tested) {
        auto it = bench.find(bench_key(t.spec, t.q));
        if (it == bench.end()) {
            ++no_bench;
            continue;
        }
        ++matched;
        const Benchmark& b = it->second;
        std::optional<double> dev;
        // The deviation is left unset when the median is zero. The cell then shows pct of an empty
        // value and is not marked.
        if (b.m != 0) dev = (t.price - b.m) / b.m;
        // For example, price 11, median 10 and quantity 100 give an overpayment of 100. Cheaper
        // lines give negative values, which net against the total.
        double over = (t.price - b.m) * t.qty;
        over_total += over;
        // Only the first 60 matched lines are displayed, but every matched line counts in the
        // totals.
        if (rows.size() < kC01Rows) {
            rows.push_back({
                "<span class=\"mono\">" + esc(t.no) + "</span>",
                iso_date(t.date),
                esc(t.sup),
                esc(text::head(t.spec, 18)),
                fmt(t.qty),
                fmt(t.price),
                fmt(b.m),
                marked(dev.value_or(0) > kDeviationMark, pct(dev)),
                marked(over > 0, fmt(over)),
                b.n >= kStrongBenchmark ? "OK" : "WEAK",
            });
        }
    }

    std::string n = "第三方样本 <b>" + std::to_string(pool_n) + "</b> 行 / 关联方 <b>" + std::to_string(tested.size()) +
                    "</b> 行；其中 <b>" + std::to_string(matched) + "</b> 行匹配到同规格同期基准，<b>" +
                    std::to_string(no_bench) + "</b> 行无基准（不计入定量）。匹配部分测算多付 <b class=\"bad\">" +
                    fmt(over_total) + "</b>。";
    if (held)
        n += "\u3000另有 <b>" + std::to_string(held) +
             "</b> 行来自 WP-A01 的待核实候选，<b>既未作基准也未作被测对象</b>——若确认为关联方，多付金额还会上升。";
    if (tested.size() > kC01Rows) n += "\u3000表内只列金额最大的 60 行，完整清单请导出底稿包。";
    n += "<br><b>复核提示</b>：规格归并规则须由现场工程人员书面确认并记入本底稿复核栏；无基准占比过高时本底稿降级为辅助，主证据改用 WP-C02。";

    // "ok" requires at least one matched line. Otherwise the panel is marked "缺数据" even though the
    // note is still shown.
    panel.status = matched ? "ok" : "缺数据";
    panel.html = workbench::table({"发票号", "日期", "供应商", "规格", {"数量", "num"}, {"关联方单价", "num"},
                                   {"第三方中位价", "num"}, {"偏离率", "num"}, {"多付金额", "num"}, "基准质量"},
                                  rows) +
                 workbench::note(n);
    panel.metrics["C01多付金额"] = over_total;
    panel.metrics["C01匹配行数"] = matched;
    panel.metrics["C01无基准行数"] = no_bench;
    panel.metrics["C01悬置行数"] = held;
    return panel;
}

namespace {

struct TradeCell {
    double p = 0;
    double s = 0;
};

}  // namespace

// Purchases are keyed by seller and sales by buyer. A counterparty on both sides therefore shares
// one cell per year.
Panel wp_c03(const Lines& purchases, const Lines& sales, const PartyLookup& parties) {
    std::unordered_map<std::string, std::string> names;  // key -> display name
    // (year, key) -> cell, in first-appearance order.
    std::vector<std::pair<std::pair<int, std::string>, TradeCell>> cells;
    std::map<std::pair<int, std::string>, std::size_t> at;
    std::map<int, TradeCell> year_total;

    auto add = [&](const Lines& lines, const char* field, bool purchase) {
        for (const Record& r : lines) {
            auto d = date(r.get("date"));
            auto amt = num(r.get("amount"));
            // A line is skipped when it has no date or no amount, or when the amount is zero.
            if (!d || !amt || *amt == 0) continue;
            std::string written = name_text(r.get(field));
            std::string k = parties.key(written);
            std::string shown = parties.display(written);
            auto [nit, fresh] = names.try_emplace(k, shown);
            if (!fresh) keep_longer(nit->second, shown);
            // Maps (year, key) to a slot in cells. This keeps first-appearance order for output
            // and gives fast lookup.
            auto [cit, made] = at.try_emplace({d->year, k}, cells.size());
            if (made) cells.push_back({{d->year, k}, {}});
            TradeCell& c = cells[cit->second].second;
            TradeCell& y = year_total[d->year];
            (purchase ? c.p : c.s) += *amt;
            (purchase ? y.p : y.s) += *amt;
        }
    };
    add(purchases, "seller", true);
    add(sales, "buyer", false);

    struct Line {
        int year;
        std::string name;
        std::string key;
        double p, s, big;
    };
    std::vector<Line> lines;
    for (const auto& [yk, c] : cells) {
        // A cell whose combined amounts net to zero or below, for example through credit notes, is
        // not listed.
        if (c.p + c.s <= 0) continue;
        lines.push_back({yk.first, names[yk.second], yk.second, c.p, c.s, std::max(c.p, c.s)});
    }
    // Sorts by ascending year, then by the larger side descending. Name and key break ties so the
    // order does not depend on map iteration.
    std::sort(lines.begin(), lines.end(), [](const Line& a, const Line& b) {
        if (a.year != b.year) return a.year < b.year;
        if (a.big != b.big) return a.big > b.big;
        if (a.name != b.name) return a.name < b.name;
        return a.key < b.key;
    });

    std::vector<std::vector<std::string>> rows;
    for (const auto& l : lines) {
        // The cap applies across all years. Because of the year-first sort, later years may be cut
        // off entirely.
        if (rows.size() >= kC03Rows) break;
        const TradeCell& y = year_total[l.year];
        // A share is zero when the year has no total on that side.
        double ps = y.p != 0 ? l.p / y.p : 0;
        double ss = y.s != 0 ? l.s / y.s : 0;
        std::string verdict = "单向";
        // A counterparty with trade on only one side is "单向". Otherwise both shares above 0.5 give
        // "高度对倒" and both above 0.3 give "显著对倒". For example, shares of 0.6 and 0.4 give "显著对倒".
        if (l.p != 0 && l.s != 0) {
            if (ps > 0.5 && ss > 0.5)
                verdict = "<span class=\"gb g-todo\">高度对倒</span>";
            else if (ps > 0.3 && ss > 0.3)
                verdict = "<span class=\"gb g-dir\">显著对倒</span>";
            else
                verdict = "双向往来";
        }
        // Net outflow is purchases minus sales, so it is negative when the client sells more to
        // the counterparty than it buys.
        rows.push_back({std::to_string(l.year), esc(l.name), fmt(l.p), pct(ps), fmt(l.s), pct(ss), fmt(l.p - l.s), verdict});
    }

    Panel panel;
    // The status is "ok" even when no rows qualify.
    panel.status = "ok";
    panel.html = workbench::table({"年度", "对手方", {"采购额", "num"}, {"占年采购", "num"}, {"销售额", "num"},
                                   {"占年销售", "num"}, {"净流出", "num"}, "判断"},
                                  rows) +
                 workbench::note("高度对倒的年度，必须调取该年度全部出入库磅单与物流单据。若无物流证据，性质将从「定价不公允」升级为「交易真实性存疑」。");
    return panel;
}

}  // namespace hj::audit
