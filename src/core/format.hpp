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

// The text form of a case value: a text unchanged, null "", a number as written
// ("5", "2.5"), a boolean "True"/"False", a list or map as JSON.
std::string plain_text(const Json& v);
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

// x with exactly `digits` decimals, rounded from the exact binary value with exact ties
// to even, "-" kept on a negative value that rounds to zero; non-finite gives "nan",
// "inf" or "-inf". Independent of the process locale.
std::string fixed(double x, int digits);
// x with `digits` decimals (as `fixed`) and "," grouping of the whole part.
std::string grouped(double x, int digits);
// At most six significant digits without trailing zeros: 5 -> "5", 2.5 -> "2.5".
std::string general6(double x);

// The number in a text that holds a decimal number (sign, digits with an optional
// fraction and exponent; any Unicode decimal digit) with optional surrounding white
// space; nothing for any other text and for a value out of range.
std::optional<double> parse_decimal(std::string_view s);

}  // namespace hj
