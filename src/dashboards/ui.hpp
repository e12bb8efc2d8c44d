// The dashboards' design vocabulary: value helpers with one decimal and 万元, the HTML and
// SVG components every report generator puts together, and the page frame (header band,
// sticky tabs, sortable tables, dark scheme, export actions) that makes one self-contained
// offline page. Components return mark-up; nothing is escaped unless a line below says so,
// so callers pass client text through `esc` first.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

#include "core/value.hpp"
#include "dashboards/section.hpp"

namespace hj::dash::ui {

// Text with & < > " ' replaced by character references; a cell by its text form.
std::string esc(std::string_view s);
std::string esc(const Cell& v);
std::string esc(const char* s);         // these two keep a literal or a std::string from
std::string esc(const std::string& s);  // being ambiguous between the two above

// A number from a cell: numbers unchanged; text with separators, currency signs,
// accounting parentheses, full-width digits and a trailing 千/万/亿 read leniently; 0 when
// it cannot be read.
double num(const Cell& v);
double num(std::string_view text);
double num(const char* text);
double num(const std::string& text);

// "YYYY-MM" of a date, a 1900-system serial, a number 20240305, or a text such as 2024年3月 /
// 2024-03-05 / 20240305; none otherwise (also for a month outside 1–12).
std::optional<std::string> month(const Cell& v);

// The day a whole number such as 20190610 spells (years 1900–2999, a calendar date);
// none otherwise. No serial number comes near these values, so the two readings never meet.
std::optional<Date> yyyymmdd(double v);

// Ten-thousands with separators and one decimal: 123456789 gives "12,345.7".
std::string wan(double yuan);
// Separators and one decimal; a non-number cell as its escaped text (client text must not
// become mark-up).
std::string fmt(double v);
std::string fmt(const Cell& v);
// Rounded half to even to a whole number, with separators.
std::string fmt0(double v);

// A key-figure card. A number goes through fmt0; a text is shown unchanged (mark-up).
struct Kpi {
    std::string label;
    std::variant<double, std::string> value;
    std::string unit;
    std::string tone;  // "blue", "good", "warn", "bad" or "ink"
};

struct Alert {
    std::string tone;     // "bad", "warn" or "good"
    std::string heading;  // mark-up
    std::string text;     // mark-up
};

struct RankItem {
    std::string label;  // plain text; rank escapes it
    double value = 0;
    std::string colour;
};

// A table column: its name (mark-up) and whether a click on it sorts.
struct Column {
    std::string name;
    bool sortable = true;
    Column(std::string n, bool s = true) : name(std::move(n)), sortable(s) {}
    Column(const char* n) : name(n) {}
};

struct Segment {
    double value = 0;
    std::string colour;
    std::string label;  // plain text; donut escapes it
};

struct MonthPoint {
    std::string month;  // plain text; combo escapes it
    double sales = 0;
    double rate = 0;  // a fraction
};

struct StackSegment {
    double width = 0;  // percent
    std::string colour;
};
struct StackRow {
    std::string label;  // mark-up
    std::string right;  // mark-up
    std::vector<StackSegment> segments;
};

std::string title(std::string_view text, std::string_view subtitle = "");
std::string kpi_row(const std::vector<Kpi>& cards, std::string_view grid = "");
std::string alerts(const std::vector<Alert>& items);
std::string rank(const std::vector<RankItem>& items, std::string_view unit = "", bool card = true);
std::string table(const std::vector<Column>& columns, const std::vector<std::vector<std::string>>& rows);
std::string donut(const std::vector<Segment>& segments);
std::string combo(const std::vector<MonthPoint>& months);
std::string stacked_rows(const std::vector<StackRow>& rows);
std::string gauge(double percent, std::string_view text);
std::string note(std::string_view text);  // text is mark-up
// Mark-up without its tags (character references stay as they are).
std::string untagged(std::string_view html);
// The collapsed "读数依据" block under a key-figure row: one line per figure (figure, file ›
// sheet › columns, rows used and left out), every text escaped here; the fields ride along
// as data attributes for the Excel export. Nothing when there is no basis.
std::string basis(const std::vector<Basis>& items);

// Whole pages. Tabs are (label, body mark-up) with the label plain text (escaped here);
// the subtitle is mark-up.
std::string page_tabs(std::string_view subtitle, const std::vector<std::pair<std::string, std::string>>& tabs);
std::string page(std::string_view subtitle, std::string_view body);
// The frame's style sheet (palette with its dark scheme, header band, cards, tables,
// alerts, badges, buttons), for dashboard pages that are not reports, such as the start page.
std::string_view page_css();
// The header band: "策览 — 老板自己看关心的账" and "🔒 " + subtitle (mark-up) + " · 数据不出本机".
std::string hero(std::string_view subtitle);
// The page with the floating home bar before its last </body>; unchanged when empty or
// when it already has one.
std::string with_home_bar(std::string_view page_html);

}  // namespace hj::dash::ui
