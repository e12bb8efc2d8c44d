#include "intake/adapters.hpp"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <tuple>

#include "core/text.hpp"
#include "intake/mapper.hpp"
#include "intake/recognise.hpp"

namespace hj::intake {

namespace {

constexpr double kMinConf = 0.3;
constexpr double kHighConf = 0.8;
constexpr double kMediumConf = 0.5;
constexpr double kContainFactor = 0.75;
constexpr double kTypeMismatch = 0.55;  // the column holds another kind of value
constexpr double kTypeUnknown = 0.85;   // the column is empty in the rows seen
constexpr double kVatInclusive = 0.7;   // a tax-inclusive amount, for revenue only as a last resort
constexpr std::size_t kColSample = 25;
constexpr std::size_t kContextRows = 3;

constexpr std::string_view kIdHeaderWords[] = {"编号", "编码", "号码", "证号", "身份证", "账号", "帐号",
                                               "卡号", "工号", "序号", "电话", "手机", "联系方式", "邮箱"};
constexpr std::string_view kDirectionWords[] = {"收入", "支出", "借方", "贷方", "收款", "付款"};

bool contains_any(std::string_view s, std::span<const std::string_view> words) {
    return std::any_of(words.begin(), words.end(), [&](std::string_view w) { return text::contains(s, w); });
}

// An amount label closed by the side in brackets, 交易金额(借) or 发生额（贷）: one of a pair of
// side columns, never the single signed amount.
// Only the label's end is looked at: a header cell may hold a huge text.
bool side_marked(std::string_view label) {
    std::string_view t = text::trim_view(label);
    auto drop = [&t](std::initializer_list<std::string_view> ends) {
        for (std::string_view e : ends)
            if (t.ends_with(e)) {
                t.remove_suffix(e.size());
                return true;
            }
        return false;
    };
    return drop({")", "）"}) && drop({"借", "贷"}) && drop({"(", "（"});
}

// A label of the opening figures: the group title 期初结存 over 金额 names the stock at the
// start, which a closing field must never take by containment (结存金额 ⊂ 期初结存金额).
bool is_opening(std::string_view normed) {
    for (std::string_view w : {"期初", "月初", "年初", "上年", "上期"})
        if (normed.starts_with(w)) return true;
    return false;
}

// A model number (规格型号, 型号) and the item's name (名称, 货品名称, 物料名称).
bool is_model_label(std::string_view normed) { return text::contains(normed, "型号"); }
bool is_item_name_label(std::string_view normed) {
    if (normed == "名称") return true;
    if (!text::ends_with(normed, "名称")) return false;
    const std::string_view head = normed.substr(0, normed.size() - std::string_view("名称").size());
    for (std::string_view w : {"品", "货", "物", "料"})
        if (text::contains(head, w)) return true;
    return false;
}

// A schema with its aliases normalised once per recognition rather than once per label.
struct PreparedField {
    const SchemaField* field;
    CellType type;
    bool counts = false;  // a num field some alias of which names a quantity (数量)
    bool prices = false;  // a num field some alias of which names a price (价)
    bool opens = false;   // some alias names an opening figure (期初余额, 上年金额)
    bool modelled = false;  // a text field some alias of which is a model number (规格型号)
    std::vector<std::pair<std::string, std::size_t>> aliases;  // normalised text, its length
};

struct PreparedSchema {
    const Schema* schema;
    std::vector<PreparedField> fields;
};

PreparedSchema prepare(const Schema& s) {
    PreparedSchema p{&s, {}};
    p.fields.reserve(s.fields.size());
    for (const SchemaField& f : s.fields) {
        PreparedField pf{&f, type_from_name(f.type), false, false, false, false, {}};
        pf.aliases.reserve(f.aliases.size());
        for (const std::string& a : f.aliases) {
            std::string n = norm_text(a);
            std::size_t len = text::length(n);
            pf.counts = pf.counts || (pf.type == CellType::num && text::contains(n, "数量"));
            pf.prices = pf.prices || (pf.type == CellType::num && text::contains(n, "价"));
            pf.opens = pf.opens || is_opening(n);
            pf.modelled = pf.modelled || (pf.type == CellType::text && is_model_label(n));
            pf.aliases.emplace_back(std::move(n), len);
        }
        p.fields.push_back(std::move(pf));
    }
    return p;
}

// What the last word of a label says the column measures: a quantity, a unit price or a
// debit/credit side, each of which is no sum of money.
enum class Measure { money, quantity, unit_price, side };

Measure measure_of(std::string_view normed) {
    std::string_view s = normed;
    // A bracketed note after the word ("数量(主单位)") does not change what it measures.
    if (s.ends_with(")") || s.ends_with("）")) {
        const std::size_t open = std::min(s.rfind('('), s.rfind("（"));
        if (open != std::string_view::npos && open > 0) s = s.substr(0, open);
    }
    if (s.ends_with("数量")) return Measure::quantity;
    if (s.ends_with("单价")) return Measure::unit_price;
    if (s.ends_with("方向")) return Measure::side;
    return Measure::money;
}

// Whether a column measured as `m` may hold the field: a quantity only a field that counts,
// a unit price only a field that prices, a side no figure at all.
bool measure_fits(Measure m, const PreparedField& f) {
    if (f.type != CellType::num) return true;
    switch (m) {
        case Measure::quantity: return f.counts;
        case Measure::unit_price: return f.prices;
        case Measure::side: return false;
        case Measure::money: return true;
    }
    return true;
}

// Units of measure as stock and sales lists write them, compared in lower case.
constexpr std::string_view kUnitWords[] = {
    "个", "本", "包", "件", "套", "令", "箱", "卷", "只", "台", "张", "支", "瓶", "盒", "袋", "米", "吨", "克", "千克",
    "公斤", "斤", "条", "把", "双", "块", "根", "片", "桶", "罐", "组", "对", "批", "册", "辆", "副", "捆", "扎", "升",
    "毫升", "平方米", "立方米", "台套", "pcs", "pc", "kg", "g", "t", "m", "l", "ea", "set", "box", "roll"};

bool is_unit_word(std::string_view s) {
    std::string low = text::trim(s);
    std::transform(low.begin(), low.end(), low.begin(), [](char ch) { return ch >= 'A' && ch <= 'Z' ? ch - 'A' + 'a' : ch; });
    return std::find(std::begin(kUnitWords), std::end(kUnitWords), low) != std::end(kUnitWords);
}

// A short code of letters and digits ("30", "PCS1"), written as text.
bool is_short_code(const Cell& c) {
    if (!is_text(c)) return false;
    const std::string t = text::trim(text_of(c));
    return !t.empty() && t.size() <= 4 &&
           std::all_of(t.begin(), t.end(), [](char ch) { return std::isalnum(static_cast<unsigned char>(ch)) != 0; });
}

// A column of unit words (个, 箱, PCS), or of short codes under a header that ends in 单位,
// is the unit of measure: the values settle a header that could also mean a trading party
// (单位) or a figure. It takes no field.
bool is_unit_column(std::span<const Row> data, std::size_t p, std::string_view normed) {
    const bool unit_header = normed.ends_with("单位");
    int seen = 0;
    for (const Row& row : data) {
        const Cell& c = cell_at(row, p);
        if (is_empty(c) || text::trim(cell_text(c)).empty()) continue;
        if (!(is_text(c) && is_unit_word(text_of(c))) && !(unit_header && is_short_code(c))) return false;
        if (++seen == static_cast<int>(kColSample)) break;
    }
    return seen > 0;
}

// A stand-in where a name should be ("XXX", "***", "-"): the export kept the column but
// hid or never filled the names.
bool is_placeholder_text(std::string_view t) {
    bool any = false;
    for (std::size_t i = 0; i < t.size();) {
        const char32_t cp = text::next_cp(t, i);
        if (text::is_space(cp)) continue;
        switch (cp) {
            case U'X': case U'x': case U'*': case U'＊': case U'-': case U'—': case U'－': case U'/': case U'／':
            case U'?': case U'？': case U'.':
                any = true;
                break;
            default:
                return false;
        }
    }
    return any;
}

// A column whose every value seen is a placeholder names nothing.
bool is_placeholder_column(std::span<const Row> data, std::size_t p) {
    int seen = 0;
    for (const Row& row : data) {
        const Cell& c = cell_at(row, p);
        if (is_empty(c)) continue;
        const std::string t = cell_text(c);
        if (text::trim_view(t).empty()) continue;
        if (!is_text(c) || !is_placeholder_text(t)) return false;
        if (++seen == static_cast<int>(kColSample)) break;
    }
    return seen > 0;
}

// One label of the effective header with what every schema asks of it, computed once.
struct Column {
    std::string label;
    std::string normed;
    std::size_t len = 0;
    bool id_header = false;
    bool direction_header = false;
    bool vat_inclusive = false;
    bool unit = false;  // a unit of measure, whatever the header says
    bool placeholder = false;  // every value a stand-in such as XXX
    Measure measure = Measure::money;
    bool opening = false;
    CellType type = CellType::none;
};

struct SheetHeader {
    int data_start = -1;  // -1: no header
    std::vector<Column> columns;
};

SheetHeader read_header(std::span<const Row> rows, int h) {
    EffectiveHeader eh = detail::effective_header_at(rows, h);
    SheetHeader sh;
    if (eh.labels.empty()) return sh;
    sh.data_start = eh.data_start;
    auto data = rows.subspan(std::min<std::size_t>(static_cast<std::size_t>(eh.data_start), rows.size()));
    // A statement titles its amount columns by period ("2019 年 12 月 31 日", "2019 年度"):
    // they are matched as the current and the comparison period they stand for.
    const PeriodColumns periods = period_columns(eh.labels);
    sh.columns.reserve(eh.labels.size());
    for (std::size_t p = 0; p < eh.labels.size(); ++p) {
        Column c;
        const int at = static_cast<int>(p);
        c.normed = norm_text(at == periods.current      ? std::string_view("本期金额")
                             : at == periods.comparison ? std::string_view("上期金额")
                                                        : std::string_view(eh.labels[p]));
        c.len = text::length(c.normed);
        c.id_header = contains_any(c.normed, kIdHeaderWords);
        c.direction_header = contains_any(c.normed, kDirectionWords) || side_marked(eh.labels[p]);
        c.vat_inclusive = detail::is_vat_inclusive(c.normed);
        c.type = coltype(data, p, kColSample);
        c.measure = measure_of(c.normed);
        c.opening = is_opening(c.normed);
        c.unit = is_unit_column(data, p, c.normed);
        c.placeholder = c.type == CellType::text && is_placeholder_column(data, p);
        c.label = std::move(eh.labels[p]);
        sh.columns.push_back(std::move(c));
    }
    return sh;
}

struct FieldMatch {
    std::size_t field;
    double score;
    std::size_t rank;  // of the alias that gave the score: earlier aliases are the likelier names
};

// Every field the normalised label matches, highest first.
std::vector<FieldMatch> match_prepared(std::string_view c, std::size_t clen, const PreparedSchema& ps) {
    std::vector<FieldMatch> out;
    if (c.empty()) return out;
    for (std::size_t k = 0; k < ps.fields.size(); ++k) {
        // A short label inside a money alias names the figure only when it is the alias's
        // last word, where the thing measured sits (借方 in 本期借方); 单位 in 单位成本 is a
        // unit of measure, not a cost.
        const bool money = ps.fields[k].type == CellType::num;
        double best = 0;
        std::size_t rank = 0;
        const auto& aliases = ps.fields[k].aliases;
        for (std::size_t i = 0; i < aliases.size(); ++i) {
            const auto& [a, alen] = aliases[i];
            if (a == c) {
                best = 1.0, rank = i;
                break;
            }
            if (text::contains(c, a) || (money ? text::ends_with(a, c) : text::contains(a, c))) {
                // Multiply first, then divide: 0.75 x 5 / 6 is exactly 0.625 and rounds to 0.62.
                double score = kContainFactor * static_cast<double>(std::min(alen, clen)) /
                               static_cast<double>(std::max(alen, clen));
                if (score > best) best = score, rank = i;
            }
        }
        if (best > 0) out.push_back({k, best, rank});
    }
    std::stable_sort(out.begin(), out.end(), [](const auto& x, const auto& y) { return x.score > y.score; });
    return out;
}

const char* level_of(double conf) {
    if (conf >= kHighConf) return "high";
    if (conf >= kMediumConf) return "medium";
    return "low";
}

struct Cand {
    double conf;
    std::size_t col;
    std::size_t field;
    std::size_t rank;
    bool typed;  // the column holds the field's kind of value
};

// Two text columns equally good for one text field (对方账号 and 对方户名 both named exactly):
// the one named by the earlier alias wins, not the one further left, as the aliases of a
// name field go from the name itself to the account number kept as a last resort. Only
// such candidates of one field and one score trade places, so the order of everything
// else stays as it was; other ties keep their leftmost column.
void prefer_earlier_alias(std::vector<Cand>& cands, const PreparedSchema& ps) {
    for (std::size_t from = 0; from < cands.size();) {
        std::size_t to = from;
        while (to < cands.size() && cands[to].conf == cands[from].conf) ++to;
        for (std::size_t i = from; i < to; ++i)
            for (std::size_t j = i + 1; j < to; ++j)
                if (cands[j].field == cands[i].field && ps.fields[cands[i].field].type == CellType::text &&
                    cands[i].typed && cands[j].typed && cands[j].rank < cands[i].rank)
                    std::swap(cands[i], cands[j]);
        from = to;
    }
}

// A model number (规格型号, 型号) is the product only on a sheet without a name column:
// beside 名称 it tells variants of one item apart, and the owner sums by the item. The
// name column then takes the field ahead of the model (but after a column named exactly
// as the field, such as 商品名称).
void name_before_model(const SheetHeader& sh, const PreparedSchema& ps, std::vector<Cand>& cands) {
    for (std::size_t k = 0; k < ps.fields.size(); ++k) {
        const PreparedField& f = ps.fields[k];
        if (!f.modelled) continue;
        const auto model = [&](const Cand& c) { return c.field == k && is_model_label(sh.columns[c.col].normed); };
        if (std::none_of(cands.begin(), cands.end(), model)) continue;
        const std::size_t last = f.aliases.size();
        for (Cand& c : cands)
            if (model(c)) c.rank = last + 1;
        for (std::size_t p = 0; p < sh.columns.size(); ++p) {
            const Column& col = sh.columns[p];
            if (col.type == CellType::text && !col.unit && !col.placeholder && is_item_name_label(col.normed))
                cands.push_back({1.0, p, k, last, true});
        }
    }
}

FieldMapping map_prepared(const SheetHeader& sh, const PreparedSchema& ps) {
    FieldMapping fm;
    if (sh.data_start < 0) return fm;
    std::vector<Cand> cands;
    for (std::size_t p = 0; p < sh.columns.size(); ++p) {
        const Column& col = sh.columns[p];
        if (col.unit) continue;
        for (const auto& [k, score, rank] : match_prepared(col.normed, col.len, ps)) {
            const PreparedField& f = ps.fields[k];
            if (f.type == CellType::num && col.id_header) continue;
            if (!measure_fits(col.measure, f)) continue;
            if (col.opening && !f.opens) continue;
            if (f.field->name == "amount" && col.direction_header) continue;
            double factor = col.type == f.type ? 1.0 : col.type == CellType::none ? kTypeUnknown : kTypeMismatch;
            if (f.field->name == "sale_amount" && col.vat_inclusive) factor *= kVatInclusive;
            cands.push_back({score * factor, p, k, rank, col.type == f.type});
        }
    }
    name_before_model(sh, ps, cands);
    // Equal confidence on a figure goes to the alias listed first (a net or ex-VAT amount
    // is listed before its gross sibling); otherwise, and then, to the leftmost column.
    const auto rank = [&](const Cand& c) { return ps.fields[c.field].type == CellType::num ? c.rank : 0; };
    std::stable_sort(cands.begin(), cands.end(), [&](const Cand& x, const Cand& y) {
        return x.conf != y.conf ? x.conf > y.conf : rank(x) < rank(y);
    });
    prefer_earlier_alias(cands, ps);
    std::vector<bool> col_used(sh.columns.size()), field_used(ps.fields.size());
    std::vector<Cand> chosen;
    for (const Cand& c : cands) {
        if (col_used[c.col] || field_used[c.field] || c.conf < kMinConf) continue;
        col_used[c.col] = field_used[c.field] = true;
        chosen.push_back(c);
    }
    // Names that are all placeholders give way to another column the field could take
    // (the account code beside 科目名称 "XXX"); with none, they stay.
    for (Cand& c : chosen) {
        if (!sh.columns[c.col].placeholder || ps.fields[c.field].type != CellType::text) continue;
        for (const Cand& other : cands)
            if (other.field == c.field && !col_used[other.col] && !sh.columns[other.col].placeholder &&
                other.conf > 0) {
                col_used[c.col] = false;
                col_used[other.col] = true;
                c = other;
                break;
            }
    }
    for (const Cand& c : chosen)
        fm.mapping.emplace_back(ps.fields[c.field].field->name,
                                ColumnAssignment{static_cast<int>(c.col), sh.columns[c.col].label,
                                                 detail::round2(c.conf), level_of(c.conf)});
    fm.header_row = sh.data_start - 1;
    fm.data_start = sh.data_start;
    return fm;
}

// The given context, then the cells of the rows above the header (or of the first rows
// when the header is the first row or missing), joined without separators.
std::string context_text(std::span<const Row> rows, int h, std::string_view context) {
    std::string out(context);
    std::size_t upto = h > 0 ? static_cast<std::size_t>(h) : std::min(kContextRows, rows.size());
    for (std::size_t r = 0; r < upto && r < rows.size(); ++r)
        for (const Cell& c : rows[r])
            if (!is_null(c)) out += cell_text(c);
    return out;
}

bool has_num_field(const Schema& s) {
    return std::any_of(s.fields.begin(), s.fields.end(), [](const SchemaField& f) { return f.type == "num"; });
}

// Total-row labels, compared with white space removed.
constexpr std::string_view kTotalPrefixes[] = {"本期", "本年", "本月", "当期", "年度", "上年", "全年"};
constexpr std::string_view kTotalWords[] = {"合计", "小计", "总计", "共计", "累计", "结转"};
constexpr std::string_view kBalancePrefixes[] = {"期初", "期末", "年初", "年末"};
constexpr std::string_view kBalanceWord = "余额";
constexpr std::size_t kMaxTotalLabel = 8;  // characters

bool one_of(std::string_view s, std::span<const std::string_view> words) {
    return std::find(words.begin(), words.end(), s) != words.end();
}

bool is_total_label(std::string_view t) {
    if (one_of(t, kTotalWords)) return true;
    for (std::string_view p : kTotalPrefixes)
        if (text::starts_with(t, p) && one_of(t.substr(p.size()), kTotalWords)) return true;
    for (std::string_view p : kBalancePrefixes)
        if (t.size() == p.size() + kBalanceWord.size() && text::starts_with(t, p) && text::ends_with(t, kBalanceWord))
            return true;
    return false;
}

// Every label above ends in 计, 转 or 额: a text holding none of them is no label. This
// settles almost every cell of a sheet without decoding it, and every generator asks it
// of every row.
bool has_label_end(std::string_view s) {
    for (std::size_t i = 0; i + 2 < s.size(); ++i) {
        const auto b0 = static_cast<unsigned char>(s[i]);
        if (b0 != 0xE8 && b0 != 0xE9) continue;
        const std::string_view cp = s.substr(i, 3);
        if (cp == "计" || cp == "转" || cp == "额") return true;
    }
    return false;
}

constexpr bool ends_in_label_end(std::string_view w) { return w.ends_with("计") || w.ends_with("转") || w.ends_with("额"); }
static_assert(std::all_of(std::begin(kTotalWords), std::end(kTotalWords), ends_in_label_end) &&
                  ends_in_label_end(kBalanceWord),
              "has_label_end must know the last character of every total label");

// The text without white space, when it has 1 to 8 characters; kept on the stack since
// every row of a sheet passes through here.
bool total_cell(std::string_view s) {
    if (!has_label_end(s)) return false;
    char buf[kMaxTotalLabel * 4];
    std::size_t used = 0, chars = 0;
    for (std::size_t i = 0; i < s.size();) {
        std::size_t from = i;
        char32_t cp = text::next_cp(s, i);
        if (text::is_space(cp)) continue;
        if (++chars > kMaxTotalLabel) return false;
        for (std::size_t b = from; b < i; ++b) buf[used++] = s[b];
    }
    return chars > 0 && is_total_label(std::string_view(buf, used));
}

// A group's closing line names the group and then the total word after a blank
// ("16K牛卡缝线本 小计"); the name may be any length.
bool group_total_cell(std::string_view s) {
    const std::string_view t = text::trim_view(s);
    if (!t.ends_with("小计") && !t.ends_with("合计")) return false;
    const std::u32string u = text::to_u32(t);
    return u.size() > 3 && text::is_space(u[u.size() - 3]);
}

}  // namespace

namespace detail {

std::vector<std::pair<std::string, double>> match(std::string_view header, const std::vector<SchemaField>& fields) {
    Schema s{"", {}, {}, fields};
    PreparedSchema ps = prepare(s);
    std::string c = norm_text(header);
    std::vector<std::pair<std::string, double>> out;
    for (const FieldMatch& m : match_prepared(c, text::length(c), ps)) out.emplace_back(fields[m.field].name, m.score);
    return out;
}

bool is_id_header(std::string_view label) { return contains_any(norm_text(label), kIdHeaderWords); }
bool is_direction_header(std::string_view label) {
    return contains_any(norm_text(label), kDirectionWords) || side_marked(label);
}

bool is_vat_inclusive(std::string_view label) {
    const std::string n = norm_text(label);
    if (text::contains(n, "价税合计")) return true;
    for (std::size_t at = n.find("含税"); at != std::string::npos; at = n.find("含税", at + 1))
        if (!std::string_view(n).substr(0, at).ends_with("不")) return true;
    return false;
}

double round2(double v) {
    char buf[64];
    std::snprintf(buf, sizeof buf, "%.2f", v);
    return std::strtod(buf, nullptr);
}

}  // namespace detail

FieldMapping map_schema(std::span<const Row> rows, const Schema& schema) {
    return map_prepared(read_header(rows, detect_header(rows)), prepare(schema));
}

int signature_hits(const Schema& schema, const FieldMapping& mapping) {
    auto label_of = [&](std::string_view field) -> const std::string* {
        for (const auto& [name, a] : mapping.mapping)
            if (name == field) return &a.header;
        return nullptr;
    };
    int hits = 0;
    for (const std::string& f : schema.sig) {
        if (label_of(f)) {
            ++hits;
            continue;
        }
        for (const SignaturePair& p : schema.sig_pairs) {
            if (p.stands_for != f) continue;
            const std::string *a = label_of(p.first), *b = label_of(p.second);
            auto plain = [&](const std::string* label) {
                return std::none_of(p.unless.begin(), p.unless.end(),
                                    [&](const std::string& w) { return text::contains(*label, w); });
            };
            if (a && b && plain(a) && plain(b)) {
                ++hits;
                break;
            }
        }
    }
    return hits;
}

Detection detect_type(std::span<const Row> rows, std::string_view context) {
    const int h = detect_header(rows);
    const SheetHeader sh = read_header(rows, h);
    const std::string ctx_text = context_text(rows, h, context);

    Detection d;
    const std::vector<Schema>& table = SCHEMAS();
    d.candidates.reserve(table.size());
    std::size_t best = 0;
    std::tuple<int, double, int> best_score{};
    for (std::size_t i = 0; i < table.size(); ++i) {
        const Schema& s = table[i];
        Candidate c;
        c.type = s.name;
        c.res = map_prepared(sh, prepare(s));
        bool any_num = false;
        c.sig_hit = signature_hits(s, c.res);
        for (const auto& [field, a] : c.res.mapping)
            for (const SchemaField& f : s.fields)
                if (f.name == field && f.type == "num") any_num = true;
        for (const std::string& w : s.ctx)
            if (text::contains(ctx_text, w)) ++c.ctx;
        c.n = static_cast<int>(c.res.mapping.size());
        c.no_money = has_num_field(s) && !any_num;
        std::tuple<int, double, int> score{c.no_money ? -1 : 0, c.sig_hit + (c.ctx > 0 ? 1.5 : 0.0), c.n};
        if (i == 0 || score > best_score) {
            best = i;
            best_score = score;
        }
        d.candidates.push_back(std::move(c));
    }
    if (d.candidates.empty()) return d;
    d.best = best;
    const Candidate& b = d.candidates[best];
    if (!b.no_money && (b.sig_hit >= 2 || (b.sig_hit >= 1 && b.ctx >= 1))) d.type = b.type;
    d.mapping = b.res;
    return d;
}

bool is_total_row(const Row& row) {
    // Only texts can carry a total label: numbers and booleans are skipped by rule, and the
    // text of a date or a time is all digits and separators.
    for (const Cell& c : row)
        if (is_text(c) && (total_cell(text_of(c)) || group_total_cell(text_of(c)))) return true;
    return false;
}

std::vector<Record> records(std::span<const Row> rows, const FieldMapping& mapping, bool keep_totals,
                            std::shared_ptr<const void> owner) {
    std::vector<Record> out;
    if (mapping.header_row < 0) return out;
    auto layout = std::make_shared<RecordLayout>();
    for (const auto& [field, a] : mapping.mapping) {
        layout->names.push_back(field);
        layout->cols.push_back(static_cast<std::size_t>(std::max(a.col, 0)));
    }
    layout->owner = std::move(owner);
    std::shared_ptr<const RecordLayout> shared = std::move(layout);
    const std::vector<std::size_t> at = record_rows(rows, mapping, keep_totals);
    out.reserve(at.size());
    for (std::size_t r : at) out.emplace_back(shared, rows[r]);
    return out;
}

std::size_t count_records(std::span<const Row> rows, const FieldMapping& mapping) {
    return record_rows(rows, mapping).size();
}

}  // namespace hj::intake
