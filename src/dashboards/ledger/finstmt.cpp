// Reading the three statements by item name, and the health check made of them.
#include "dashboards/ledger/finstmt.hpp"

#include <algorithm>
#include <array>
#include <cmath>

#include "core/format.hpp"
#include "core/text.hpp"
#include "dashboards/basis.hpp"
#include "dashboards/generators.hpp"
#include "dashboards/ledger/figures.hpp"
#include "dashboards/ui.hpp"
#include "intake/header.hpp"

namespace hj::dash::finstmt {

// The index maps a name to its slot in items_, so the first set fixes the item's place and later
// sets overwrite only the amount.
void Items::set(const std::string& name, double amount) {
    auto [it, fresh] = index_.emplace(name, items_.size());
    if (fresh) items_.emplace_back(name, amount);
    else items_[it->second].second = amount;
}

// Items of other are set one by one, so a name already present keeps its place but takes other's
// amount: for a shared name, the sheet merged last wins.
void Items::merge(const Items& other) {
    for (const auto& [name, amount] : other.items_) set(name, amount);
}

// Exact names go through the index, candidate by candidate. Only then does a substring search run,
// again candidate by candidate over items in first-met order. With no exact 货币资金, an item 货币资金合计
// would match. Nothing found gives 0.
double Items::get(std::initializer_list<std::string_view> candidates) const {
    for (std::string_view c : candidates)
        if (auto it = index_.find(std::string(c)); it != index_.end()) return items_[it->second].second;
    for (std::string_view c : candidates)
        for (const auto& [name, amount] : items_)
            if (text::contains(name, c)) return amount;
    return 0.0;
}

namespace {

// Header words that mark an amount column; find_header needs one of these, or a period, on the
// same row as an item-name word.
constexpr std::array<std::string_view, 12> AMT_KEYS = {"期末余额", "本年累计金额", "期末数",   "本期金额",
                                                       "年末余额", "年初余额",     "本月金额", "年初数",
                                                       "上年金额", "上期金额",     "累计金额", "余额"};
constexpr std::array<std::string_view, 4> CURRENT_WORDS = {"期末余额", "期末数", "本期金额", "年末余额"};
constexpr std::array<std::string_view, 5> COMPARISON_WORDS = {"年初余额", "本月金额", "年初数", "上年金额", "上期金额"};
// Titles of the right half of a two-half balance sheet, matched by containment; 资产 must instead
// equal the whole squeezed cell.
constexpr std::array<std::string_view, 3> LIABILITY_WORDS = {"负债和所有者权益", "负债及所有者权益", "负债和股东权益"};
constexpr std::array<std::string_view, 4> BALANCE_NAME_WORDS = {"资产", "负债和所有者权益", "负债及所有者权益",
                                                                "负债和股东权益"};
// Either word marks the header of an income or cash-flow statement; 行次 alone is enough, and
// parse_flat then falls back to column 0 for names.
constexpr std::array<std::string_view, 2> FLAT_NAME_WORDS = {"项目", "行次"};

bool contains_any(std::string_view s, std::span<const std::string_view> words) {
    return std::any_of(words.begin(), words.end(), [&](std::string_view w) { return text::contains(s, w); });
}

// Cell text without blanks or ideographic spaces: 资        产 reads 资产.
std::string squeeze(const Cell& c) {
    std::string out;
    const std::string t = cell_text(c);
    std::size_t i = 0;
    while (i < t.size()) {
        std::size_t at = i;
        char32_t cp = text::next_cp(t, i);
        if (cp != U' ' && cp != U'\u3000') out.append(t, at, i - at);
    }
    return text::trim(out);
}

// Outline numbering in front of an item name: 一、 （一） (1) and blanks. 减 and 加 stay.
std::string item_name(const Cell& c) {
    // Leading characters in this set are dropped one by one until another character appears:
    // （一）营业收入 and 一、营业收入 both become 营业收入, while 减：营业成本 keeps its prefix.
    static const std::u32string lead = U"一二三四五六七八九十、（）()\u3000 ";
    std::u32string s = text::to_u32(squeeze(c));
    std::size_t k = 0;
    while (k < s.size() && lead.find(s[k]) != std::u32string::npos) ++k;
    return text::trim(text::from_u32(s.substr(k)));
}

struct Header {
    int row = -1;
    std::vector<std::string> texts;
};

Header find_header(std::span<const Row> rows, std::span<const std::string_view> names) {
    // Only the first 12 rows are searched; a row qualifies when a cell squeezes to exactly one of
    // names and a cell holds an amount word or reads as a period.
    const std::size_t scan = std::min<std::size_t>(12, rows.size());
    for (std::size_t i = 0; i < scan; ++i) {
        bool name = false, amount = false;
        for (const Cell& c : rows[i]) {
            const std::string s = squeeze(c);
            name = name || std::find(names.begin(), names.end(), s) != names.end();
            amount = amount || contains_any(s, AMT_KEYS) || intake::period_key(s) > 0;
        }
        if (name && amount) {
            Header h{static_cast<int>(i), {}};
            for (const Cell& c : rows[i]) h.texts.push_back(text::trim(cell_text(c)));
            return h;
        }
    }
    return {};
}

struct AmountCols {
    int current = -1;
    int comparison = -1;
};

AmountCols pick_amount_cols(std::span<const std::string> texts) {
    AmountCols a;
    for (std::size_t i = 0; i < texts.size(); ++i) {
        const std::string s = squeeze(Cell(texts[i]));
        // A cumulative column counts as current unless it mentions 占, which marks a share. The
        // first current column wins; because of the else, a column that fills current is never
        // also taken as comparison.
        if (a.current < 0 && (contains_any(s, CURRENT_WORDS) || (text::contains(s, "累计金额") && !text::contains(s, "占"))))
            a.current = static_cast<int>(i);
        else if (a.comparison < 0 && contains_any(s, COMPARISON_WORDS))
            a.comparison = static_cast<int>(i);
    }
    // Columns titled by period (2019 年 12 月 31 日 | 2018 年 12 月 31 日): the latest is current.
    if (a.current < 0) {
        // Reached only when no header word named a current column; the period columns may also
        // fill a comparison the words left empty.
        const intake::PeriodColumns p = intake::period_columns(texts);
        a.current = p.current;
        if (a.comparison < 0) a.comparison = p.comparison;
    }
    return a;
}

// Rows after the header are read in order. The first row for a name fixes its amount, and later
// rows with that name are skipped. Rows with no name, or with an empty or missing amount cell, are
// skipped rather than read as 0.
void scan_items(std::span<const Row> rows, int header, int name_col, int amt_col, Items& out) {
    for (std::size_t r = static_cast<std::size_t>(header) + 1; r < rows.size(); ++r) {
        const Row& row = rows[r];
        if (static_cast<std::size_t>(name_col) >= row.size()) continue;
        const std::string name = item_name(row[name_col]);
        if (name.empty() || out.has(name)) continue;
        if (static_cast<std::size_t>(amt_col) >= row.size() || is_empty(row[amt_col])) continue;
        out.set(name, ui::num(row[amt_col]));
    }
}

}  // namespace

// The sheet name and the first four cells of the first six rows are tested in the order balance
// sheet, cash flow, income, so a title holding both 资产负债 and 利润 counts as a balance sheet.
std::optional<std::string> classify(std::span<const Row> rows, std::string_view sheet_name) {
    std::string joined(sheet_name);
    joined += ' ';
    for (std::size_t r = 0; r < std::min<std::size_t>(6, rows.size()); ++r)
        for (std::size_t c = 0; c < std::min<std::size_t>(4, rows[r].size()); ++c) joined += cell_text(rows[r][c]) + " ";
    if (text::contains(joined, "资产负债")) return "bs";
    if (text::contains(joined, "现金流量")) return "cf";
    if (text::contains(joined, "利润") || text::contains(joined, "损益")) return "is";
    return std::nullopt;
}

// Each half picks its own amount column from at most four header cells, starting at its name
// column.
Balance parse_balance(std::span<const Row> rows) {
    Balance b;
    const Header h = find_header(rows, BALANCE_NAME_WORDS);
    if (h.row < 0) return b;
    b.header = h.row;
    // Example: 资产 | 行次 | 期末余额 | 年初余额 | 负债和所有者权益 | 行次 | 期末余额 | 年初余额 gives current 2 in both
    // windows, so assets read column 2 and liabilities column 4 + 2 = 6.
    auto half = [&](std::size_t p) {
        const std::size_t n = std::min<std::size_t>(4, h.texts.size() - p);
        const AmountCols a = pick_amount_cols(std::span(h.texts).subspan(p, n));
        if (a.current >= 0) scan_items(rows, h.row, static_cast<int>(p), static_cast<int>(p) + a.current, b.items);
    };
    // The assets half is scanned first; because scan_items skips known names, a name in both
    // halves keeps its asset-side amount.
    for (std::size_t p = 0; p < h.texts.size(); ++p)
        if (squeeze(Cell(h.texts[p])) == "资产") half(p);
    for (std::size_t p = 0; p < h.texts.size(); ++p)
        if (contains_any(squeeze(Cell(h.texts[p])), LIABILITY_WORDS)) half(p);
    return b;
}

Flat parse_flat(std::span<const Row> rows) {
    Flat f;
    const Header h = find_header(rows, FLAT_NAME_WORDS);
    if (h.row < 0) return f;
    f.header = h.row;
    int name_col = 0;
    for (std::size_t p = 0; p < h.texts.size(); ++p) {
        const std::string s = squeeze(Cell(h.texts[p]));
        if (s == "项目" || s == "资产") {
            name_col = static_cast<int>(p);
            break;
        }
    }
    // Unlike a balance half, the whole header is searched for amount columns; current and
    // comparison fill separate Items.
    const AmountCols a = pick_amount_cols(h.texts);
    if (a.current >= 0) scan_items(rows, h.row, name_col, a.current, f.current);
    if (a.comparison >= 0) scan_items(rows, h.row, name_col, a.comparison, f.comparison);
    return f;
}

namespace {

using ledger::one;

std::string wan(double yuan) { return ui::wan(yuan); }

// Yuan amounts filled positionally in health(), so member order matters; a line never read is 0.
struct Figs {
    double cash, ar, ca, cl, ta, tl, rev, cost, prof, ocf;
};

std::vector<Conclusion> conclusions(const Figs& f) {
    std::vector<Conclusion> out;
    // This adds one line at most: profit with negative operating cash, profit with positive, or a
    // loss. Profit with operating cash exactly 0, as when no cash-flow statement was read, adds
    // nothing.
    if (f.prof > 0 && f.ocf < 0)
        out.push_back({"bad", "账上赚钱，手里没钱",
                       "净利润 " + wan(f.prof) + " 万元，但经营活动现金流是 <b>" + wan(f.ocf) +
                           " 万元</b>（净流出）。钱变成了应收账款或存货，没回到账上。先催收、压库存，别再扩大赊销。"});
    else if (f.prof > 0 && f.ocf > 0)
        out.push_back({"good", "利润与现金同向",
                       "净利润 " + wan(f.prof) + " 万元，经营现金流 " + wan(f.ocf) + " 万元，赚的钱确实收回来了。"});
    else if (f.prof < 0)
        out.push_back({"bad", "本期亏损",
                       "净利润 " + wan(f.prof) + " 万元。先看毛利够不够覆盖费用，再看是不是个别客户/产品在拖后腿。"});
    // Example: current assets 300 and current liabilities 250 give 1.20, between 1 and 1.5, so the
    // warn line.
    if (f.cl > 0 && f.ca > 0) {
        const double cr = f.ca / f.cl;
        const std::string crs = fixed(cr, 2);
        if (cr < 1)
            out.push_back({"bad", "短期还债有压力",
                           "流动比率 " + crs + "（流动资产 " + wan(f.ca) + " 万 ÷ 流动负债 " + wan(f.cl) +
                               " 万）。低于 1 意味着一年内到期的债，账上的流动资产不够还，需要安排融资或加快回款。"});
        else if (cr < 1.5)
            out.push_back({"warn", "短期偿债偏紧", "流动比率 " + crs + "，一般认为 1.5 以上较稳妥。建议盯紧回款节奏。"});
        else
            out.push_back({"good", "短期偿债安全", "流动比率 " + crs + "，一年内到期的债有足够流动资产覆盖。"});
    }
    if (f.ta > 0) {
        const double dr = f.tl / f.ta;
        // A debt ratio above 0.7 is bad, above 0.5 a warning, and 0.5 or less adds nothing.
        if (dr > 0.7)
            out.push_back({"bad", "负债率偏高",
                           "资产负债率 " + one(dr * 100) + "%（负债 " + wan(f.tl) + " 万 ÷ 资产 " + wan(f.ta) +
                               " 万）。超过 70% 后再融资会变难，利息也会侵蚀利润。"});
        else if (dr > 0.5)
            out.push_back({"warn", "负债率中等偏高", "资产负债率 " + one(dr * 100) + "%，还在可控区间，但别再加杠杆。"});
        // Tested whatever the debt ratio, as long as total assets is positive: receivables over
        // 40% of assets.
        if (f.ar / f.ta > 0.4)
            out.push_back({"warn", "钱大多压在应收上",
                           "应收账款 " + wan(f.ar) + " 万，占总资产 " + one(f.ar / f.ta * 100) +
                               "%。这部分钱在别人手里，催收效率直接决定你的现金流。"});
    }
    if (f.rev > 0) {
        // Example: revenue 1000 and cost 900 give 0.10, below 0.15, so the thin-margin warning;
        // 15% or more adds nothing.
        const double gm = (f.rev - f.cost) / f.rev;
        if (gm < 0.05)
            out.push_back({"bad", "毛利极薄", "毛利率仅 " + one(gm * 100) + "%，几乎没有容错空间，一点涨价或坏账就会亏。"});
        else if (gm < 0.15)
            out.push_back({"warn", "毛利偏薄", "毛利率 " + one(gm * 100) + "%，要靠走量，费用必须压得很紧。"});
    }
    return out;
}

// A card appears only when its inputs are non-zero, so negative figures still show; labels must
// match kFigureLines for figure_basis to find their lines.
std::vector<KeyFigure> key_figures(const Figs& f) {
    std::vector<KeyFigure> out;
    if (f.rev != 0) out.push_back({"营业收入", wan(f.rev), "万元", "blue"});
    if (f.rev != 0 && f.cost != 0)
        out.push_back({"毛利率", one((f.rev - f.cost) / f.rev * 100), "%", f.rev > f.cost ? "good" : "bad"});
    if (f.prof != 0) out.push_back({"净利润", wan(f.prof), "万元", f.prof > 0 ? "good" : "bad"});
    if (f.ocf != 0) out.push_back({"经营现金流", wan(f.ocf), "万元", f.ocf > 0 ? "good" : "bad"});
    if (f.cash != 0) out.push_back({"货币资金", wan(f.cash), "万元", "blue"});
    if (f.ca != 0 && f.cl != 0) {
        const double cr = f.ca / f.cl;
        out.push_back({"流动比率", fixed(cr, 2), "倍", cr >= 1.5 ? "good" : cr >= 1 ? "warn" : "bad"});
    }
    if (f.ta != 0 && f.tl != 0) {
        const double dr = f.tl / f.ta;
        out.push_back({"资产负债率", one(dr * 100), "%", dr > 0.7 ? "bad" : "ink"});
    }
    if (f.ar != 0) out.push_back({"应收账款", wan(f.ar), "万元", "warn"});
    return out;
}

std::string item_table(const Items& items, std::string_view caption) {
    std::vector<std::pair<std::string, double>> kept;
    for (const auto& it : items.items())
        if (std::fabs(it.second) > 0.005) kept.push_back(it);
    if (kept.empty()) return {};
    // Largest absolute amount first; the sort is stable, so equal amounts keep their first-met
    // order.
    std::stable_sort(kept.begin(), kept.end(),
                     [](const auto& a, const auto& b) { return std::fabs(a.second) > std::fabs(b.second); });
    std::vector<std::vector<std::string>> rows;
    for (std::size_t i = 0; i < std::min<std::size_t>(18, kept.size()); ++i)
        rows.push_back({ui::esc(std::string_view(kept[i].first)), "<span class=\"num\">" + wan(kept[i].second) + "</span>"});
    return ui::title(caption, "共 " + std::to_string(kept.size()) + " 个有余额科目，按金额排序") +
           ui::table({"科目", "金额(万元)"}, rows);
}

}  // namespace

Health health(const SheetList& sheets) {
    Health h;
    // note dereferences this, so it is pointed at each sheet before that sheet can call note.
    const std::string* sheet = nullptr;
    auto note = [&](const char* name) {
        if (std::find(h.read.begin(), h.read.end(), name) == h.read.end()) h.read.push_back(name);
        h.sheets[name].push_back(*sheet);
    };
    for (const Sheet& s : sheets) {
        sheet = &s.name;
        const auto kind = classify(s.rows, s.name);
        if (!kind) continue;
        if (*kind == "bs") {
            Balance b = parse_balance(s.rows);
            // One column of items (项目 | 2019 年 12 月 31 日 | …) rather than two halves.
            if (b.items.empty()) b.items = parse_flat(s.rows).current;
            // Each parsed sheet is merged into its statement's items, so for a shared name the
            // later sheet's amount wins.
            if (!b.items.empty()) h.bs.merge(b.items), note("资产负债表");
        } else {
            // classify yields only bs, is or cf, so this branch handles income and cash-flow
            // statements, keeping only the current column.
            Flat f = parse_flat(s.rows);
            if (f.current.empty()) continue;
            if (*kind == "is") h.is.merge(f.current), note("利润表");
            else h.cf.merge(f.current), note("现金流量表");
        }
    }
    const Figs f{h.bs.get({"货币资金", "现金及现金等价物"}),
                 h.bs.get({"应收账款"}),
                 h.bs.get({"流动资产合计"}),
                 h.bs.get({"流动负债合计"}),
                 h.bs.get({"资产总计", "资产合计"}),
                 h.bs.get({"负债合计"}),
                 h.is.get({"营业收入", "一、营业收入"}),
                 h.is.get({"营业成本", "减：营业成本"}),
                 h.is.get({"净利润", "四、净利润", "三、净利润"}),
                 h.cf.get({"经营活动产生的现金流量净额", "经营活动现金流量净额"})};
    h.figures = key_figures(f);
    h.conclusions = conclusions(f);
    return h;
}

namespace {

// Where a key figure stands in the statements: the statement and its line(s).
struct FigureLine {
    std::string_view figure, statement, lines;
    std::size_t count;
};
constexpr FigureLine kFigureLines[] = {
    {"营业收入", "利润表", "「营业收入」行", 1},
    {"毛利率", "利润表", "（「营业收入」行 − 「营业成本」行）÷ 「营业收入」行", 2},
    {"净利润", "利润表", "「净利润」行", 1},
    {"经营现金流", "现金流量表", "「经营活动产生的现金流量净额」行", 1},
    {"货币资金", "资产负债表", "「货币资金」行", 1},
    {"流动比率", "资产负债表", "「流动资产合计」行 ÷ 「流动负债合计」行", 2},
    {"资产负债率", "资产负债表", "「负债合计」行 ÷ 「资产总计」行", 2},
    {"应收账款", "资产负债表", "「应收账款」行", 1},
};

// Matches the card to its row by label. When that statement was read, the basis also names the
// first sheet it came from. A label with no row gets a basis with count 0.
Basis figure_basis(const Health& h, const ui::Kpi& card) {
    for (const FigureLine& f : kFigureLines) {
        if (f.figure != card.label) continue;
        Basis b = basis_of(card, {}, f.count, {}, std::string(f.statement) + std::string(f.lines) + "，取期末余额 / 本年累计金额列");
        auto it = h.sheets.find(std::string(f.statement));
        if (it != h.sheets.end() && !it->second.empty()) b.sheet = it->second.front();
        return b;
    }
    return basis_of(card, {}, 0);
}

std::string body_of(const Health& h, std::string_view company, std::vector<Basis>& basis) {
    // When no statement gave any item, only a warning is returned and basis is left untouched.
    if (h.bs.empty() && h.is.empty() && h.cf.empty())
        return ui::alerts({{"warn", "没读到科目", "这份报表的结构比较特别，暂时抽不出科目金额。可以把文件发给我们，会针对性适配。"}});
    std::string out = ui::title("财务体检", ui::esc(company) + " · 已读取：" +
                                                (h.read.empty() ? std::string("—") : text::join(h.read, "、")) +
                                                " · 金额单位万元");
    if (!h.figures.empty()) {
        std::vector<ui::Kpi> cards;
        for (const KeyFigure& k : h.figures) cards.push_back({k.label, k.value, k.unit, k.tone});
        out += ui::kpi_row(cards);
        // The slot follows the card row, and one basis is pushed per card in card order.
        out += kBasisSlot;
        for (const ui::Kpi& card : cards) basis.push_back(figure_basis(h, card));
    }
    if (!h.conclusions.empty()) {
        out += ui::title("老板必看的结论");
        std::vector<ui::Alert> items;
        for (const Conclusion& c : h.conclusions) items.push_back({c.tone, c.tag, c.message});
        out += ui::alerts(items);
    }
    out += item_table(h.is, "利润表科目");
    out += item_table(h.bs, "资产负债表科目");
    out += item_table(h.cf, "现金流量表科目");
    out += ui::note("口径说明：金额取「期末余额 / 本年累计金额」列；科目按国标名称匹配，不依赖行次（各家软件行次不统一）。结论为规则推导，供判断参考。");
    return out;
}

}  // namespace

std::string body(const Health& h, std::string_view company) {
    std::vector<Basis> basis;
    return with_basis(body_of(h, company, basis), {});
}

// Runs health on the sheets, then wraps the body and the bases of its key figures in a full page
// titled with the company.
std::string build(const SheetList& sheets, std::string_view company) {
    std::vector<Basis> basis;
    std::string html = body_of(health(sheets), company, basis);
    return ui::page("由「" + ui::esc(company) + "」本地生成 · 财务体检", with_basis(std::move(html), basis));
}

Section section(const SheetList& sheets, std::string_view company) {
    Section out{std::string(TAB), "", {}};
    out.html = body_of(health(sheets), company, out.basis);
    return out;
}

}  // namespace hj::dash::finstmt
