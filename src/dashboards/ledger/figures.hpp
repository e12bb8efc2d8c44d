// Rounding and printing shared by the ledger reports: amounts rounded on their exact
// binary value with exact ties to even (as the ledgers' own figures are compared), and
// one-decimal texts for the messages.
#pragma once

#include <string>

namespace hj::dash::ledger {

// x rounded half to even to `digits` decimals; -0 comes back as 0.
double round_to(double x, int digits);
inline double round1(double x) { return round_to(x, 1); }
// yuan / 10000 to one decimal.
inline double wan1(double yuan) { return round1(yuan / 10000.0); }
// Exactly one decimal, no grouping: 1234.5 -> "1234.5" (a message figure).
std::string one(double x);
// A whole number, ties to even, no grouping (a message percentage).
std::string whole(double x);

}  // namespace hj::dash::ledger
