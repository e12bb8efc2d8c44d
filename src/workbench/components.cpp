/*
 * Builds the HTML fragments declared in components.hpp by plain string concatenation. Text from
 * the case is escaped with esc, while parameters named as markup are inserted as given.
 * grade_badge and ev_badge pick their class or colour through grade_class and ev_colour.
 * ctrl_strip, kpi, table and card wrap smaller fragments, such as the chips made here, in their
 * own containers.
 */
#include "workbench/components.hpp"

#include <algorithm>
#include <cmath>

#include "core/text.hpp"

namespace hj::workbench {

namespace {

// A member counts as shown unless it is null or an empty string; 0, false and empty lists still
// count as present.
bool present(const Json& v) { return !v.is_null() && !(v.is_string() && v.get_ref<const std::string&>().empty()); }

// The label is escaped here, but the value must already be escaped because it is appended as it
// stands.
std::string chip(std::string_view label, std::string_view value_escaped) {
    return "<span class=\"cchip\"><i>" + esc(label) + "</i>" + std::string(value_escaped) + "</span>";
}

}  // namespace

std::string grade_class(std::string_view grade) {
    if (grade == "已确认") return "g-ok";
    if (grade == "方向性判断") return "g-dir";
    if (grade == "已排除") return "g-out";
    if (grade == "线索" || grade == "建议") return "g-lead";
    if (grade == "整改") return "g-fix";
    return "g-todo";
}

std::string ev_colour(std::string_view level) {
    std::string_view tail = level;
    constexpr std::string_view arrow = "→";
    // Only the text after the last arrow counts, so "L2→L3" gives "L3" and the badge is blue.
    if (auto at = level.rfind(arrow); at != std::string_view::npos) tail = level.substr(at + arrow.size());
    // Blanks around the level are trimmed, so " L4 " matches; an unknown level such as "L5" gets
    // the same grey as L1.
    std::string key = text::trim(tail);
    if (key.empty() || key == "L1") return "var(--sub)";
    if (key == "L2") return "var(--warn)";
    if (key == "L3") return "var(--blue)";
    if (key == "L4") return "var(--good)";
    return "var(--sub)";
}

std::string grade_badge(std::string_view grade) {
    return "<span class=\"gb " + grade_class(grade) + "\">" + esc(grade) + "</span>";
}

std::string ev_badge(std::string_view level) {
    std::string colour = ev_colour(level);
    std::string text = esc(level);
    return "<span class=\"evb\" style=\"border-color:" + colour + ";color:" + colour + "\" title=\"" + text + "\">" +
           text + "</span>";
}

std::string sev_tag(std::string_view severity) {
    std::string s = esc(severity);
    return "<span class=\"sev s-" + s + "\">" + s + "</span>";
}

std::string ctrl_strip(const Json& wp, std::optional<long long> sample_n) {
    if (!wp.is_object()) return {};
    // Looks the key up with find and returns a static null when it is absent, which avoids
    // operator[] on a const map.
    auto member = [&](const char* key) -> const Json& {
        static const Json null_value;
        auto it = wp.find(key);
        return it == wp.end() ? null_value : *it;
    };
    const Json& control = member("control");
    // A workpaper without a control point (absent, null or "") gets no strip at all, even if ctype
    // or freq are set.
    if (!present(control)) return {};
    std::string chips;
    const std::pair<const char*, const char*> fields[] = {
        {"控制类型", "ctype"}, {"执行频率", "freq"}, {"测试方法", "method"}};
    // Chips keep the order type, frequency, method; each absent or empty field is skipped rather
    // than shown blank.
    for (const auto& [label, key] : fields)
        if (const Json& v = member(key); present(v)) chips += chip(label, esc(v));
    // A sample size of 0 is treated like no size, so no "0 笔" chip appears.
    if (sample_n && *sample_n != 0) chips += chip("样本量", esc(std::to_string(*sample_n)) + " 笔");
    return "<div class=\"ctrl\"><div class=\"cth\">控制点</div><div class=\"ctb\">" + esc(control) +
           "</div><div class=\"ctc\">" + chips + "</div></div>";
}

std::string gate_light(bool ok, std::string_view text_markup) {
    return std::string("<div class=\"gate ") + (ok ? "on" : "off") + "\"><span class=\"dot\"></span><span>" +
           std::string(text_markup) + "</span></div>";
}

std::string ring(std::optional<double> value, std::string_view label, std::string_view sub) {
    double p = value.value_or(0);
    if (std::isnan(p)) p = 0;
    // NaN and absent values become 0 and the share is held within 0..1, so the dash offset stays
    // within the circle.
    p = std::clamp(p, 0.0, 1.0);
    // The circumference is about 163.4; for p = 0.75 the dash offset is about 40.8, leaving three
    // quarters of the arc drawn, and the colour is warn since 0.4 ≤ 0.75 < 0.8.
    const double c = 2 * 3.14159 * 26;  // circumference of the radius-26 arc
    std::string colour = p >= 0.8 ? "var(--good)" : p >= 0.4 ? "var(--warn)" : "var(--bad)";
    return "<div class=\"ring\"><svg viewBox=\"0 0 64 64\" width=\"64\" height=\"64\">"
           "<circle cx=\"32\" cy=\"32\" r=\"26\" fill=\"none\" stroke=\"var(--line)\" stroke-width=\"7\"/>"
           "<circle cx=\"32\" cy=\"32\" r=\"26\" fill=\"none\" stroke=\"" +
           colour + "\" stroke-width=\"7\" stroke-dasharray=\"" + fixed(c, 1) + "\" stroke-dashoffset=\"" +
           fixed(c * (1 - p), 1) +
           "\" stroke-linecap=\"round\" transform=\"rotate(-90 32 32)\"/>"
           "<text x=\"32\" y=\"37\" text-anchor=\"middle\" font-size=\"15\" font-weight=\"700\" fill=\"var(--ink)\">" +
           fixed(p * 100, 0) + "%</text></svg><div class=\"rl\">" + esc(label) + "</div><div class=\"rs\">" +
           esc(sub) + "</div></div>";
}

std::string kpi(const std::vector<KpiCard>& cards) {
    std::string h = "<div class=\"kpis\">";
    for (const auto& k : cards)
        h += "<div class=\"kpi t-" + k.tone + "\"><div class=\"lab\">" + esc(k.label) + "</div><div class=\"val\">" +
             k.value_markup + "</div><div class=\"u\">" + esc(k.unit) + "</div></div>";
    return h + "</div>";
}

std::string table(const std::vector<Col>& cols, const std::vector<std::vector<std::string>>& rows,
                  std::string_view cls) {
    std::string h = "<div class=\"tw";
    if (!cls.empty()) h.append(" ").append(cls);
    h += "\"><table><thead><tr>";
    // Each header carries its index in data-i, and its kind as the class; the name is inserted as
    // markup.
    for (std::size_t i = 0; i < cols.size(); ++i)
        h += "<th data-i=\"" + std::to_string(i) + "\" class=\"" + cols[i].kind + "\">" + cols[i].name + "</th>";
    h += "</tr></thead><tbody>";
    for (const auto& r : rows) {
        h += "<tr>";
        for (std::size_t i = 0; i < r.size(); ++i)
            h += (i < cols.size() && cols[i].kind == "num" ? "<td class=\"num\">" : "<td>") + r[i] + "</td>";
        h += "</tr>";
    }
    return h + "</tbody></table></div>";
}

// The tone goes in as extra class text unescaped, next to "card".
std::string card(std::string_view title, std::string_view body_markup, std::string_view sub, std::string_view tone) {
    std::string h = "<div class=\"card";
    if (!tone.empty()) h.append(" ").append(tone);
    h += "\"><div class=\"ch\"><span class=\"bar\"></span>" + esc(title);
    if (!sub.empty()) h += "<span class=\"cs\">" + esc(sub) + "</span>";
    return h + "</div>" + std::string(body_markup) + "</div>";
}

std::string note(std::string_view text_markup) { return "<div class=\"note\">" + std::string(text_markup) + "</div>"; }

}  // namespace hj::workbench
