// Reading client values at the point of use: a figure that cannot be read is absent,
// never guessed. Every workpaper converts the raw cells it needs with these.
#pragma once

#include <optional>
#include <string>

#include "core/value.hpp"

namespace hj::audit {

// A number cell as is; a text such as "1,234.50", "(1,000)", "12.5%" or "¥3,000" read
// as a decimal; null, booleans, dashes and anything unreadable are absent.
std::optional<double> num(const Cell& v);
// A date or date-time cell's date; a text "YYYY-M-D…" (separators - / . 年 月) or
// "YYYYMMDD"; an impossible date, and any other text, is absent. No year is assumed.
std::optional<Date> date(const Cell& v);
// The value's text with all white space (U+3000 included) removed.
std::string norm_name(const Cell& v);

// Counterparty grouping key: the matching key of the name, or the name without white
// space when the matching key is empty.
std::string key(const Cell& name);
// Quarter label "2023Q2"; empty for an absent date.
std::string q(const std::optional<Date>& d);

}  // namespace hj::audit
