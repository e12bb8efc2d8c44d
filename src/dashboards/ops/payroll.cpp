/*
 * Reads pay sheets into per-person figures and renders the labour-cost page from them. header_line
 * reads one or two header rows into column names. plan_columns sorts those columns into gross,
 * net, cost, pay-item, social and deduction classes, and block_people sums each person row by
 * those classes. blocks_of splits a sheet wherever the name column's label repeats, so monthly
 * blocks stacked in one sheet are read separately. months_of turns the blocks of one or many
 * sheets into MonthPeople, merging parts of one month and counting twins once. one_sheet_body or
 * months_body then builds the HTML, filling a Basis list that with_basis places at kBasisSlot.
 */
#include "dashboards/ops/payroll.hpp"

#include <algorithm>
#include <cmath>
#include <climits>
#include <initializer_list>
#include <optional>
#include <unordered_map>

#include "core/format.hpp"
#include "core/text.hpp"
#include "dashboards/basis.hpp"
#include "dashboards/ops/sheet.hpp"
#include "dashboards/ui.hpp"
#include "intake/recognise.hpp"

namespace hj::dash::payroll {

namespace {

using Words = std::vector<std::string_view>;

// The pay sheet's group name for intake::in_group; every column-class test in has() is made
// against it.
constexpr std::string_view kPayroll = "工资表";

// Whether a column label (spaces removed) is of one of the pay sheet's column classes.
bool has(std::string_view s, std::string_view column_class) { return intake::in_group(s, kPayroll, column_class); }

const Words kTotalNames{"合计", "小计", "总计", "共计", "总和", "总额"};

// The match is exact, so callers remove spaces first: "合 计" then matches, but "合计：" does not.
bool is_one_of(std::string_view s, const Words& words) {
    return std::any_of(words.begin(), words.end(), [&](std::string_view w) { return s == w; });
}

// Identity and role columns are never summed. A role word is excused when the label also reads as
// pay, allowance or bonus, so such a label goes on to the pay classes.
bool identity_name(std::string_view s) {
    const bool pay_item = has(s, "pay") || has(s, "allowance") || has(s, "bonus");
    return has(s, "identity") || (has(s, "role") && !pay_item);
}

// An optional minus, digits and commas, an optional decimal part.
bool numeric_text(std::string_view raw) {
    // Examples: "-1,234.50" and "1." are numeric; "," has no digit and ".5" has no integer part,
    // so neither is.
    const std::string s = text::trim(raw);
    std::size_t i = 0;
    if (i < s.size() && s[i] == '-') ++i;
    const std::size_t start = i;
    bool digits = false;
    while (i < s.size() && ((s[i] >= '0' && s[i] <= '9') || s[i] == ',')) digits |= s[i++] != ',';
    // A run of commas alone, or an empty integer part, is rejected here; the decimal part after
    // the point may be empty.
    if (i == start || !digits) return false;
    if (i < s.size() && s[i] == '.') {
        ++i;
        while (i < s.size() && s[i] >= '0' && s[i] <= '9') ++i;
    }
    return i == s.size();
}

// A person row taken for a header would lose an employee, so the second level is strict.
bool second_level(const Row& top, const Row& next) {
    // Only non-blank cells of the candidate row count: how many of them hold numbers, and how many
    // sit under a filled cell of the top row.
    int filled = 0, numeric = 0, under_named = 0;
    for (std::size_t i = 0; i < next.size(); ++i) {
        const Cell& c = next[i];
        if (is_empty(c) || (is_text(c) && text::trim(text_of(c)).empty())) continue;
        ++filled;
        if (is_number(c) || (is_text(c) && numeric_text(text_of(c)))) ++numeric;
        if (!ops::trimmed(cell_at(top, i)).empty()) ++under_named;
    }
    // Example: a row with 10 filled cells passes only with at most 3 numbers and at most 5 cells
    // under a named top cell. Sub-labels mostly sit under the blank tails of merged group titles,
    // while a person row usually carries figures.
    return filled >= 2 && numeric <= 0.3 * filled && under_named <= 0.5 * filled;
}

// Sums the row's cells in the listed columns through ui::num; an empty list gives 0.
double sum_of(const Row& row, const std::vector<int>& cols) {
    double s = 0;
    for (int c : cols) s += ui::num(intake::field_cell(row, c));
    return s;
}

}  // namespace

// Without a second level, names are the top row's trimmed cells and levels keeps HeaderLine's
// default. With one, each column's name is its group title, carried rightward across blank merged
// cells, followed by its sub-label, and levels becomes 2.
HeaderLine header_line(RowSpan rows, std::size_t header_row) {
    HeaderLine out;
    // A header row past the end yields an empty HeaderLine.
    if (header_row >= rows.size()) return out;
    const Row& top = rows[header_row];
    out.names.reserve(top.size());
    for (const Cell& c : top) out.names.push_back(ops::trimmed(c));
    if (header_row + 1 >= rows.size() || !second_level(top, rows[header_row + 1])) return out;

    const Row& low = rows[header_row + 1];
    // The wider of the two rows sets the width, so sub-labels past the top row's last cell still
    // get columns.
    const std::size_t width = std::max(top.size(), low.size());
    std::vector<std::string> filled(width);
    out.groups.assign(width, std::string());
    std::string carry;
    for (std::size_t i = 0; i < width; ++i) {
        std::string t = i < top.size() ? out.names[i] : std::string();
        // Example: a top row of 应发, blank, blank over 基本, 岗位, blank gives 应发基本 and 应发岗位. The third
        // column, blank in both rows, keeps an empty name.
        if (t.empty()) t = carry; else carry = t;
        const std::string sub = ops::trimmed(cell_at(low, i));
        // A merged cell's blank tail under a group title is no column of its own.
        if (sub.empty() && (i >= top.size() || out.names[i].empty())) continue;
        // groups records a title only where a sub-label exists, so a top-only column such as 姓名
        // keeps its own name and has no group.
        filled[i] = t + sub;
        if (!sub.empty()) out.groups[i] = t;
    }
    // The rebuilt names cover the full width, replacing the top row's names.
    out.names = std::move(filled);
    out.levels = 2;
    return out;
}

// Walks the names left to right and puts each column into at most one class. The order of the
// tests matters: a label can match several classes, and the first test that claims it wins. gross,
// net and cost take only the first matching column; the other classes are lists.
ColumnPlan plan_columns(RowSpan rows, const HeaderLine& head, std::size_t header_row) {
    ColumnPlan p;
    // A column looks like ID or account numbers when at least half of its nonzero cells below the
    // header reach ID_THRESHOLD. A column holding only zeros or blanks never does.
    auto id_numbers = [&](std::size_t col) {
        std::size_t nonzero = 0, big = 0;
        for (std::size_t r = header_row + 1; r < rows.size(); ++r) {
            const double v = ui::num(cell_at(rows[r], col));
            if (v == 0) continue;
            ++nonzero;
            if (v >= ID_THRESHOLD) ++big;
        }
        return nonzero > 0 && big * 2 >= nonzero;
    };
    for (std::size_t i = 0; i < head.names.size(); ++i) {
        // Names and groups have their spaces removed; a column without a recorded title gets an
        // empty group.
        std::string n = text::remove_space(head.names[i]);
        const std::string group = i < head.groups.size() ? text::remove_space(head.groups[i]) : std::string();
        const int col = static_cast<int>(i);
        if (n.empty() || has(n, "skip")) continue;
        // Any name ending in 计 counts as a subtotal here, so 合计, 小计 and 累计 all do.
        const bool subtotal = has(n, "subtotal") || text::ends_with(n, "计");
        // Under a withheld group, social items go into both social and social_own, so block_people
        // treats them as the employee's share. Every other item under that group is a deduction.
        if (!group.empty() && has(group, "withheld_group")) {
            // Whatever the item, what sits under 应扣 is taken out of the employee's pay.
            if (subtotal || has(n, "count") || id_numbers(i)) continue;
            if (has(n, "social")) {
                p.social.push_back(col);
                p.social_own.push_back(col);
            } else {
                p.deduct.push_back(col);
            }
            continue;
        }
        // Items under an 应发 title are pay components named by their own sub-label.
        if (!group.empty() && has(group, "gross") && !subtotal && text::starts_with(n, group)) n = n.substr(group.size());
        // From here on, a sub-label under a gross title is tested alone, with the prefix stripped:
        // 应发基本工资 becomes 基本工资.
        if (identity_name(n)) continue;
        if (has(n, "count")) continue;
        if (id_numbers(i)) continue;
        // 应发合计 / 应发工资合计 is the gross itself; 应发小计 and 累计 are not.
        if (has(n, "gross") && (!subtotal || text::ends_with(n, "合计") || text::ends_with(n, "总计"))) {
            // A later gross-like column is dropped; it is not kept as a pay item.
            if (p.gross < 0) p.gross = col;
            continue;
        }
        // Any other subtotal, such as a plain 合计, 应发小计 or 累计, is skipped so it never adds to a
        // person's pay.
        if (subtotal) continue;
        // 代扣社保 and the like are the employee's own social share, not a deduction.
        if (has(n, "deduction") && !has(n, "social")) {
            p.deduct.push_back(col);
            continue;
        }
        if (has(n, "social")) {
            // A social_base column is left out of every sum.
            if (has(n, "social_base")) continue;
            // Employer-side social goes only to social_corp. Other social columns go to social,
            // and those also marked own go to social_own as well, so social minus social_own is
            // the undivided part.
            if (has(n, "social_employer")) {
                p.social_corp.push_back(col);
            } else {
                p.social.push_back(col);
                if (has(n, "social_own")) p.social_own.push_back(col);
            }
            continue;
        }
        // Only the first net column and the first employer_cost column are taken. A second one
        // falls through to the pay classes below.
        if (p.net < 0 && has(n, "net")) {
            p.net = col;
            continue;
        }
        if (p.cost < 0 && has(n, "employer_cost")) {
            p.cost = col;
            continue;
        }
        // Fallback columns add to a person's gross only when the row has no gross of its own.
        if (has(n, "bonus")) p.bonus.push_back(col);
        else if (has(n, "allowance")) p.allow.push_back(col);
        else if (has(n, "pay")) p.comp.push_back(col);
        else p.fallback.push_back(col);
    }
    return p;
}

namespace {

// One header row and the rows below it up to the next header row of the same sheet.
struct Block {
    // header is the block's header row; end is one past its last row.
    std::size_t header = 0, end = 0;
    // The column read for names in this block: the one where its header label was found.
    int name_col = 0;
    std::optional<std::string> month;  // "YYYY-MM" from a date above the header
};

// What a block's columns say about social insurance, for the page's conclusions.
struct SocialSeen {
    // columns is set when any social column was seen. withheld is set when some social was taken
    // as the employee's share. totals counts the skipped 合计-type rows.
    bool columns = false, withheld = false;
    std::vector<std::string> gross, social;  // the columns read, for the figures' basis
    std::size_t totals = 0;
};

// Adds "name (letter)" for each column, skipping negative indexes and labels already present, so a
// column read in several blocks is listed once.
void add_labels(std::vector<std::string>& into, const HeaderLine& head, const std::vector<int>& cols) {
    for (int c : cols) {
        if (c < 0) continue;
        const std::size_t at = static_cast<std::size_t>(c);
        const std::string label = (at < head.names.size() ? head.names[at] : "") + " (" + column_letter(c) + ")";
        if (std::find(into.begin(), into.end(), label) == into.end()) into.push_back(label);
    }
}

// The people of one block. Social columns the file does not mark as either side count as
// an employer cost (conservative, on the high side) unless the net pay shows them taken
// out of the employee's pay on (nearly) every row.

std::vector<Person> block_people(RowSpan rows, const Block& b, SocialSeen& seen) {
    // Each block reads its own header, so stacked blocks may have different layouts.
    const HeaderLine head = header_line(rows, b.header);
    // The span ends at the block's end, so id_numbers judges a column only by rows up to this
    // block's end.
    const ColumnPlan p = plan_columns(rows.subspan(0, b.end), head, b.header);
    seen.columns = seen.columns || !p.social.empty() || !p.social_corp.empty();
    // A sheet gross column is the only listed gross source. Without one, every pay-item column is
    // listed as the basis.
    if (p.gross >= 0) {
        add_labels(seen.gross, head, {p.gross});
    } else {
        for (const std::vector<int>* part : {&p.comp, &p.bonus, &p.allow, &p.fallback}) add_labels(seen.gross, head, *part);
    }
    add_labels(seen.social, head, p.social);
    add_labels(seen.social, head, p.social_corp);
    // True when some social columns are not marked as the employee's own.
    const bool undivided = p.social.size() > p.social_own.size();

    // Per-row amounts are held until the whole block has been read, because whether the undivided
    // social counts as withheld depends on every row.
    struct Raw {
        Person x;
        double own, undiv, corp, net, cost;
    };
    std::vector<Raw> raws;
    std::size_t with_net = 0, net_agrees = 0;
    // Data starts just below the header's levels.
    for (std::size_t r = b.header + static_cast<std::size_t>(head.levels); r < b.end; ++r) {
        const Row& row = rows[r];
        // Rows too short to reach the name column are skipped, and so are rows with a blank name.
        if (row.size() <= static_cast<std::size_t>(b.name_col)) continue;
        std::string name = ops::trimmed(row[static_cast<std::size_t>(b.name_col)]);
        const std::string bare = text::remove_space(name);
        if (bare.empty()) continue;
        if (is_one_of(bare, kTotalNames)) {
            ++seen.totals;
            continue;
        }

        Raw w{};
        Person& x = w.x;
        x.name = std::move(name);
        x.bonus = sum_of(row, p.bonus);
        x.allow = sum_of(row, p.allow);
        const double comp = sum_of(row, p.comp), social = sum_of(row, p.social);
        w.own = sum_of(row, p.social_own);
        w.undiv = social - w.own;
        w.corp = sum_of(row, p.social_corp);
        x.deduct = sum_of(row, p.deduct);
        const double gross = ui::num(intake::field_cell(row, p.gross));
        // Without the file's own gross, every pay item counts, the unnamed ones too.
        x.gross = gross != 0 ? gross : comp + x.bonus + x.allow + sum_of(row, p.fallback);
        // social holds the employee-marked and undivided amounts; x.social adds the employer part
        // to them for the page.
        x.social = social + w.corp;
        w.net = ui::num(intake::field_cell(row, p.net));
        w.cost = ui::num(intake::field_cell(row, p.cost));
        // Rows with neither pay nor social are dropped. Only rows with a nonzero net test the net
        // rule: net within 1 of gross − deduct − social, where social excludes the employer part.
        if (x.gross > 0 || x.social > 0) {
            if (w.net != 0) {
                ++with_net;
                if (std::fabs(w.net - (x.gross - x.deduct - social)) <= 1) ++net_agrees;
            }
            raws.push_back(std::move(w));
        }
    }
    // Undivided social counts as withheld only when at least 90% of the rows that have a net agree
    // with the rule. With 9 of 10 rows agreeing it is withheld; with 8 of 10 it stays an employer
    // cost.
    const bool withheld = undivided && with_net > 0 && net_agrees * 10 >= with_net * 9;
    // The flag is also set whenever any column is explicitly marked as the employee's own.
    seen.withheld = seen.withheld || withheld || !p.social_own.empty();
    std::vector<Person> out;
    out.reserve(raws.size());
    for (Raw& w : raws) {
        Person& x = w.x;
        // Example: gross 8000, employer social 1500 and undivided 800 not withheld give a cost of
        // 10300. If the 800 is withheld, the cost is 9500.
        const double computed = x.gross + w.corp + (withheld ? 0 : w.undiv);
        x.cost = w.cost != 0 ? w.cost : computed;
        // A written cost below gross cannot be the employer's total, so the computed cost replaces
        // it.
        if (x.cost < x.gross) x.cost = computed;
        // Without a net column, net subtracts deductions and both the own and undivided social,
        // whichever way the cost treated the undivided part.
        x.net = w.net != 0 ? w.net : x.gross - x.deduct - w.own - w.undiv;
        out.push_back(std::move(x));
    }
    return out;
}

// A month written in a title: a date cell, a plausible date serial, or a text holding
// YYYY年M月 (also inside a longer title).
std::optional<std::string> title_month(const Cell& c) {
    // A number counts as a date serial only between 20000 and 80000; any other number, such as a
    // pay figure, is no month.
    if (is_number(c)) {
        const double v = ui::num(c);
        return v >= 20000 && v <= 80000 ? ui::month(c) : std::nullopt;
    }
    if (!is_text(c)) return ui::month(c);
    if (auto m = ui::month(c)) return m;
    // Spaces are removed, digits become ASCII, and the text is scanned in code points so that 年
    // and 月 are single characters.
    const std::u32string t = text::to_u32(text::ascii_digits(text::remove_space(text_of(c))));
    // Each position i needs room for four year digits, 年, one month digit and 月.
    for (std::size_t i = 0; i + 6 <= t.size(); ++i) {
        if (t[i + 4] != U'年') continue;
        bool year = true;
        for (std::size_t k = i; k < i + 4; ++k) year = year && t[k] >= U'0' && t[k] <= U'9';
        // The year must be exactly four digits; a digit just before i means the number is longer.
        if (!year || (i > 0 && t[i - 1] >= U'0' && t[i - 1] <= U'9')) continue;
        std::size_t j = i + 5;
        int m = 0;
        while (j < t.size() && j < i + 7 && t[j] >= U'0' && t[j] <= U'9') m = m * 10 + static_cast<int>(t[j++] - U'0');
        // The month is one or two digits followed by 月, in the range 1–12. "2024年3月工资" gives
        // 2024-03, while "2024年13月" is passed over.
        if (j == i + 5 || j >= t.size() || t[j] != U'月' || m < 1 || m > 12) continue;
        int y = 0;
        for (std::size_t k = i; k < i + 4; ++k) y = y * 10 + static_cast<int>(t[k] - U'0');
        // Pads the month to two digits.
        return std::to_string(y) + (m < 10 ? "-0" : "-") + std::to_string(m);
    }
    return std::nullopt;
}

// The month of the title rows just above a header row (down to `floor`): the first short
// row (one or two cells) holding a month; a row of several cells is data and ends the search.
std::optional<std::string> month_above(RowSpan rows, std::size_t header, std::size_t floor) {
    // Walks upward from the row above the header down to floor inclusive, passing over blank rows.
    for (std::size_t r = header; r > floor;) {
        const Row& row = rows[--r];
        std::vector<const Cell*> filled;
        for (const Cell& c : row)
            if (!is_empty(c) && !(is_text(c) && text::trim(text_of(c)).empty())) filled.push_back(&c);
        if (filled.empty()) continue;
        // Three or more filled cells look like a data or header row. The search stops there, so a
        // block does not take the month written above the block before it.
        if (filled.size() > 2) break;
        for (const Cell* c : filled) {
            // A bare number is a date only alone in its row: beside a name it is pay.
            if (is_number(*c) && filled.size() > 1) continue;
            const std::optional<std::string> m = title_month(*c);
            // Only a plain YYYY-MM is a month; odd years of a damaged date cell are none.
            if (m && m->size() == 7 && (*m)[4] == '-' &&
                std::all_of(m->begin(), m->end(), [](char ch) { return ch == '-' || (ch >= '0' && ch <= '9'); }))
                return m;
        }
    }
    return std::nullopt;
}

// The blocks of a sheet: every row that carries the name column's own label (姓名) starts
// one, so monthly blocks stacked in one sheet are read each under its own header.
std::vector<Block> blocks_of(RowSpan rows, const FieldMapping& res) {
    // The name column comes from the field mapping. Failing that, it is the first header name
    // containing 姓名, and failing both, column 0.
    const std::size_t h = ops::header_row_of(res);
    const HeaderLine head = header_line(rows, h);
    int name_col = intake::column_of(res, "emp_name");
    for (std::size_t i = 0; name_col < 0 && i < head.names.size(); ++i)
        if (text::contains(head.names[i], "姓名")) name_col = static_cast<int>(i);
    if (name_col < 0) name_col = 0;

    std::vector<Block> out;
    // The name column's label in the mapped header row is the marker searched for in every row.
    const std::string label =
        h < rows.size() ? text::remove_space(ops::trimmed(cell_at(rows[h], static_cast<std::size_t>(name_col)))) : "";
    if (!label.empty()) {
        std::size_t past_header = 0;  // the row after the last block's header levels
        for (std::size_t r = 0; r < rows.size(); ++r) {
            // Rows inside a found header's levels are skipped, so a two-level header is not
            // counted twice.
            if (r < past_header) continue;
            for (std::size_t i = 0; i < rows[r].size(); ++i) {
                const Cell& c = rows[r][i];
                // Only a text cell equal to the label, spaces aside, starts a block. It may sit in
                // a different column, which then becomes that block's name column.
                if (!is_text(c) || text::remove_space(text_of(c)) != label) continue;
                out.push_back({r, rows.size(), static_cast<int>(i), std::nullopt});
                past_header = r + static_cast<std::size_t>(header_line(rows, r).levels);
                break;
            }
        }
    }
    // When no block starts at the mapped header row, for instance because the label is blank, the
    // sheet is read as one block from that header to the end.
    if (std::none_of(out.begin(), out.end(), [&](const Block& b) { return b.header == h; })) {
        out.assign(1, {h, rows.size(), name_col, std::nullopt});
    }
    for (std::size_t k = 0; k < out.size(); ++k) {
        // Each block ends where the next begins; the last one runs to the end of the sheet.
        if (k + 1 < out.size()) out[k].end = out[k + 1].header;
        // A later block's month search stops just below the previous block's header.
        out[k].month = month_above(rows, out[k].header, k == 0 ? 0 : out[k - 1].header + 1);
    }
    return out;
}

}  // namespace

// All blocks' people are concatenated, so a person found in two blocks appears twice. The shared
// SocialSeen is filled but then dropped.
std::vector<Person> people_of(RowSpan rows, const FieldMapping& res) {
    std::vector<Person> out;
    SocialSeen seen;
    for (const Block& b : blocks_of(rows, res)) {
        std::vector<Person> part = block_people(rows, b, seen);
        out.insert(out.end(), std::make_move_iterator(part.begin()), std::make_move_iterator(part.end()));
    }
    return out;
}

// True when the highest cost reaches ID_THRESHOLD, the mark of an ID or account column summed as
// pay; an empty list gives false.
bool looks_broken(const std::vector<Person>& people) {
    if (people.empty()) return false;
    double top = people.front().cost;
    for (const Person& x : people) top = std::max(top, x.cost);
    return top >= ID_THRESHOLD;
}

namespace {

// The first one- or two-digit number followed, after optional blanks, by 月; -1 without.
int month_number(std::string_view name) {
    // "3 月工资" gives 3. "2024年12月" gives 12, because 2024 is followed by 年 rather than 月. "123月" is
    // passed over because it has three digits.
    const std::u32string s = text::to_u32(text::ascii_digits(name));
    for (std::size_t i = 0; i < s.size();) {
        if (!(s[i] >= U'0' && s[i] <= U'9')) {
            ++i;
            continue;
        }
        std::size_t j = i;
        int v = 0;
        while (j < s.size() && s[j] >= U'0' && s[j] <= U'9') v = v * 10 + static_cast<int>(s[j++] - U'0');
        std::size_t k = j;
        while (k < s.size() && text::is_space(s[k])) ++k;
        if (j - i <= 2 && k < s.size() && s[k] == U'月') return v;
        i = j;
    }
    return -1;
}

}  // namespace

namespace {

// One block's people, with the key they sort by and the id that parts of the same month share.
struct Unit {
    long key = LONG_MAX;  // YYYYMM when dated, 1–12 from a sheet name, LONG_MAX without either
    std::string id;       // units with the same id are parts of one month
    std::string sheet;
    MonthPeople m;
};

double gross_of(const std::vector<Person>& people) {
    double s = 0;
    for (const Person& x : people) s += x.gross;
    return s;
}

// Names without spaces, sorted, so two lists compare equal whatever their row order; duplicate
// names stay in.
std::vector<std::string> names_of(const std::vector<Person>& people) {
    std::vector<std::string> out;
    out.reserve(people.size());
    for (const Person& x : people) out.push_back(text::remove_space(x.name));
    std::sort(out.begin(), out.end());
    return out;
}

// The same people with the same gross: one payroll written twice (another layout, a copy).
bool same_payroll(const std::vector<Person>& a, const std::vector<Person>& b) {
    const double ga = gross_of(a), gb = gross_of(b);
    // The gross totals must agree within the larger of 1 and 0.1% of a's total. A total of 500000
    // allows a difference of 500; a total of 600 allows 1.
    return std::fabs(ga - gb) <= std::max(1.0, 0.001 * std::fabs(ga)) && names_of(a) == names_of(b);
}

// Adds one part of a month; a person already there (by name) gets the part's figures added.
void add_part(std::vector<Person>& into, std::vector<Person> part) {
    // An index of existing names; try_emplace keeps the first index when into already holds a name
    // twice.
    std::unordered_map<std::string, std::size_t> at;
    for (std::size_t i = 0; i < into.size(); ++i) at.try_emplace(text::remove_space(into[i].name), i);
    for (Person& x : part) {
        auto found = at.find(text::remove_space(x.name));
        if (found == at.end()) {
            into.push_back(std::move(x));
            continue;
        }
        Person* it = &into[found->second];
        // Every money field is summed, so a person split across parts ends up as one row with the
        // combined figures.
        it->gross += x.gross, it->net += x.net, it->social += x.social, it->bonus += x.bonus;
        it->allow += x.allow, it->deduct += x.deduct, it->cost += x.cost;
    }
}

std::string month_label(const std::string& ym) {
    // Expects YYYY-MM; stoi drops the leading zero, so 2024-03 becomes 2024年3月.
    return ym.substr(0, 4) + "年" + std::to_string(std::stoi(ym.substr(5, 2))) + "月";
}

}  // namespace

namespace {

void merge_sources(MonthPeople& into, const MonthPeople& part) {
    // Appends each list's new entries in order and skips those already present.
    for (auto [to, from] : {std::pair{&into.sheets, &part.sheets}, std::pair{&into.gross_columns, &part.gross_columns},
                            std::pair{&into.social_columns_read, &part.social_columns_read}})
        for (const std::string& s : *from)
            if (std::find(to->begin(), to->end(), s) == to->end()) to->push_back(s);
    into.totals += part.totals;
}

}  // namespace

// Each block of each sheet becomes a Unit. A unit equal to one kept earlier is counted once; a
// unit with the same id as a kept one is merged into it; any other unit is kept. The kept units
// are finally ordered by key.
std::vector<MonthPeople> months_of(const std::vector<GroupSheet>& items) {
    std::vector<Unit> kept;
    for (std::size_t si = 0; si < items.size(); ++si) {
        const GroupSheet& g = items[si];
        // The month taken from the sheet's own name, or -1 without one.
        const std::string own = intake::own_sheet_name(g.sheet);
        const int named = month_number(own);
        std::vector<Block> blocks;
        // A sheet whose blocks throw is skipped, so it does not fail the whole page.
        try {
            blocks = blocks_of(g.rows, g.mapping);
        } catch (const std::exception&) {
            continue;  // a sheet whose people cannot be computed is left out of the months
        }
        for (const Block& b : blocks) {
            Unit u;
            u.sheet = own;
            // A fresh SocialSeen for each block, so each unit reports only its own columns.
            SocialSeen seen;
            try {
                u.m.people = block_people(g.rows, b, seen);
            } catch (const std::exception&) {
                continue;
            }
            u.m.social_columns = seen.columns;
            u.m.social_withheld = seen.withheld;
            u.m.sheets = {g.sheet};
            u.m.gross_columns = seen.gross;
            u.m.social_columns_read = seen.social;
            u.m.totals = seen.totals;
            // Empty or broken blocks are dropped before any matching.
            if (u.m.people.empty() || looks_broken(u.m.people)) continue;
            // A title copied from another month's sheet must not pull this sheet into that
            // month: where the sheet's own name says another month, the name wins.
            if (b.month && (named < 0 || std::stoi(b.month->substr(5, 2)) == named)) {
                // The key is YYYYMM: 2024-03 gives 202403, so dated units sort by calendar.
                u.key = std::stol(b.month->substr(0, 4)) * 100 + std::stol(b.month->substr(5, 2));
                u.id = "d" + *b.month;
                u.m.label = month_label(*b.month);
                u.m.dated = u.m.month_known = true;
            } else {
                // Undated blocks of one sheet are parts of that sheet's period.
                u.id = "s" + std::to_string(si);
                if (named >= 0) u.key = named, u.m.month_known = true;
                // Without a month in its name, the unit is labelled with text::head of the trimmed
                // sheet name, limited to 10.
                u.m.label = named < 0 ? text::head(text::trim(own), 10) : std::to_string(named) + "月";
            }

            // Two known months are never one, however alike: fixed salaries repeat month after month.
            auto twin = std::find_if(kept.begin(), kept.end(), [&](const Unit& k) {
                // Twins need equal keys unless either month is unknown; in that case any earlier
                // unit with the same names and gross matches.
                return (k.key == u.key || !k.m.month_known || !u.m.month_known) && same_payroll(k.m.people, u.m.people);
            });
            if (twin != kept.end()) {
                // These notes end up in the page's footnote through how.
                twin->m.how += "「" + u.sheet + "」与「" + twin->sheet + "」" +
                               (u.m.dated && twin->m.dated ? "表头上方的日期同为" + twin->m.label + "，" : "") +
                               "人员相同、应发合计相同，是同一份工资，只算一次。";
                twin->m.social_columns = twin->m.social_columns || u.m.social_columns;
                twin->m.social_withheld = twin->m.social_withheld || u.m.social_withheld;
                // repeated counts the people in dropped copies; month_basis reports it.
                twin->m.repeated += u.m.people.size();
                continue;
            }
            // The same id means the same dated month or, for undated units, the same sheet.
            auto same = std::find_if(kept.begin(), kept.end(), [&](const Unit& k) { return k.id == u.id; });
            if (same != kept.end()) {
                // Only a dated merge across different sheets gets a note; blocks of one sheet
                // merge without one.
                if (u.m.dated && same->sheet != u.sheet)
                    same->m.how += "「" + u.sheet + "」与「" + same->sheet + "」同属" + same->m.label + "，合在一起算一个月（同名的人算一人）。";
                add_part(same->m.people, std::move(u.m.people));
                merge_sources(same->m, u.m);
                same->m.social_columns = same->m.social_columns || u.m.social_columns;
                same->m.social_withheld = same->m.social_withheld || u.m.social_withheld;
                continue;
            }
            kept.push_back(std::move(u));
        }
    }
    // stable_sort keeps sheet order among equal keys. Keys 1–12 from sheet names sort before any
    // YYYYMM key, and units with neither (LONG_MAX) stay last, in reading order.
    std::stable_sort(kept.begin(), kept.end(), [](const Unit& a, const Unit& b) { return a.key < b.key; });
    std::vector<MonthPeople> out;
    out.reserve(kept.size());
    for (Unit& k : kept) out.push_back(std::move(k.m));
    return out;
}

namespace {

struct Totals {
    double gross = 0, social = 0, cost = 0, bonus = 0;
};
Totals totals_of(const std::vector<Person>& people) {
    Totals t;
    for (const Person& x : people) t.gross += x.gross, t.social += x.social, t.cost += x.cost, t.bonus += x.bonus;
    return t;
}

// Highest cost first; equal costs keep their reading order.
std::vector<Person> by_cost(std::vector<Person> people) {
    std::stable_sort(people.begin(), people.end(), [](const Person& a, const Person& b) { return a.cost > b.cost; });
    return people;
}

std::string num_span(double v) { return "<span class=\"num\">" + ui::fmt0(v) + "</span>"; }

std::string people_table(const std::vector<Person>& people) {
    std::vector<std::vector<std::string>> rows;
    rows.reserve(people.size());
    for (const Person& x : people)
        rows.push_back({ui::esc(x.name), num_span(x.gross), num_span(x.bonus), num_span(x.allow), num_span(x.social),
                        num_span(x.deduct), num_span(x.net), num_span(x.cost)});
    return ui::table({"姓名", "应发", "奖金绩效", "补贴", "社保公积金", "扣款", "实发", "企业总成本"}, rows);
}

// Shown under every page; kWithheldNote is appended when some social was treated as withheld.
const char* const kNote =
    "口径：表里有「应发/个税前」列就直接取该列，没有才把工资/奖金/补贴各项加起来；「实发」「公司成本」同理优先取表里现成的列。"
    "企业总成本 = 应发 + 公司承担社保；表里分不出个人/公司承担时按社保合计算，属保守偏高。"
    "身份证号、银行账号、天数、小计这类列不参与任何金额汇总。";

// The social-insurance conclusion; `who` leads the texts of the by-month form.
void social_alert(std::vector<ui::Alert>& out, const Totals& t, const std::string& who, bool months, bool columns) {
    // Nothing is said without a positive gross. Otherwise exactly one alert is added: zero social
    // with columns, zero social without columns, social under 8% of gross, or normal.
    if (!(t.gross > 0)) return;
    // columns separates a sheet whose social columns are all zero from a sheet that has none.
    if (t.social == 0 && columns) {
        // A column of zeros is a column: the file records the insurance as not paid.
        out.push_back({"bad", "社保金额为 0",
                       who + (months ? "这张表里" : "这份表里") +
                           "有社保/公积金列，但金额都是 0。若确实未缴，属于用工合规风险，一旦员工投诉需补缴并可能加收滞纳金。"});
    } else if (t.social == 0) {
        out.push_back({"bad", "没有社保记录",
                       who + (months ? "这张表里" : "这份表里") +
                           "没有社保/公积金列。若确实未缴，属于用工合规风险，一旦员工投诉需补缴并可能加收滞纳金。"});
    } else if (t.social / t.gross < 0.08) {
        // Example: social of 6000 against a gross of 100000 is 6.0% and gets this warning.
        out.push_back({"warn", "社保占比偏低",
                       who + (months ? "社保公积金 " : "社保公积金合计 ") + ui::wan(t.social) +
                           (months ? " 万，仅占应发 " : " 万，仅占应发工资 ") + ops::pct1(t.social, t.gross) +
                           "%。通常企业侧负担在 25%~35% 之间；若按最低基数缴纳，存在补缴风险。"});
    } else {
        out.push_back({"good", "社保占比正常",
                       who + (months ? "社保公积金占应发 " : "社保公积金占应发工资 ") + ops::pct1(t.social, t.gross) + "%。"});
    }
}

std::string warn_body(const char* heading, const char* text) { return ui::alerts({{"warn", heading, text}}); }

const char* const kWithheldNote =
    "表里的社保/公积金有从员工工资里扣的（列在「应扣/代扣」下、写明个人/代扣，或实发 = 应发 − 扣款 − 社保公积金），这部分不算企业成本。";

// The sheet a month's figures name: its first, and how many more.
std::string sheet_of(const MonthPeople& m) {
    // Example: three sheets give the first sheet's name followed by 等 3 张表.
    if (m.sheets.empty()) return "";
    return m.sheets.front() + (m.sheets.size() > 1 ? " 等 " + std::to_string(m.sheets.size()) + " 张表" : "");
}

// The sources of a month's head count, 应发 and employer cost (and, when given, the
// average pay and social insurance): the month's people rows and the columns that fed them.
void month_basis(std::vector<Basis>& out, const MonthPeople& m, const std::vector<ui::Kpi>& cards) {
    const std::size_t n = m.people.size();
    const std::vector<std::pair<std::string, std::size_t>> left{{"合计", m.totals}, {"重复的表（只算一次）", m.repeated}};
    // Social columns name the cost only when some of them was taken as the employer's share.
    double gross = 0, cost = 0;
    for (const Person& x : m.people) gross += x.gross, cost += x.cost;
    // A cost above gross by more than 0.5 means employer social was added, so the social columns
    // join the gross columns as the cost's sources.
    const bool employer_share = cost > gross + 0.5;
    std::vector<std::string> both = m.gross_columns;
    if (employer_share) both.insert(both.end(), m.social_columns_read.begin(), m.social_columns_read.end());
    // This explanation is attached to the gross card only when more than one gross source column
    // was read.
    const std::string own = m.gross_columns.size() > 1 ? "表里没有应发列，按各工资项相加" : "";
    // Entries match cards by position: head count, gross, cost, average pay, then social. Cards
    // beyond the list are ignored, and fewer cards use only the first entries.
    const std::vector<std::pair<std::vector<std::string>, std::string>> how{
        {{}, "有应发或社保金额的人，同名算一人"},
        {m.gross_columns, own},
        {both, employer_share ? "应发 + 公司承担的社保公积金（从工资里扣的个人部分不计）"
                              : "等于应发：表里没有公司承担的社保公积金"},
        {m.gross_columns, "应发合计 ÷ 在册人数"},
        {m.social_columns_read, ""}};
    for (std::size_t i = 0; i < cards.size() && i < how.size(); ++i) {
        Basis b = basis_of(cards[i], how[i].first, n, left, how[i].second);
        b.sheet = sheet_of(m);
        out.push_back(std::move(b));
    }
}

std::string one_sheet_body(const std::vector<Person>& people, std::string_view company, bool social_columns,
                           bool social_withheld, const std::string& how, const MonthPeople& src,
                           std::vector<Basis>& basis) {
    // Checked first, because the average below divides by n.
    if (people.empty())
        return warn_body("没读到人员数据", "这份工资表的结构比较特别，暂时抽不出每个人的金额。可以把文件发给我们适配。");
    if (looks_broken(people))
        return warn_body("这份表的金额读不准，先不出结论",
                         "表里有些列（像身份证号、银行账号这类号码）无法和工资项区分开，硬算出来的金额会离谱到没法看。"
                         "可以把文件发给我们适配，或导一份「只含工资项」的表：姓名 + 应发/基本工资 + 奖金 + 社保公积金 + 扣款。");
    const Totals t = totals_of(people);
    const auto n = people.size();
    const std::vector<Person> sorted = by_cost(people);

    std::vector<ui::Kpi> kpis{{"在册人数", static_cast<double>(n), "人", "blue"},
                              {"应发合计", ui::wan(t.gross), "万元", "ink"},
                              {"企业总成本", ui::wan(t.cost), "万元", "warn"},
                              {"人均应发", ui::fmt0(t.gross / static_cast<double>(n)), "元/月", "ink"}};
    // The social card appears only when social is nonzero; month_basis then gives it the fifth
    // basis entry.
    if (t.social != 0) kpis.push_back({"社保公积金", ui::wan(t.social), "万元", "ink"});
    month_basis(basis, src, kpis);

    std::vector<ui::Alert> alerts;
    social_alert(alerts, t, "", false, social_columns);
    // n ≥ 5 means sorted has at least three entries. Example: if the top three cost 60000 of
    // 100000, that is 60% and triggers the warning.
    if (n >= 5 && t.cost > 0) {
        const double top3 = sorted[0].cost + sorted[1].cost + sorted[2].cost;
        if (top3 > t.cost / 2)
            alerts.push_back({"warn", "薪酬高度集中",
                              "成本最高的 3 人占了总人力成本的 " + ops::pct1(top3, t.cost) + "%。核心岗位依赖度高，建议考虑关键人风险。"});
    }
    // Bonus above 40% of gross triggers the warning.
    if (t.gross > 0 && t.bonus / t.gross > 0.4)
        alerts.push_back({"warn", "浮动薪酬占比高",
                          "奖金绩效占应发 " + ops::pct1(t.bonus, t.gross) +
                              "%，固定与浮动比例失衡时，淡季人力成本压不下来、旺季又留不住人。"});

    std::vector<ui::RankItem> ranked;
    // At most the 12 costliest people are ranked, with costs rounded to whole yuan.
    for (std::size_t i = 0; i < sorted.size() && i < 12; ++i)
        ranked.push_back({sorted[i].name, std::nearbyint(sorted[i].cost), "#2e5496"});

    std::string h;
    h += ui::title("人力成本体检", ui::esc(company) + " · " + std::to_string(n) + " 人 · 金额单位元");
    h += ui::kpi_row(kpis);
    h += kBasisSlot;
    if (!alerts.empty()) h += ui::title("老板必看的结论") + ui::alerts(alerts);
    h += ui::title("人力成本排行", "按企业总成本（应发 + 公司承担社保）");
    h += ui::rank(ranked, "元");
    h += ui::title("每个人的明细");
    h += people_table(sorted);
    // how carries the merge and duplicate notes from months_of.
    h += ui::note(kNote + std::string(social_withheld ? kWithheldNote : "") + ui::esc(how));
    return h;
}

std::string months_body(const std::vector<MonthPeople>& months, std::string_view company, std::vector<Basis>& basis) {
    if (months.empty())
        return warn_body("没读到人员数据", "这些工资表的结构比较特别，暂时抽不出每个人的金额。可以把文件发给我们适配。");
    // A single month is rendered as one sheet.
    if (months.size() == 1) {
        const MonthPeople& m = months.front();
        return one_sheet_body(m.people, company, m.social_columns, m.social_withheld, m.how, m, basis);
    }

    std::vector<Totals> tot;
    for (const MonthPeople& m : months) tot.push_back(totals_of(m.people));
    const MonthPeople &first = months.front(), &last = months.back();
    const Totals &tf = tot.front(), &tl = tot.back();
    // The first and last labels follow key order, so the span runs from the earliest sorted unit
    // to the latest.
    const std::string span = first.label + "–" + last.label;
    double sum_cost = 0, lo = tot.front().cost, hi = tot.front().cost;
    for (const Totals& t : tot) sum_cost += t.cost, lo = std::min(lo, t.cost), hi = std::max(hi, t.cost);
    const std::string fl = ui::esc(first.label), ll = ui::esc(last.label);

    // Sheets named 2023 / 2024 or by a file label, with no date above their headers, are
    // periods whose months are unknown: they are not called months.
    const bool no_month =
        std::none_of(months.begin(), months.end(), [](const MonthPeople& m) { return m.month_known; });
    const std::string count = " 共 " + std::to_string(months.size()) + (no_month ? " 张表" : " 个月");
    // With no known month anywhere, the count and average cards speak of sheets instead of months.
    std::vector<ui::Kpi> kpis{{no_month ? "覆盖表数" : "覆盖月份", static_cast<double>(months.size()), no_month ? "张表" : "个月", "blue"},
                              {ll + "在册人数", static_cast<double>(last.people.size()), "人", "ink"},
                              {ll + "应发", ui::wan(tl.gross), "万元", "ink"},
                              {ll + "企业总成本", ui::wan(tl.cost), "万元", "warn"},
                              {no_month ? "每张表平均企业总成本" : "月均企业总成本",
                               ui::wan(sum_cost / static_cast<double>(months.size())), "万元", "ink"}};
    {
        std::vector<std::string> labels;
        std::size_t sheets = 0;
        for (const MonthPeople& m : months) labels.push_back(m.label), sheets += m.sheets.size();
        // The month-count basis names the first sheet and the total number of sheets across all
        // months.
        const std::string all = first.sheets.empty() ? "" : first.sheets.front() + " 等 " + std::to_string(sheets) + " 张表";
        basis.push_back(basis_of(kpis[0], {}, 0, {}, text::join(labels, "、")));
        basis.back().sheet = all;
        // Cards 1–3 describe the last month, so their sources come from it.
        month_basis(basis, last, {kpis[1], kpis[2], kpis[3]});
        basis.push_back(basis_of(kpis[4], {}, 0, {}, "各月企业总成本之和 ÷ " + std::to_string(months.size())));
        basis.back().sheet = all;
    }

    std::vector<ui::Alert> alerts;
    if (tf.cost > 0) {
        // Percent change of the last month's cost over the first's. 100000 → 108000 is +8.0% and
        // warns; 100000 → 103000 stays within 5% and reads as steady, showing the lo–hi range.
        const double change = (tl.cost - tf.cost) / tf.cost * 100;
        if (std::fabs(change) >= 5)
            alerts.push_back({change > 0 ? "warn" : "good", change > 0 ? "人力成本上升" : "人力成本下降",
                              ll + "的企业总成本 " + ui::wan(tl.cost) + " 万，比 " + fl + " " + (change > 0 ? "高" : "低") +
                                  " " + hj::fixed(std::fabs(change), 1) + "%（" + ui::wan(tf.cost) + " → " + ui::wan(tl.cost) +
                                  " 万）。"});
        else
            alerts.push_back({"good", "人力成本平稳",
                              ui::esc(span) + " 企业总成本在 " + ui::wan(lo) + "–" + ui::wan(hi) + " 万之间波动，没有失控。"});
    }
    // Only the first and last months are compared for head count.
    if (first.people.size() != last.people.size())
        alerts.push_back({"warn", "在册人数变化",
                          fl + " " + std::to_string(first.people.size()) + " 人 → " + ll + " " +
                              std::to_string(last.people.size()) + " 人。人数变了而成本没同步变化时，要查是不是有人漏发或重复发。"});
    // The social alert is judged on the last month alone.
    social_alert(alerts, tl, ll, true, last.social_columns);

    std::vector<ui::MonthPoint> points;
    std::vector<std::vector<std::string>> month_rows;
    for (std::size_t i = 0; i < months.size(); ++i) {
        const Totals& t = tot[i];
        // Each month has at least one person, since months_of drops units with no people, so the
        // per-person average divides by a positive n.
        const double n = static_cast<double>(months[i].people.size());
        // Cost goes in 万 for the bars; the social share is a ratio, 0 where gross is 0.
        points.push_back({months[i].label, t.cost / 10000, t.gross == 0 ? 0 : t.social / t.gross});
        month_rows.push_back({ui::esc(months[i].label), num_span(n), num_span(t.gross), num_span(t.social),
                              num_span(t.cost), num_span(t.gross / n)});
    }

    // Person by month: names in order of first appearance, each month's cost summed per name.
    std::unordered_map<std::string, std::size_t> at;
    std::vector<std::string> names;
    std::vector<std::vector<double>> cost;
    for (std::size_t m = 0; m < months.size(); ++m)
        for (const Person& x : months[m].people) {
            // Keyed by the name as written, spaces kept, unlike add_part. A name found in several
            // months shares one row.
            auto [it, fresh] = at.try_emplace(x.name, names.size());
            if (fresh) {
                names.push_back(x.name);
                cost.emplace_back(months.size(), 0.0);
            }
            // Uses +=, so two rows with the same name in one month add up.
            cost[it->second][m] += x.cost;
        }
    std::vector<std::pair<double, std::size_t>> order;
    order.reserve(names.size());
    for (std::size_t i = 0; i < names.size(); ++i) {
        double s = 0;
        for (double c : cost[i]) s += c;
        order.emplace_back(s, i);
    }
    // Highest total first; ties keep their order of first appearance.
    std::stable_sort(order.begin(), order.end(), [](const auto& a, const auto& b) { return a.first > b.first; });
    std::vector<ui::Column> grid_cols{"姓名"};
    for (const MonthPeople& m : months) grid_cols.emplace_back(ui::esc(m.label));
    grid_cols.emplace_back("合计");
    std::vector<std::vector<std::string>> grid;
    grid.reserve(order.size());
    for (const auto& [total, i] : order) {
        std::vector<std::string> row{ui::esc(names[i])};
        // A month with zero cost shows — instead of a number.
        for (double c : cost[i]) row.push_back(c == 0 ? "—" : num_span(c));
        row.push_back(num_span(total));
        grid.push_back(std::move(row));
    }

    std::string h;
    h += ui::title("人力成本体检", ui::esc(company) + " · " + ui::esc(span) + count + " · 金额单位元");
    h += ui::kpi_row(kpis);
    h += kBasisSlot;
    h += ui::title("老板必看的结论") + ui::alerts(alerts);
    h += ui::title("逐月人力成本", "柱=企业总成本（万元）· 线=社保占应发比例");
    h += ui::combo(points);
    h += ui::table({"月份", "在册人数", "应发(元)", "社保公积金(元)", "企业总成本(元)", "人均应发(元)"}, month_rows);
    h += ui::title("每个人的逐月成本", "（元 · 「—」= 当月这张表里没有这个人）");
    h += ui::table(grid_cols, grid);
    h += ui::title(ll + "每个人的明细");
    h += people_table(by_cost(last.people));
    std::string how;
    bool dated = false;
    bool withheld = false;
    // Notes and flags are gathered over all months for the footnote.
    for (const MonthPeople& m : months) how += m.how, dated = dated || m.dated, withheld = withheld || m.social_withheld;
    // The footnote's reading note depends first on no_month, then on whether any month was dated.
    h += ui::note(std::string(kNote) + (withheld ? kWithheldNote : "") +
                  (no_month ? "sheet 名和表头上方都没有月份：每张表单列，不当作月份。"
                   : dated  ? "月份取自表头上方的日期行（没有日期时取自 sheet 名）；同一张表里按月叠放的块各算各的月。"
                            : "每张 sheet 当作一个月；月份取自 sheet 名。") +
                  ui::esc(how));
    return h;
}

std::string page_of(std::string_view company, const std::string& body) {
    return ui::page("由「" + ui::esc(company) + "」本地生成 · 人力成本", body);
}

// One sheet: by month when it holds blocks of several months.
std::string sheet_body(RowSpan rows, const FieldMapping& res, std::string_view company, std::vector<Basis>& basis) {
    // The sheet goes through months_of with an empty sheet name, so its blocks are split, dated
    // and deduplicated just as for a group of sheets.
    const std::vector<MonthPeople> months = months_of({GroupSheet{"", rows, res}});
    // When months_of keeps nothing, people_of reads the sheet again, so one_sheet_body can show
    // its empty or broken-figures warning.
    if (months.empty()) return one_sheet_body(people_of(rows, res), company, false, false, "", MonthPeople{}, basis);
    return months_body(months, company, basis);
}

}  // namespace

// The body is built first, so basis is filled before with_basis places it.
std::string build(RowSpan rows, const FieldMapping& res, std::string_view company) {
    std::vector<Basis> basis;
    std::string body = sheet_body(rows, res, company, basis);
    return page_of(company, with_basis(std::move(body), basis));
}

// Same as build, but for a group of sheets read month by month.
std::string build_months(const std::vector<GroupSheet>& items, std::string_view company) {
    std::vector<Basis> basis;
    std::string body = months_body(months_of(items), company, basis);
    return page_of(company, with_basis(std::move(body), basis));
}

// The same body without the page frame; its basis stays on the Section for the caller.
Section section(RowSpan rows, const FieldMapping& res, std::string_view company) {
    Section out{"人力成本", "", {}};
    out.html = sheet_body(rows, res, company, out.basis);
    return out;
}

Section section_months(const std::vector<GroupSheet>& items, std::string_view company) {
    Section out{"人力成本", "", {}};
    out.html = months_body(months_of(items), company, out.basis);
    return out;
}

}  // namespace hj::dash::payroll
