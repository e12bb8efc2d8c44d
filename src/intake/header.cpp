#include "intake/header.hpp"

#include <algorithm>
#include <unordered_map>

#include "core/text.hpp"
#include "intake/mapper.hpp"
#include "intake/schemas.hpp"

namespace hj::intake {

namespace {

constexpr int kMaxScan = 18;
constexpr int kDataBonusCap = 6;
constexpr std::size_t kMaxPeriodTitleBytes = 64;

// Second header lines are made of these words.
constexpr std::string_view kQual[] = {"借方", "贷方", "借", "贷", "数量", "金额", "单价", "总价", "本币",
                                      "原币", "期初", "期末", "本期", "收入", "支出", "收", "付"};

bool is_open_bracket(char32_t cp) { return cp == U'[' || cp == U'【' || cp == U'(' || cp == U'（'; }
bool is_close_bracket(char32_t cp) { return cp == U']' || cp == U'】' || cp == U')' || cp == U'）'; }
bool is_ascii_letter(char32_t cp) { return (cp >= U'A' && cp <= U'Z') || (cp >= U'a' && cp <= U'z'); }

// Deletes every bracketed note that starts with a Latin letter: "(USD)", "【Name】", and
// an unclosed "(RMB" running to the end. Works on the UTF-8 bytes (a malformed byte
// becomes U+FFFD, as a decoded copy would have it) so a long text is walked once.
std::string strip_english_notes(std::string_view s) {
    std::string out;
    out.reserve(s.size());
    std::size_t i = 0;
    while (i < s.size()) {
        const std::size_t from = i;
        const char32_t cp = text::next_cp(s, i);
        if (is_open_bracket(cp)) {
            std::size_t k = i;
            char32_t first = 0;
            while (k < s.size()) {
                first = text::next_cp(s, k);
                if (!text::is_space(first)) break;
            }
            if (is_ascii_letter(first)) {
                while (k < s.size())
                    if (is_close_bracket(text::next_cp(s, k))) break;
                i = k;
                continue;
            }
        }
        if (cp == 0xFFFD) out += "\uFFFD";
        else out.append(s.substr(from, i - from));
    }
    return out;
}

bool is_qual_word(std::string_view w) {
    return std::find(std::begin(kQual), std::end(kQual), w) != std::end(kQual);
}

// The whole text reads as a floating-point figure: sign, digits, a decimal point and an
// exponent allowed ("9837.17", "-.5", "1e3").
bool is_float_text(std::string_view s) {
    std::u32string u = text::to_u32(text::trim(s));
    std::size_t i = 0;
    auto digits = [&] {
        std::size_t from = i;
        while (i < u.size() && text::is_digit(u[i])) ++i;
        return i - from;
    };
    if (i < u.size() && (u[i] == U'+' || u[i] == U'-')) ++i;
    std::size_t n = digits();
    if (i < u.size() && u[i] == U'.') {
        ++i;
        n += digits();
    }
    if (n == 0) return false;
    if (i < u.size() && (u[i] == U'e' || u[i] == U'E')) {
        ++i;
        if (i < u.size() && (u[i] == U'+' || u[i] == U'-')) ++i;
        if (digits() == 0) return false;
    }
    return i == u.size();
}

// The header words indexed by their first character, so that a long cell text (a note,
// a sentence, a pasted paragraph) is searched for all of them in one pass.
struct WordIndex {
    std::size_t longest = 0;  // bytes
    std::unordered_map<char32_t, std::vector<std::string_view>> by_first;
};

const WordIndex& word_index() {
    static const WordIndex idx = [] {
        WordIndex w;
        for (const std::string& word : header_words()) {
            if (word.empty()) continue;
            std::size_t i = 0;
            w.by_first[text::next_cp(word, i)].push_back(word);
            w.longest = std::max(w.longest, word.size());
        }
        return w;
    }();
    return idx;
}

// A header word equals c, contains it, or is contained in it.
bool is_header_word_like(std::string_view c) {
    const WordIndex& idx = word_index();
    if (c.size() <= idx.longest)
        for (const std::string& w : header_words())
            if (w.find(c) != std::string::npos) return true;
    for (std::size_t i = 0; i < c.size();) {
        std::size_t from = i;
        auto it = idx.by_first.find(text::next_cp(c, i));
        if (it == idx.by_first.end()) continue;
        for (std::string_view w : it->second)
            if (c.substr(from, w.size()) == w) return true;
    }
    return false;
}

bool is_num_or_date(const Cell& c) {
    CellType t = celltype(c);
    return t == CellType::num || t == CellType::date;
}

// What the header scan asks of one label cell: its cleaned length and whether it is
// like a header word.
struct LabelFacts {
    std::size_t clean_len = 0;
    bool word_like = false;
};

LabelFacts label_facts(const Cell& cell) {
    LabelFacts f;
    std::string clean = detail::clean_header(cell);
    f.clean_len = text::length(clean);
    std::string c = norm_text(clean);
    f.word_like = !c.empty() && is_header_word_like(c);
    return f;
}

// The facts of the cells one scan has met. A text shared by many cells (one shared
// string in a whole column) is looked at once: a long one would otherwise be cleaned
// and searched again for every row it stands in.
class LabelBook {
public:
    // The facts of every cell of the row, in order.
    const std::vector<LabelFacts>& of(const Row& row) {
        row_.clear();
        row_.reserve(row.size());
        for (const Cell& cell : row) {
            std::string_view t = text_of(cell);
            if (t.size() < kRemembered) {
                row_.push_back(label_facts(cell));
                continue;
            }
            auto [it, fresh] = seen_.try_emplace(t.data());
            if (fresh) it->second = label_facts(cell);
            row_.push_back(it->second);
        }
        return row_;
    }

private:
    static constexpr std::size_t kRemembered = 256;  // bytes; shorter texts are cheap to redo
    std::unordered_map<const char*, LabelFacts> seen_;
    std::vector<LabelFacts> row_;
};

int alias_hits_in(const std::vector<LabelFacts>& facts) {
    return static_cast<int>(std::count_if(facts.begin(), facts.end(), [](const LabelFacts& f) { return f.word_like; }));
}

int headerish_in(const Row& row, const std::vector<LabelFacts>& facts) {
    int filled = 0, short_labels = 0, long_texts = 0, figures = 0;
    std::size_t k = 0;
    for (const Cell& cell : row) {
        const std::size_t len = facts[k++].clean_len;
        if (is_empty(cell)) continue;
        ++filled;
        CellType t = celltype(cell);
        if (t == CellType::text && len >= 1 && len <= 10) ++short_labels;
        if (len > 16) ++long_texts;
        if (t == CellType::num || t == CellType::date) ++figures;
    }
    if (filled < 3) return -5;
    return short_labels - 2 * long_texts - figures;
}

// Digits read from a code-point text; -1 when none are there.
int read_number(const std::u32string& s, std::size_t& i, std::size_t max_digits) {
    int v = 0;
    std::size_t n = 0;
    while (i < s.size() && n < max_digits && text::is_digit(s[i])) v = v * 10 + text::digit_value(s[i++]) % 10, ++n;
    return n == 0 ? -1 : v;
}

// Period titles in a row that holds no figures: a statement's column titles, never the
// dates of a data row (which stand beside amounts).
int period_titles_in(const Row& row) {
    int n = 0;
    for (const Cell& cell : row) {
        if (celltype(cell) == CellType::num) return 0;
        if (is_text(cell) && period_key(text_of(cell)) > 0) ++n;
    }
    return n;
}

}  // namespace

long period_key(std::string_view label) {
    // A period title is a few characters; a long text (a note, a pasted paragraph) is none
    // and is not decoded, as every row of the header scan passes through here.
    if (label.size() > kMaxPeriodTitleBytes) return 0;
    std::u32string s;
    for (char32_t c : text::to_u32(label))
        if (!text::is_space(c)) s += c;
    std::size_t i = 0;
    const int year = read_number(s, i, 4);
    if (i != 4 || year < 1900 || year > 2999) return 0;
    auto rest_is = [&](std::u32string_view tail) { return s.compare(i, std::u32string::npos, tail) == 0; };
    if (i < s.size() && s[i] == U'年') {
        ++i;
        if (rest_is(U"") || rest_is(U"度") || rest_is(U"末")) return year * 10000L + 1231;
    } else if (i < s.size() && (s[i] == U'-' || s[i] == U'/' || s[i] == U'.')) {
        ++i;
    } else {
        return 0;
    }
    const int month = read_number(s, i, 2);
    if (month < 1 || month > 12) return 0;
    const bool chinese = s[4] == U'年';
    if (chinese && i < s.size() && s[i] == U'月') {
        ++i;
        if (rest_is(U"") || rest_is(U"末")) return year * 10000L + month * 100 + 31;
    } else if (!chinese && i < s.size() && s[i] == s[4]) {
        ++i;
    } else {
        return 0;
    }
    const int day = read_number(s, i, 2);
    if (day < 1 || day > 31) return 0;
    if (chinese && i < s.size() && s[i] == U'日') ++i;
    return i == s.size() ? year * 10000L + month * 100 + day : 0;
}

PeriodColumns period_columns(std::span<const std::string> labels) {
    std::vector<std::pair<long, int>> found;  // key, column
    for (std::size_t p = 0; p < labels.size(); ++p)
        if (long k = period_key(labels[p]); k > 0) found.emplace_back(k, static_cast<int>(p));
    PeriodColumns pc;
    if (found.empty() || found.size() > 3) return pc;
    std::stable_sort(found.begin(), found.end(), [](const auto& a, const auto& b) { return a.first > b.first; });
    pc.current = found[0].second;
    if (found.size() > 1) pc.comparison = found[1].second;
    return pc;
}

namespace detail {

std::string clean_header(const Cell& c) {
    if (is_null(c)) return {};
    std::string held;  // a kind that is not text is spelt out first
    std::string out = strip_english_notes(is_text(c) ? text_of(c) : std::string_view(held = cell_text(c)));
    std::string_view kept = text::trim_view(out);
    if (kept.size() == out.size()) return out;
    return std::string(kept);
}

int alias_hits(const Row& row) {
    LabelBook book;
    return alias_hits_in(book.of(row));
}

int headerish(const Row& row) {
    LabelBook book;
    return headerish_in(row, book.of(row));
}

int data_below(std::span<const Row> rows, std::size_t i) {
    int n = 0;
    for (std::size_t r = i + 1; r <= i + 3 && r < rows.size(); ++r)
        for (const Cell& cell : rows[r])
            if (is_num_or_date(cell)) ++n;
    return n;
}

bool is_qual_row(const Row& row) {
    int cells = 0, q = 0;
    for (const Cell& cell : row) {
        if (is_empty(cell)) continue;
        if (text::trim(cell_text(cell)).empty()) continue;
        ++cells;
        if (is_qual_word(norm(cell))) ++q;
    }
    return cells >= 2 && q >= 2 && 2 * q >= cells;
}

std::vector<std::string> ffill(const Row& row) {
    std::vector<std::string> out;
    out.reserve(row.size());
    std::string carried;
    for (const Cell& cell : row) {
        std::string t = text::trim(cell_text(cell));
        if (!t.empty()) carried = std::move(t);
        out.push_back(carried);
    }
    return out;
}

std::string sub_label(const Cell& c) {
    if (is_empty(c) || is_number(c) || is_bool(c)) return {};
    std::string t = text::trim(cell_text(c));
    if (t.empty() || is_float_text(text::replace_all(t, ",", ""))) return {};
    return t;
}

// A sub-label that measures stock or money (数量(主单位), 平均单价, 金额): repeated under
// several titles it needs the title. Other repeated sub-labels (个人 | 单位 under each
// insurance) are left to the readers that know them.
bool is_measure_label(std::string_view w) {
    return text::contains(w, "数量") || text::contains(w, "单价") || text::contains(w, "金额");
}

// A group row stands over a header row when its titles each span a run of two or more
// sub-labels (期末结存 over 数量 | 单价 | 金额) and some sub-label repeats under two titles:
// only the title then tells the repeated columns apart. Titles may also stand alone over an
// empty cell (merged down over both rows); anything else in the upper row (a query line,
// a title) is no group row.
bool is_group_row(const Row& top, const Row& sub) {
    const std::size_t width = std::max(top.size(), sub.size());
    auto filled = [](const Row& r, std::size_t p) { return p < r.size() && !sub_label(r[p]).empty(); };
    std::vector<std::vector<std::string>> groups;
    for (std::size_t p = 0; p < width; ++p) {
        if (!filled(top, p)) continue;
        std::size_t end = p + 1;
        while (end < width && !filled(top, end)) ++end;
        std::vector<std::string> subs;
        for (std::size_t q = p; q < end; ++q)
            if (filled(sub, q)) subs.push_back(norm(sub[q]));
        if (subs.empty() && end == p + 1) continue;  // a title merged down over both rows
        if (subs.size() < 2) return false;
        groups.push_back(std::move(subs));
    }
    if (groups.size() < 2) return false;
    for (std::size_t g = 0; g < groups.size(); ++g)
        for (std::size_t k = g + 1; k < groups.size(); ++k)
            for (const std::string& w : groups[g])
                if (is_measure_label(w) && std::find(groups[k].begin(), groups[k].end(), w) != groups[k].end())
                    return true;
    return false;
}

}  // namespace detail

int detect_header(std::span<const Row> rows, int maxscan) {
    int best = -1;
    int best_score = 0;
    LabelBook book;
    const int limit = static_cast<int>(std::min<std::size_t>(rows.size(), static_cast<std::size_t>(std::max(maxscan, 0))));
    for (int i = 0; i < limit; ++i) {
        const Row& row = rows[static_cast<std::size_t>(i)];
        const std::vector<LabelFacts>& facts = book.of(row);
        int score = 3 * (alias_hits_in(facts) + period_titles_in(row)) + headerish_in(row, facts) +
                    std::min(detail::data_below(rows, static_cast<std::size_t>(i)), kDataBonusCap);
        if (best < 0 ? score > 0 : score > best_score) {
            best = i;
            best_score = score;
        }
    }
    return best;
}

EffectiveHeader effective_header(std::span<const Row> rows) {
    return detail::effective_header_at(rows, detect_header(rows, kMaxScan));
}

EffectiveHeader detail::effective_header_at(std::span<const Row> rows, int h) {
    if (h < 0 || static_cast<std::size_t>(h) >= rows.size()) return {};
    auto at = [&](int i) -> const Row& { return rows[static_cast<std::size_t>(i)]; };
    const bool two_line_up = detail::is_qual_row(at(h)) && h >= 1 && !detail::is_qual_row(at(h - 1));
    const bool two_line_down =
        !two_line_up && static_cast<std::size_t>(h) + 1 < rows.size() && detail::is_qual_row(at(h + 1));
    const bool grouped_up = !two_line_up && !two_line_down && h >= 1 && detail::is_group_row(at(h - 1), at(h));
    const bool grouped_down = !two_line_up && !two_line_down && !grouped_up &&
                              static_cast<std::size_t>(h) + 1 < rows.size() && detail::is_group_row(at(h), at(h + 1));
    EffectiveHeader eh;
    if (two_line_up || two_line_down || grouped_up || grouped_down) {
        int top_row = two_line_up || grouped_up ? h - 1 : h;
        std::vector<std::string> top = detail::ffill(at(top_row));
        const Row& sub = at(top_row + 1);
        std::size_t width = std::max(top.size(), sub.size());
        eh.labels.reserve(width);
        for (std::size_t p = 0; p < width; ++p)
            eh.labels.push_back((p < top.size() ? top[p] : std::string()) + detail::sub_label(cell_at(sub, p)));
        eh.data_start = top_row + 2;
        return eh;
    }
    eh.labels.reserve(at(h).size());
    for (const Cell& cell : at(h)) eh.labels.push_back(detail::clean_header(cell));
    eh.data_start = h + 1;
    return eh;
}

}  // namespace hj::intake
