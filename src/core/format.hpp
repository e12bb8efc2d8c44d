// The formatters every page uses: escaping, amounts to the fen with grouping, counts,
// and percentages. Rounding follows the exact binary value of the number (glibc's
// fixed-point conversion), so a figure is shown as the ledger holds it.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "core/json.hpp"
#include "core/value.hpp"

namespace hj {

// & first, then < > " ' as &lt; &gt; &quot; &#x27;.
std::string esc(std::string_view s);
std::string esc(const char* s);
std::string esc(const std::string& s);
std::string esc(const Json& v);   // null gives ""; a number its text form
std::string esc(const Cell& v);

// Two decimals with "," grouping: 1234567.891 -> "1,234,567.89"; a text holding a
// decimal number (blanks around it allowed) is formatted too, other text comes back
// escaped, absent gives "".
std::string fmt(double x);
std::string fmt(const std::optional<double>& x);
std::string fmt(std::string_view s);
std::string fmt(const char* s);
std::string fmt(const std::string& s);
std::string fmt(const Json& v);

// No decimals, "," grouping, ties to even: 1234.5 -> "1,234", 1235.5 -> "1,236".
std::string fmt0(double x);
std::string fmt0(const std::optional<double>& x);
std::string fmt0(std::string_view s);
std::string fmt0(const char* s);
std::string fmt0(const std::string& s);
std::string fmt0(const Json& v);

// x * 100 with `digits` decimals and "%": 0.1234 -> "12.34%".
std::string pct(double x, int digits = 2);
std::string pct(const std::optional<double>& x, int digits = 2);
std::string pct(std::string_view s, int digits = 2);
std::string pct(const char* s, int digits = 2);
std::string pct(const std::string& s, int digits = 2);
std::string pct(const Json& v, int digits = 2);

// The number in a text that holds a decimal number with optional surrounding spaces.
std::optional<double> parse_decimal(std::string_view s);

}  // namespace hj
