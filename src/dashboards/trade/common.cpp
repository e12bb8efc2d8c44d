/*
 * Rounding and text helpers that the trade reports use to print figures and to key rows by
 * customer or product.
 */
#include "dashboards/trade/common.hpp"

#include <cmath>
#include <cstdlib>

#include "core/format.hpp"
#include "core/text.hpp"
#include "dashboards/ops/sheet.hpp"
#include "dashboards/ui.hpp"

namespace hj::dash::trade {

double round_to(double v, int digits) {
    // Non-finite values pass through unchanged, because their text would not parse back.
    if (!std::isfinite(v)) return v;
    // Parsing back the text that fixed() prints makes the number agree with what a card shows at
    // that precision.
    return std::strtod(fixed(v, digits).c_str(), nullptr);
}

double round0(double v) { return std::nearbyint(v); }

std::string one_decimal(double v) { return fixed(round_to(v, 1), 1); }

std::string whole(double v) {
    double r = round0(v);
    return fixed(r == 0 ? 0.0 : r, 0);  // a whole number has no negative zero
}

std::string esc_head(std::string_view s, std::size_t n) { return ui::esc(std::string_view(text::head(s, n))); }

// Rows with blank names all fall under one shared key instead of being dropped.
std::string group_key(const Cell& c) {
    std::string k = ops::trimmed(c);
    return k.empty() ? std::string("（空）") : k;
}

}  // namespace hj::dash::trade
