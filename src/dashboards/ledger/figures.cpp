/*
 * Rounds by printing with fixed() and parsing that text back, so a rounded amount equals exactly
 * the figure its text shows; one() and whole() print such rounded values.
 */
#include "dashboards/ledger/figures.hpp"

#include <charconv>
#include <cmath>

#include "core/format.hpp"

namespace hj::dash::ledger {

double round_to(double x, int digits) {
    if (!std::isfinite(x)) return x;
    const std::string s = fixed(x, digits);
    double out = 0;
    std::from_chars(s.data(), s.data() + s.size(), out);
    return out + 0.0;  // -0.0 + 0.0 is +0.0: a rounded loss of nothing prints as 0.0
}

std::string one(double x) { return fixed(round1(x) + 0.0, 1); }

std::string whole(double x) { return fixed(round_to(x, 0) + 0.0, 0); }

}  // namespace hj::dash::ledger
