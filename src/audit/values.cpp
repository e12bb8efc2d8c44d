/*
 * Reads cell values for the workpapers. num parses numbers from numeric cells or from text
 * carrying separators, currency signs, percent signs and brackets for negatives. date reads date
 * cells, or text in year-month-day or eight-digit form. norm_name, key and q give the space-free
 * name, the grouping key and the year-quarter label used to group rows.
 */
#include "audit/values.hpp"

#include <charconv>
#include <cmath>

#include "core/text.hpp"
#include "entities/entity.hpp"

namespace hj::audit {

namespace {

constexpr std::string_view kOpen = "(";
constexpr std::string_view kClose = ")";
constexpr std::string_view kWideOpen = "（";
constexpr std::string_view kWideClose = "）";

// The length check stops a lone "(" from counting as both opener and closer.
bool wrapped(std::string_view s, std::string_view open, std::string_view close) {
    return s.size() >= open.size() + close.size() && s.starts_with(open) && s.ends_with(close);
}

// Strip every leading and trailing bracket of either width.
std::string_view strip_parens(std::string_view s) {
    // Repeats until nothing more comes off, so "((12" becomes "12"; brackets need not be matched.
    for (bool again = true; again;) {
        again = false;
        for (auto b : {kOpen, kWideOpen})
            if (s.starts_with(b)) s.remove_prefix(b.size()), again = true;
        for (auto b : {kClose, kWideClose})
            if (s.ends_with(b)) s.remove_suffix(b.size()), again = true;
    }
    return s;
}

// Optional sign, digits with an optional fraction (or a bare fraction), optional
// exponent; nothing else (no inf, nan or hex).
bool is_decimal(std::string_view s) {
    std::size_t i = 0;
    auto digits = [&] {
        std::size_t from = i;
        while (i < s.size() && s[i] >= '0' && s[i] <= '9') ++i;
        return i - from;
    };
    if (i < s.size() && (s[i] == '+' || s[i] == '-')) ++i;
    std::size_t whole = digits();
    std::size_t frac = 0;
    if (i < s.size() && s[i] == '.') {
        ++i;
        frac = digits();
    }
    if (whole + frac == 0) return false;
    if (i < s.size() && (s[i] == 'e' || s[i] == 'E')) {
        ++i;
        if (i < s.size() && (s[i] == '+' || s[i] == '-')) ++i;
        if (digits() == 0) return false;
    }
    return i == s.size();
}

// Reads up to `most` decimal digits (any script) at byte offset i; the count read.
int read_digits(std::string_view s, std::size_t& i, int most, int& value) {
    int n = 0;
    value = 0;
    while (n < most && i < s.size()) {
        std::size_t j = i;
        int d = text::digit_value(text::next_cp(s, j));
        if (d < 0) break;
        value = value * 10 + d;
        i = j;
        ++n;
    }
    return n;
}

// Consumes the first listed separator that matches at i.
bool read_sep(std::string_view s, std::size_t& i, std::initializer_list<std::string_view> seps) {
    for (auto sep : seps)
        if (s.substr(i).starts_with(sep)) {
            i += sep.size();
            return true;
        }
    return false;
}

std::optional<Date> checked(int y, int m, int d) {
    if (!is_valid_date(y, m, d)) return std::nullopt;
    return Date{y, m, d};
}

}  // namespace

// Booleans and non-finite floats are not numbers. "(1,234.50)" gives -1234.5, "12.5%" gives 0.125,
// and "-" gives nothing.
std::optional<double> num(const Cell& v) {
    if (is_null(v) || is_bool(v)) return std::nullopt;
    if (is_int(v)) return static_cast<double>(std::get<std::int64_t>(v));
    if (is_float(v)) {
        double x = std::get<double>(v);
        if (!std::isfinite(x)) return std::nullopt;
        return x;
    }
    std::string s = text::trim(cell_text(v));
    s = text::replace_all(s, ",", "");
    s = text::replace_all(s, "，", "");
    s = text::replace_all(s, "\u3000", "");
    if (s.empty() || s == "-" || s == "—" || s == "/") return std::nullopt;
    // The sign is decided on the whole text, before the brackets are stripped.
    bool negative = wrapped(s, kOpen, kClose) || wrapped(s, kWideOpen, kWideClose);
    std::string_view body = strip_parens(s);
    bool percent = false;
    while (body.ends_with("%")) body.remove_suffix(1), percent = true;
    std::string rest = text::replace_all(text::replace_all(body, "¥", ""), "￥", "");
    rest = text::trim(text::ascii_digits(rest));
    if (!is_decimal(rest)) return std::nullopt;
    const char* first = rest.data();
    // is_decimal has already checked the form, so only the leading plus needs skipping.
    if (*first == '+') ++first;  // from_chars takes no plus sign
    double x = 0;
    auto [ptr, ec] = std::from_chars(first, rest.data() + rest.size(), x);
    if (ec != std::errc() || ptr != rest.data() + rest.size() || !std::isfinite(x)) return std::nullopt;
    if (percent) x /= 100;
    if (negative) x = -x;
    return x;
}

std::optional<Date> date(const Cell& v) {
    if (const auto* dt = std::get_if<DateTime>(&v)) return dt->date;
    if (const auto* d = std::get_if<Date>(&v)) return *d;
    std::string s = text::trim(cell_text(v));
    std::size_t i = 0;
    int y = 0, m = 0, d = 0;
    // Text after the day is ignored, so a trailing time is allowed. Month and day take one or two
    // digits, and separators may differ between the two gaps.
    if (read_digits(s, i, 4, y) == 4 && read_sep(s, i, {"-", "/", "年", "."}) && read_digits(s, i, 2, m) >= 1 &&
        read_sep(s, i, {"-", "/", "月", "."}) && read_digits(s, i, 2, d) >= 1)
        return checked(y, m, d);
    i = 0;
    int ymd = 0;
    // The eight-digit form must fill the whole text. Both forms reject impossible dates through
    // is_valid_date.
    if (read_digits(s, i, 8, ymd) == 8 && i == s.size()) return checked(ymd / 10000, ymd / 100 % 100, ymd % 100);
    return std::nullopt;
}

std::string norm_name(const Cell& v) { return text::remove_space(cell_text(v)); }

// Falls back to the space-free text when entity_key yields nothing.
std::string key(const Cell& name) {
    std::string k = entities::entity_key(name);
    return k.empty() ? norm_name(name) : k;
}

std::string q(const std::optional<Date>& d) {
    if (!d) return "";
    // Months 1–3 give Q1 and 7–9 give Q3: (7 − 1) / 3 + 1 = 3.
    return std::to_string(d->year) + "Q" + std::to_string((d->month - 1) / 3 + 1);
}

}  // namespace hj::audit
