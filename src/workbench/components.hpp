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

std::string grade_badge(std::string_view grade);
std::string ev_badge(std::string_view level);
// Control-testing strip of a workpaper record; empty without a control.
std::string ctrl_strip(const Json& wp, std::optional<long long> sample_n = std::nullopt);
std::string gate_light(bool ok, std::string_view text_markup);
std::string ring(std::optional<double> value, std::string_view label, std::string_view sub = "");

struct KpiCard {
    std::string label;
    std::string value_markup;
    std::string unit;
    std::string tone;  // "ok", "warn", "bad" or ""
};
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
// rows hold fragments already formatted and escaped by the caller.
std::string table(const std::vector<Col>& cols, const std::vector<std::vector<std::string>>& rows,
                  std::string_view cls = "");
std::string card(std::string_view title, std::string_view body_markup, std::string_view sub = "",
                 std::string_view tone = "");
std::string note(std::string_view text_markup);

}  // namespace hj::workbench
