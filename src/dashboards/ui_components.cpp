// The block components of the dashboards: titles, key-figure cards, alerts, ranked bars,
// sortable tables, stacked bars, the gauge and notes. The class names are the pages'
// vocabulary: the page style, the page scripts and the tools that read reports all
// find things by them.
#include <algorithm>
#include <cmath>

#include "core/format.hpp"
#include "core/text.hpp"
#include "dashboards/ui.hpp"

namespace hj::dash::ui {

namespace {

// A width in percent for a style attribute: finite, one decimal.
std::string percent(double p) { return fixed(std::isfinite(p) ? p : 0, 1) + "%"; }

// The card count to grid class rule; any other count gets five columns.
struct GridRule {
    std::size_t cards;
    const char* grid;
};
// Lookup table for grid_for: three cards give k3 and four give k4. Six cards also give k3, which
// lays them out as two rows of three.
constexpr GridRule kGridByCount[] = {{3, "k3"}, {4, "k4"}, {6, "k3"}};

// Returns the first rule whose count matches, in table order. Counts not in the table, such as 0,
// 1, 2, 5 or 7, fall through to k5.
std::string grid_for(std::size_t cards) {
    for (const auto& r : kGridByCount)
        if (r.cards == cards) return r.grid;
    return "k5";
}

// Whether a cell's visible text is a figure (digits with sign, separators, decimal point,
// percent or a 万/亿 suffix): such cells are right-aligned.
bool looks_numeric(std::string_view html) {
    // The markup is stripped first, so <b>1,200</b> is judged on "1,200". Each &nbsp; becomes a
    // space before trimming, so a cell holding only &nbsp; counts as empty and is not a figure.
    std::string t = text::trim(text::replace_all(untagged(html), "&nbsp;", " "));
    if (t.empty()) return false;
    bool digit = false;
    std::size_t i = 0;
    while (i < t.size()) {
        // next_cp reads the code point at i and moves i past it, so the multi-byte 万 and 亿 are
        // compared as whole characters.
        char32_t c = text::next_cp(t, i);
        if (c >= U'0' && c <= U'9') digit = true;
        else if (c != U',' && c != U'.' && c != U'-' && c != U'+' && c != U'%' && c != U'万' && c != U'亿' && c != U' ')
            return false;
    }
    // At least one digit is required, so a cell of only "-", "%" or "万" is not a figure.
    return digit;
}

}  // namespace

// Both strings go in unescaped, so callers pass ready HTML. An empty subtitle leaves out the
// <small> element.
std::string title(std::string_view text, std::string_view subtitle) {
    std::string h = "<h3 class=\"ct\">";
    h += text;
    if (!subtitle.empty()) {
        h += " <small>";
        h += subtitle;
        h += "</small>";
    }
    h += "</h3>";
    return h;
}

// An empty grid argument picks the class from the card count through grid_for. Label, tone and
// unit are inserted as given, and the tone becomes the suffix of a t- colour class such as t-good.
std::string kpi_row(const std::vector<Kpi>& cards, std::string_view grid) {
    std::string h = "<div class=\"grid ";
    h += grid.empty() ? grid_for(cards.size()) : std::string(grid);
    h += "\">";
    for (const auto& k : cards) {
        // A text value is shown exactly as it is. Any other value is read as a double and rounded
        // to no decimals by fmt0, so 1234.6 shows as 1235 in grouped form.
        const std::string* text = std::get_if<std::string>(&k.value);
        h += "<div class=\"card kpi\"><div class=\"lab\">" + k.label + "</div><div class=\"val t-" + k.tone + "\">" +
             (text ? *text : fmt0(std::get<double>(k.value))) + "</div><div class=\"u\">" + k.unit + "</div></div>";
    }
    h += "</div>";
    return h;
}

// Emits one div per alert, with the tone as a second class (the page styles bad, warn and good).
// Heading and text are inserted unescaped, and an empty list gives an empty string.
std::string alerts(const std::vector<Alert>& items) {
    std::string h;
    for (const auto& a : items) h += "<div class=\"alert " + a.tone + "\"><b>" + a.heading + "</b> " + a.text + "</div>";
    return h;
}

// Bars are scaled to the largest finite absolute value, so that item fills 100%. An empty list, or
// one with only zeros, uses 1 instead so the division below stays defined.
std::string rank(const std::vector<RankItem>& items, std::string_view unit, bool card) {
    double top = 0;
    for (const auto& it : items)
        if (std::isfinite(it.value)) top = std::max(top, std::fabs(it.value));
    if (top == 0) top = 1;
    std::string h = card ? "<div class=\"card\"><div class=\"rank\">" : "<div class=\"rank\">";
    for (const auto& it : items) {
        // Example: values 50 and -200 give 25% and 100%. The clamp to 1..100 leaves even a zero or
        // non-finite value a visible sliver, while the shown figure keeps its sign.
        double w = std::isfinite(it.value) ? std::fabs(it.value) / top * 100 : 0;
        w = std::clamp(w, 1.0, 100.0);
        // The label is escaped once and reused as the tooltip title, because the label span is cut
        // off with an ellipsis when it is too long.
        std::string label = esc(it.label);
        h += "<div class=\"rrow\"><span class=\"rl\" title=\"" + label + "\">" + label +
             "</span><span class=\"rt\"><span class=\"rbar\" style=\"width:" + percent(w) +
             ";background:" + esc(it.colour) + "\"></span></span><span class=\"rv\">" + fmt(it.value) +
             std::string(unit) + "</span></div>";
    }
    h += card ? "</div></div>" : "</div>";
    return h;
}

// size is only a reserve estimate: 128 bytes plus, for each cell, its length and 24 bytes for its
// tags.
std::string table(const std::vector<Column>& columns, const std::vector<std::vector<std::string>>& rows) {
    std::size_t size = 128;
    for (const auto& r : rows)
        for (const auto& c : r) size += c.size() + 24;
    // A column whose every filled cell is a figure has its header right-aligned over them.
    std::vector<char> figure(columns.size(), 0), filled(columns.size(), 0);
    // Holds one flag per cell for right-aligning it. The zero-filled resize leaves cell 0 of each
    // row unflagged, because the scan starts at index 1.
    std::vector<std::vector<char>> numeric(rows.size());
    for (std::size_t k = 0; k < rows.size(); ++k) {
        numeric[k].resize(rows[k].size());
        for (std::size_t i = 1; i < rows[k].size(); ++i) {
            numeric[k][i] = looks_numeric(rows[k][i]);
            // Cells past the last header still get their own flag but take no part in the column
            // vote. Empty cells neither confirm nor clear a column.
            if (i >= columns.size() || rows[k][i].empty()) continue;
            // The first filled cell sets the column flag from its own test, and each later filled
            // cell can only clear it. Example: "12", "", "3.5" keep the column numeric, while one
            // "n/a" clears it. A column with no filled cells stays text.
            figure[i] = (filled[i] ? figure[i] : 1) && numeric[k][i];
            filled[i] = 1;
        }
    }
    std::string h;
    h.reserve(size);
    h += "<div class=\"tbl-wrap\"><table><thead><tr>";
    for (std::size_t i = 0; i < columns.size(); ++i) {
        // Non-sortable headers get the na class, which the sort script ignores. num right-aligns a
        // header over a column of figures.
        const char* cls = columns[i].sortable ? (figure[i] ? " class=\"num\"" : "")
                                               : (figure[i] ? " class=\"na num\"" : " class=\"na\"");
        // data-i carries the column index, which the click handler reads to choose the sort
        // column. Header names go in unescaped.
        h += std::string("<th") + cls + " data-i=\"" + std::to_string(i) + "\">" + columns[i].name + "</th>";
    }
    h += "</tr></thead><tbody>";
    for (std::size_t k = 0; k < rows.size(); ++k) {
        h += "<tr>";
        // Rows may differ in length. Cell HTML is inserted as given, and only its alignment comes
        // from the flags computed above.
        for (std::size_t i = 0; i < rows[k].size(); ++i) {
            h += numeric[k][i] ? "<td class=\"num\">" : "<td>";
            h += rows[k][i];
            h += "</td>";
        }
        h += "</tr>";
    }
    h += "</tbody></table></div>";
    return h;
}

// Each row shows its label and right-hand text, both unescaped, above a strip of segments. Widths
// are percents floored at 0 but not capped, so the strip's hidden overflow cuts off anything past
// the end.
std::string stacked_rows(const std::vector<StackRow>& rows) {
    std::string h = "<div class=\"card\">";
    for (const auto& r : rows) {
        h += "<div class=\"srow\"><div class=\"shead\"><span>" + r.label + "</span><span class=\"num\">" + r.right +
             "</span></div><div class=\"stk\">";
        for (const auto& s : r.segments)
            h += "<span style=\"width:" + percent(std::max(0.0, s.width)) + ";background:" + esc(s.colour) + "\"></span>";
        h += "</div></div>";
    }
    h += "</div>";
    return h;
}

// A non-finite value shows an empty gauge, and 150 is drawn as 100. The text is laid over the fill
// unescaped.
std::string gauge(double percent_value, std::string_view text) {
    double p = std::isfinite(percent_value) ? std::clamp(percent_value, 0.0, 100.0) : 0;
    return "<div class=\"card\"><div class=\"gauge\"><div class=\"gfill\" style=\"width:" + percent(p) +
           "\"></div><span>" + std::string(text) + "</span></div></div>";
}

// Works as a character scan: everything from a '<' to the next '>' is dropped. Entities are left
// encoded in the output.
std::string untagged(std::string_view html) {
    std::string visible;
    bool in_tag = false;
    for (char ch : html) {
        if (ch == '<') in_tag = true;
        else if (ch == '>') in_tag = false;
        else if (!in_tag) visible += ch;
    }
    return visible;
}

std::string note(std::string_view text) { return "<div class=\"note\">" + std::string(text) + "</div>"; }

namespace {

// Each reason becomes "<count> 行<reason>" and the parts are joined with 、; for example, a reason R
// counted 3 times gives "3 行R".
std::string left_out_text(const Basis& b) {
    std::vector<std::string> parts;
    for (const auto& [reason, n] : b.left_out) parts.push_back(std::to_string(n) + " 行" + reason);
    return text::join(parts, "、");
}

}  // namespace

// Gives an empty string when there are no items, so no empty details box appears. Each item
// renders a visible line and repeats its parts in data- attributes, which the page's Excel export
// reads back into its basis sheet.
std::string basis(const std::vector<Basis>& items) {
    if (items.empty()) return "";
    std::string h = "<details class=\"basis\"><summary>读数依据</summary><ul>";
    for (const Basis& b : items) {
        const std::string columns = text::join(b.columns, "、"), left = left_out_text(b);
        std::string where;
        // File, sheet and column list are joined with › in that order, and empty parts are
        // skipped.
        for (const std::string* part : {&b.file, &b.sheet, &columns})
            if (!part->empty()) where += (where.empty() ? "" : " › ") + esc(*part);
        std::string line = "<b>" + esc(b.figure) + "</b> " + esc(b.value) + (b.unit.empty() ? "" : " " + esc(b.unit));
        if (!where.empty()) line += " · " + where;
        // The row usage part appears when any rows were used or any were left out; for example,
        // 120 rows used with "3 行R" left out gives 用了 120 行，未计 3 行R.
        if (b.rows_used > 0 || !left.empty())
            line += " · 用了 " + std::to_string(b.rows_used) + " 行" + (left.empty() ? "" : "，未计 " + esc(left));
        if (!b.note.empty()) line += " · " + esc(b.note);
        // data-value joins value and unit before escaping, while the visible line escapes each one
        // separately.
        h += "<li data-figure=\"" + esc(b.figure) + "\" data-value=\"" + esc(b.value + (b.unit.empty() ? "" : " " + b.unit)) +
             "\" data-file=\"" + esc(b.file) + "\" data-sheet=\"" + esc(b.sheet) + "\" data-columns=\"" + esc(columns) +
             "\" data-used=\"" + std::to_string(b.rows_used) + "\" data-left=\"" + esc(left) + "\">" + line + "</li>";
    }
    return h + "</ul></details>";
}

}  // namespace hj::dash::ui
