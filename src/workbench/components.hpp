// The design components every page and workpaper panel is built from. Each returns an
// HTML fragment as text; data from the case or client files must arrive escaped (esc).
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/format.hpp"
#include "core/json.hpp"

namespace hj::workbench {

// Badge class of a conclusion grade ("g-ok", "g-dir", ...; "g-todo" for any other).
std::string grade_class(std::string_view grade);
// Colour token of an evidence level; the level after the last "→" decides, "" is L1.
std::string ev_colour(std::string_view level);

// Conclusion-grade badge: span.gb + the grade's class around the escaped grade.
std::string grade_badge(std::string_view grade);
// Evidence-level badge coloured by ev_colour; the whole text is shown.
std::string ev_badge(std::string_view level);
// Severity tag: span.sev with class "s-" + severity ("重大" amber, "关注"/"整改" grey, else red).
std::string sev_tag(std::string_view severity);
// Control-testing strip of a workpaper record; empty without a control.
std::string ctrl_strip(const Json& wp, std::optional<long long> sample_n = std::nullopt);
// Gate light: green dot when ok, red otherwise; the text is inserted as markup.
std::string gate_light(bool ok, std::string_view text_markup);
// Completion ring for a share 0..1 (absent is 0, clamped); label and sub are escaped.
std::string ring(std::optional<double> value, std::string_view label, std::string_view sub = "");

struct KpiCard {
    std::string label;
    std::string value_markup;
    std::string unit;
    std::string tone;  // "ok", "warn", "bad" or ""
};
// KPI row; the value is markup, label and unit are escaped.
std::string kpi(const std::vector<KpiCard>& cards);

// A table column: name (markup) and kind: "num" (numeric, right-aligned), "na" (not
// sortable) or "".
struct Col {
    std::string name;
    std::string kind;
    Col(const char* n) : name(n) {}
    Col(std::string n) : name(std::move(n)) {}
    Col(std::string n, std::string k) : name(std::move(n)), kind(std::move(k)) {}
};
// Sortable table; rows hold fragments already formatted and escaped by the caller, and
// a row shorter than the header simply has fewer cells.
std::string table(const std::vector<Col>& cols, const std::vector<std::vector<std::string>>& rows,
                  std::string_view cls = "");
// Card with an escaped title and sub-title; tone adds classes; the body is markup.
std::string card(std::string_view title, std::string_view body_markup, std::string_view sub = "",
                 std::string_view tone = "");
// Explanatory note; the text is markup.
std::string note(std::string_view text_markup);

}  // namespace hj::workbench
