#include "intake/mapper.hpp"

#include <array>

#include "core/text.hpp"

namespace hj::intake {

namespace {

// Punctuation that client exports sprinkle into header texts without changing the word.
bool is_header_punct(char32_t cp) {
    switch (cp) {
        case U'(': case U')': case U'（': case U'）': case U'/': case U'、': case U',': case U'，':
        case U'.': case U'。': case U':': case U'：': case U'-': case U'_': case U'*':
            return true;
        default:
            return false;
    }
}

// Reads code points of a text one at a time, for the hand-written patterns below.
struct Cursor {
    std::string_view s;
    std::size_t i = 0;

    bool at_end() const { return i >= s.size(); }
    char32_t peek() const {
        std::size_t j = i;
        return text::next_cp(s, j);
    }
    void skip() { text::next_cp(s, i); }
    bool digit() {
        if (at_end() || !text::is_digit(peek())) return false;
        skip();
        return true;
    }
    bool one_of(std::initializer_list<char32_t> set) {
        if (at_end()) return false;
        char32_t cp = peek();
        for (char32_t c : set)
            if (c == cp) {
                skip();
                return true;
            }
        return false;
    }
};

// Four digits, a separator, one or two digits, a separator, one or two digits; anything
// may follow and the numbers need not form a calendar date.
bool has_date_prefix(std::string_view s) {
    Cursor c{s};
    for (int k = 0; k < 4; ++k)
        if (!c.digit()) return false;
    if (!c.one_of({U'-', U'/', U'年', U'.'})) return false;
    if (!c.digit()) return false;
    c.digit();
    if (!c.one_of({U'-', U'/', U'月', U'.'})) return false;
    return c.digit();
}

// An optional "-" and a currency sign in either order ("-¥1,234.00", "¥-5"), digits and
// commas (a lone comma included), then optionally a point and digits; nothing else.
bool is_plain_figure(std::string_view s) {
    Cursor c{s};
    const bool minus_first = c.one_of({U'-'});
    if (c.one_of({U'¥', U'￥'}) && !minus_first) c.one_of({U'-'});
    int n = 0;
    while (c.digit() || c.one_of({U','})) ++n;
    if (n == 0) return false;
    if (c.one_of({U'.'})) {
        if (!c.digit()) return false;
        while (c.digit()) {
        }
    }
    return c.at_end();
}

}  // namespace

const char* type_name(CellType t) {
    switch (t) {
        case CellType::date: return "date";
        case CellType::num: return "num";
        case CellType::text: return "text";
        case CellType::none: break;
    }
    return "";
}

CellType type_from_name(std::string_view name) {
    if (name == "date") return CellType::date;
    if (name == "num") return CellType::num;
    if (name == "text") return CellType::text;
    return CellType::none;
}

std::string norm_text(std::string_view s) {
    std::string out;
    out.reserve(s.size());
    for (std::size_t i = 0; i < s.size();) {
        std::size_t from = i;
        char32_t cp = text::next_cp(s, i);
        if (!text::is_space(cp) && !is_header_punct(cp)) out.append(s.substr(from, i - from));
    }
    return out;
}

std::string norm(const Cell& c) {
    if (is_null(c)) return {};
    if (is_text(c)) return norm_text(text_of(c));
    return norm_text(cell_text(c));
}

CellType celltype(const Cell& c) {
    if (is_empty(c)) return CellType::none;
    if (std::holds_alternative<DateTime>(c) || std::holds_alternative<Date>(c)) return CellType::date;
    if (is_number(c) || is_bool(c)) return CellType::num;
    std::string held;  // a kind that is not text is spelt out first
    std::string_view t = text::trim_view(is_text(c) ? text_of(c) : std::string_view(held = cell_text(c)));
    if (has_date_prefix(t)) return CellType::date;
    if (is_plain_figure(t)) return CellType::num;
    return CellType::text;
}

CellType coltype(std::span<const Row> rows, std::size_t col, std::size_t sample) {
    // Votes per type and the order each type was first seen, for the tie-break.
    std::array<std::size_t, 4> votes{};
    std::array<std::size_t, 4> first{};
    std::size_t total = 0;
    for (const Row& row : rows) {
        if (col < row.size()) {
            CellType t = celltype(row[col]);
            if (t != CellType::none) {
                auto k = static_cast<std::size_t>(t);
                if (votes[k]++ == 0) first[k] = total;
                ++total;
            }
        }
        if (total >= sample) break;
    }
    if (total == 0) return CellType::none;
    std::size_t best = 0;
    for (std::size_t k = 1; k < 4; ++k) {
        if (votes[k] == 0) continue;
        if (best == 0 || votes[k] > votes[best] || (votes[k] == votes[best] && first[k] < first[best])) best = k;
    }
    return static_cast<CellType>(best);
}

}  // namespace hj::intake
