/*
 * Helpers that every operational report shares on a recognised sheet: the header row index, a
 * cell's trimmed text (copied, or viewed in place), the alert for a tab that read no figure at
 * all, and shares written as percentage texts.
 */
#include "dashboards/ops/sheet.hpp"

#include "core/format.hpp"
#include "core/text.hpp"
#include "dashboards/ui.hpp"

namespace hj::dash::ops {

namespace {
// Zero without the sign a tiny negative share would carry into the text.
std::string unsigned_zero(std::string s) { return s == "-0" || s == "-0.0" ? s.substr(1) : s; }
}  // namespace

// A negative header_row means none was recorded, and it is read as row 0.
std::size_t header_row_of(const intake::FieldMapping& m) {
    return m.header_row < 0 ? 0 : static_cast<std::size_t>(m.header_row);
}

std::string trimmed(const Cell& c) { return is_text(c) ? text::trim(text_of(c)) : text::trim(cell_text(c)); }

std::string_view trimmed_view(const Cell& c, std::string& scratch) {
    std::string_view s;
    if (is_text(c)) {
        s = text_of(c);
    } else {
        scratch = cell_text(c);
        s = scratch;
    }
    // Walks the text one code point at a time. `begin` marks the start of the first non-space code
    // point and `end` the position just after the last one. An empty or all-space text leaves
    // begin at size() and end at 0, so an empty view comes back. For a non-text cell the view
    // points into `scratch`, and the next call that reuses `scratch` invalidates it.
    std::size_t i = 0, begin = s.size(), end = 0;
    while (i < s.size()) {
        const std::size_t at = i;
        if (!text::is_space(text::next_cp(s, i))) {
            if (begin == s.size()) begin = at;
            end = i;
        }
    }
    return begin < end ? s.substr(begin, end - begin) : std::string_view();
}

// The first pass follows the order of `columns`: the first one that has a mapped field names its
// own header, cut to 20 characters. Only when none of them is mapped does the second pass list
// every wanted name, joined with 或, together with the distinct mapped headers, cut to 12.
std::string nothing_read(std::string_view kind, const intake::FieldMapping& m, std::span<const MoneyColumn> columns) {
    std::string sentence;
    for (const MoneyColumn& c : columns) {
        for (const auto& [field, a] : m.mapping)
            if (field == c.field) {
                sentence = std::string(kind) + "的「" + ui::esc(text::head(text::trim(a.header), 20)) + "」列里没有不为 0 的金额。";
                break;
            }
        if (!sentence.empty()) break;
    }
    if (sentence.empty()) {
        std::vector<std::string> wanted, found;
        for (const MoneyColumn& c : columns) wanted.emplace_back(c.name);
        for (const auto& [field, a] : m.mapping) {
            std::string shown = ui::esc(text::head(text::trim(a.header), 12));
            if (std::find(found.begin(), found.end(), shown) == found.end()) found.push_back(std::move(shown));
        }
        sentence = std::string(kind) + "里没有找到" + text::join(wanted, "或") + "列" +
                   (found.empty() ? "" : "（只认出了" + text::join(found, "、") + "列）") + "。";
    }
    return ui::alerts({{"warn", "这一板块读不出数字", sentence}});
}

// Worked example: whole_pct(1, 3) gives 33.33…, which prints as "33"; pct1(1, 3) prints as "33.3".
std::string whole_pct(double part, double whole) {
    return whole == 0 ? "0" : unsigned_zero(fixed(part / whole * 100, 0));
}

std::string pct1(double part, double whole) {
    return whole == 0 ? "0" : unsigned_zero(fixed(part / whole * 100, 1));
}

}  // namespace hj::dash::ops
