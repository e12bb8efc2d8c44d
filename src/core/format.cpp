/*
 * Converts between numbers and display text. to_chars gives locale-free fixed or general text, and
 * grouped inserts thousands commas. The fmt, fmt0 and pct families accept a number, an optional, a
 * text or a JSON value; they format whatever reads as a decimal and escape everything else.
 */
#include "core/format.hpp"

#include <array>
#include <charconv>
#include <cmath>
#include <system_error>
#include <vector>

#include "core/text.hpp"

namespace hj {

namespace {

// Locale-independent on purpose: the window host switches the process to the user's
// locale, and a decimal comma must never reach a workpaper figure.
std::string to_text(double x, std::chars_format f, int digits) {
    if (std::isnan(x)) return "nan";
    if (std::isinf(x)) return x < 0 ? "-inf" : "inf";
    // The first attempt uses a stack buffer. If it runs out of room, the retry buffer adds the
    // requested digit count to 400.
    std::array<char, 400> small{};
    auto r = std::to_chars(small.data(), small.data() + small.size(), x, f, digits);
    if (r.ec == std::errc{}) return std::string(small.data(), r.ptr);
    std::vector<char> big(static_cast<std::size_t>(digits) + 400);
    r = std::to_chars(big.data(), big.data() + big.size(), x, f, digits);
    return std::string(big.data(), r.ptr);
}

std::optional<double> json_number(const Json& v) {
    if (v.is_number()) return v.get<double>();
    return std::nullopt;
}

}  // namespace

std::string grouped(double x, int digits) {
    std::string s = fixed(x, digits);
    if (!std::isfinite(x)) return s;
    // Grouping covers only the whole digits, between an optional leading "-" and the dot. For
    // example, "-1234567.89" has seven whole digits, and commas go before positions 1 and 4,
    // giving "-1,234,567.89".
    std::size_t start = (s[0] == '-') ? 1 : 0;
    std::size_t dot = s.find('.');
    std::size_t int_end = dot == std::string::npos ? s.size() : dot;
    std::string out = s.substr(0, start);
    std::size_t nint = int_end - start;
    for (std::size_t k = 0; k < nint; ++k) {
        if (k && (nint - k) % 3 == 0) out += ',';
        out += s[start + k];
    }
    out += s.substr(int_end);
    return out;
}

std::string fixed(double x, int digits) { return to_text(x, std::chars_format::fixed, digits < 0 ? 0 : digits); }

std::string general6(double x) { return to_text(x, std::chars_format::general, 6); }

std::optional<double> parse_decimal(std::string_view s) {
    // Full-width and other Unicode digits count as digits; nothing else is converted,
    // so "1,000", "inf" and "nan" stay texts.
    std::string t = text::ascii_digits(text::trim(s));
    // After trimming and digit conversion, the text must be an optional sign, digits, an optional
    // fraction and an optional exponent, with nothing left over.
    if (t.empty()) return std::nullopt;
    std::size_t i = 0;
    if (t[i] == '+' || t[i] == '-') ++i;
    std::size_t digits = 0;
    while (i < t.size() && t[i] >= '0' && t[i] <= '9') ++i, ++digits;
    if (i < t.size() && t[i] == '.') {
        ++i;
        while (i < t.size() && t[i] >= '0' && t[i] <= '9') ++i, ++digits;
    }
    // At least one digit is needed before or after the dot, so "." and "-" are rejected while ".5"
    // and "5." pass this check.
    if (digits == 0) return std::nullopt;
    if (i < t.size() && (t[i] == 'e' || t[i] == 'E')) {
        std::size_t j = i + 1;
        if (j < t.size() && (t[j] == '+' || t[j] == '-')) ++j;
        std::size_t ed = 0;
        while (j < t.size() && t[j] >= '0' && t[j] <= '9') ++j, ++ed;
        // An "e" without exponent digits is not consumed, so "1e" fails the end check below.
        if (ed) i = j;
    }
    if (i != t.size()) return std::nullopt;
    // A leading "+" is skipped because from_chars does not accept one.
    std::size_t from = t[0] == '+' ? 1 : 0;
    double v = 0;
    auto r = std::from_chars(t.data() + from, t.data() + t.size(), v);
    // Out of range ("1e999") is not a figure anyone can show; leave the text as it is.
    if (r.ec != std::errc{} || !std::isfinite(v)) return std::nullopt;
    return v;
}

std::string esc(std::string_view s) {
    std::string out;
    out.reserve(s.size() + 8);
    // Works byte by byte. UTF-8 multibyte sequences contain no bytes below 0x80, so only the five
    // ASCII characters change and all other text passes through.
    for (char ch : s) {
        switch (ch) {
            case '&': out += "&amp;"; break;
            case '<': out += "&lt;"; break;
            case '>': out += "&gt;"; break;
            case '"': out += "&quot;"; break;
            case '\'': out += "&#x27;"; break;
            default: out += ch;
        }
    }
    return out;
}
std::string esc(const char* s) { return s ? esc(std::string_view(s)) : std::string(); }
std::string esc(const std::string& s) { return esc(std::string_view(s)); }
std::string plain_text(const Json& v) {
    if (v.is_null()) return {};
    if (v.is_string()) return v.get_ref<const std::string&>();
    if (v.is_number_float()) return float_text(v.get<double>());
    if (v.is_boolean()) return v.get<bool>() ? "True" : "False";
    // Integers and the remaining kinds fall to dump(), so 5 gives "5" and a list or map gives its
    // JSON.
    return v.dump();
}
std::string esc(const Json& v) { return esc(plain_text(v)); }
std::string esc(const Cell& v) { return esc(cell_text(v)); }

std::string fmt(double x) { return grouped(x, 2); }
std::string fmt(const std::optional<double>& x) { return x ? fmt(*x) : std::string(); }
std::string fmt(std::string_view s) {
    auto v = parse_decimal(s);
    // A text that reads as a number is reformatted, so " 1234.5 " gives "1,234.50". Any other text
    // is only escaped.
    return v ? fmt(*v) : esc(s);
}
std::string fmt(const char* s) { return fmt(std::string_view(s ? s : "")); }
std::string fmt(const std::string& s) { return fmt(std::string_view(s)); }
std::string fmt(const Json& v) {
    // Numbers are formatted and number-like strings are parsed as above. Null, booleans, lists and
    // maps are shown escaped through plain_text, so null gives "".
    if (auto n = json_number(v)) return fmt(*n);
    if (v.is_string()) return fmt(std::string_view(v.get_ref<const std::string&>()));
    return esc(v);
}

std::string fmt0(double x) { return grouped(x, 0); }
std::string fmt0(const std::optional<double>& x) { return x ? fmt0(*x) : std::string(); }
std::string fmt0(std::string_view s) {
    auto v = parse_decimal(s);
    return v ? fmt0(*v) : esc(s);
}
std::string fmt0(const char* s) { return fmt0(std::string_view(s ? s : "")); }
std::string fmt0(const std::string& s) { return fmt0(std::string_view(s)); }
std::string fmt0(const Json& v) {
    if (auto n = json_number(v)) return fmt0(*n);
    if (v.is_string()) return fmt0(std::string_view(v.get_ref<const std::string&>()));
    return esc(v);
}

// Multiplies before rounding: 0.1234 with one digit becomes fixed(12.34, 1), which is "12.3%".
std::string pct(double x, int digits) { return fixed(x * 100, digits) + "%"; }
std::string pct(const std::optional<double>& x, int digits) { return x ? pct(*x, digits) : std::string(); }
std::string pct(std::string_view s, int digits) {
    auto v = parse_decimal(s);
    return v ? pct(*v, digits) : esc(s);
}
std::string pct(const char* s, int digits) { return pct(std::string_view(s ? s : ""), digits); }
std::string pct(const std::string& s, int digits) { return pct(std::string_view(s), digits); }
std::string pct(const Json& v, int digits) {
    if (auto n = json_number(v)) return pct(*n, digits);
    if (v.is_string()) return pct(std::string_view(v.get_ref<const std::string&>()), digits);
    return esc(v);
}

}  // namespace hj
