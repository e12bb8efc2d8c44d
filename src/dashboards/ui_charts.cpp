// The two drawn charts of the dashboards as inline SVG: the ring of shares and the
// monthly bars of sales with the line of a rate. Coordinates carry one decimal, which is
// finer than a pixel at any size the pages show them.
#include <algorithm>
#include <cmath>
#include <numbers>

#include "core/format.hpp"
#include "core/text.hpp"
#include "dashboards/ui.hpp"

namespace hj::dash::ui {

namespace {

std::string d1(double v) { return fixed(v, 1); }

// Ring geometry: a 128 × 128 drawing.
constexpr double kCx = 64, kCy = 64, kOuter = 54, kInner = 34;

// The point at angle a (radians clockwise from the top) on the circle of radius r.
std::string at(double a, double r) { return d1(kCx + r * std::sin(a)) + " " + d1(kCy - r * std::cos(a)); }

std::string sector(double a0, double a1, const std::string& colour) {
    const char* large = a1 - a0 > std::numbers::pi ? "1" : "0";
    return "<path d=\"M" + at(a0, kOuter) + " A" + d1(kOuter) + " " + d1(kOuter) + " 0 " + large + " 1 " + at(a1, kOuter) +
           " L" + at(a1, kInner) + " A" + d1(kInner) + " " + d1(kInner) + " 0 " + large + " 0 " + at(a0, kInner) +
           " Z\" fill=\"" + colour + "\"/>";
}

// A whole ring: the outer and the inner circle, each as two half arcs, the hole cut out
// by the even-odd rule (a single arc cannot close on its own start point).
std::string whole_ring(const std::string& colour) {
    auto circle = [](double r) {
        return "M" + d1(kCx) + " " + d1(kCy - r) + " A" + d1(r) + " " + d1(r) + " 0 1 1 " + d1(kCx) + " " + d1(kCy + r) +
               " A" + d1(r) + " " + d1(r) + " 0 1 1 " + d1(kCx) + " " + d1(kCy - r) + " Z";
    };
    return "<path d=\"" + circle(kOuter) + " " + circle(kInner) + "\" fill=\"" + colour + "\" fill-rule=\"evenodd\"/>";
}

// Bar-and-line geometry: a 640 × 240 drawing with room for the scale on the left.
constexpr double kW = 640, kH = 240, kPadL = 44, kPadR = 44, kPadT = 16, kPadB = 28;

// "2024-07" is labelled "07"; any other month text as it is.
std::string month_label(const std::string& m) {
    auto d = [&](std::size_t i) { return i < m.size() && m[i] >= '0' && m[i] <= '9'; };
    if (d(0) && d(1) && d(2) && d(3) && m.size() > 4 && m[4] == '-' && d(5) && d(6)) return text::substr(m, 5);
    return m;
}

}  // namespace

std::string donut(const std::vector<Segment>& segments) {
    double total = 0;
    std::size_t shown = 0;
    for (const auto& s : segments)
        if (s.value > 0 && std::isfinite(s.value)) total += s.value, ++shown;
    std::string h = "<div class=\"card donut-wrap\"><svg class=\"donut\" viewBox=\"0 0 128 128\" width=\"128\" "
                    "height=\"128\"><circle cx=\"64\" cy=\"64\" r=\"44\" fill=\"none\" stroke=\"var(--line)\" "
                    "stroke-width=\"20\"/>";
    double a = 0;
    for (const auto& s : segments) {
        if (!(s.value > 0) || !std::isfinite(s.value)) continue;
        if (shown == 1) {
            h += whole_ring(esc(s.colour));
            break;
        }
        double span = s.value / total * 2 * std::numbers::pi;
        h += sector(a, a + span, esc(s.colour));
        a += span;
    }
    h += "</svg><div class=\"legend\">";
    for (const auto& s : segments)
        h += "<div class=\"lg\"><i style=\"background:" + esc(s.colour) + "\"></i>" + esc(s.label) + "</div>";
    h += "</div></div>";
    return h;
}

std::string combo(const std::vector<MonthPoint>& months) {
    if (months.empty()) return "";
    const double plot_w = kW - kPadL - kPadR, plot_h = kH - kPadT - kPadB, base = kPadT + plot_h;
    double top_sales = 0, top_rate = 0;
    for (const auto& m : months) {
        if (std::isfinite(m.sales)) top_sales = std::max(top_sales, m.sales);
        if (std::isfinite(m.rate)) top_rate = std::max(top_rate, m.rate);
    }
    const double sales_scale = top_sales > 0 ? top_sales * 1.1 : 1;
    const double rate_scale = top_rate > 0 ? top_rate * 1.2 : 0.01;
    std::string h = "<div class=\"card\"><svg class=\"combo\" viewBox=\"0 0 640 240\" width=\"100%\" "
                    "preserveAspectRatio=\"xMidYMid meet\">";
    for (int k = 0; k <= 4; ++k) {
        double y = kPadT + plot_h * k / 4;
        double value = sales_scale * (4 - k) / 4;
        std::string label = sales_scale > 0 && sales_scale < 10 ? fmt(value) : fmt0(value);
        h += "<line x1=\"" + d1(kPadL) + "\" y1=\"" + d1(y) + "\" x2=\"" + d1(kW - kPadR) + "\" y2=\"" + d1(y) +
             "\" stroke=\"var(--line)\"/><text x=\"" + d1(kPadL - 6) + "\" y=\"" + d1(y + 4) +
             "\" text-anchor=\"end\" font-size=\"10\" fill=\"var(--sub)\">" + label + "</text>";
    }
    const double slot = plot_w / static_cast<double>(months.size());
    const double bar = slot * 0.55;
    std::string line, dots;
    for (std::size_t i = 0; i < months.size(); ++i) {
        const auto& m = months[i];
        double cx = kPadL + slot * (static_cast<double>(i) + 0.5);
        double sales = std::isfinite(m.sales) ? std::max(0.0, m.sales) : 0;
        double bh = sales / sales_scale * plot_h;
        h += "<rect x=\"" + d1(cx - bar / 2) + "\" y=\"" + d1(base - bh) + "\" width=\"" + d1(bar) + "\" height=\"" +
             d1(bh) + "\" rx=\"3\" fill=\"var(--blue)\" opacity=\"0.85\"/><text x=\"" + d1(cx) + "\" y=\"" +
             d1(base + 18) + "\" text-anchor=\"middle\" font-size=\"11\" fill=\"var(--sub)\">" +
             esc(month_label(m.month)) + "</text>";
        double rate = std::isfinite(m.rate) ? std::clamp(m.rate, 0.0, rate_scale) : 0;
        double ry = base - rate / rate_scale * plot_h;
        line += (i ? " " : "") + d1(cx) + "," + d1(ry);
        dots += "<circle cx=\"" + d1(cx) + "\" cy=\"" + d1(ry) + "\" r=\"3.5\" fill=\"var(--bad)\"/><text x=\"" + d1(cx) +
                "\" y=\"" + d1(ry - 8) +
                "\" text-anchor=\"middle\" font-size=\"10\" fill=\"var(--bad)\" stroke=\"var(--card)\" stroke-width=\"3\" "
                "paint-order=\"stroke\">" +
                fixed(m.rate * 100, 1) + "%</text>";
    }
    h += "<polyline points=\"" + line + "\" fill=\"none\" stroke=\"var(--bad)\" stroke-width=\"2.5\"/>" + dots;
    h += "</svg></div>";
    return h;
}

}  // namespace hj::dash::ui
