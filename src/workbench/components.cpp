#include "workbench/components.hpp"

namespace hj::workbench {

// Placeholder bodies; the real components replace them.
std::string grade_badge(std::string_view grade) { return "<span class=\"gb\">" + esc(grade) + "</span>"; }
std::string ev_badge(std::string_view level) { return "<span class=\"evb\">" + esc(level) + "</span>"; }
std::string ctrl_strip(const Json&, std::optional<long long>) { return {}; }
std::string gate_light(bool ok, std::string_view t) {
    return std::string("<div class=\"gate ") + (ok ? "on" : "off") + "\"><span class=\"dot\"></span><span>" + std::string(t) + "</span></div>";
}
std::string ring(std::optional<double>, std::string_view, std::string_view) { return {}; }
std::string kpi(const std::vector<KpiCard>&) { return {}; }
std::string table(const std::vector<Col>& cols, const std::vector<std::vector<std::string>>& rows, std::string_view) {
    std::string h = "<div class=\"tw\"><table><thead><tr>";
    for (const auto& c : cols) h += "<th>" + c.name + "</th>";
    h += "</tr></thead><tbody>";
    for (const auto& r : rows) {
        h += "<tr>";
        for (const auto& c : r) h += "<td>" + c + "</td>";
        h += "</tr>";
    }
    return h + "</tbody></table></div>";
}
std::string card(std::string_view title, std::string_view body, std::string_view, std::string_view) {
    return "<div class=\"card\"><div class=\"ch\">" + esc(title) + "</div>" + std::string(body) + "</div>";
}
std::string note(std::string_view t) { return "<div class=\"note\">" + std::string(t) + "</div>"; }

}  // namespace hj::workbench
