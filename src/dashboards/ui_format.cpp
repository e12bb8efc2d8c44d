// Value helpers of the dashboards: lenient numbers and months from client cells, and the
// one-decimal and 万元 forms the report pages show.
#include <array>
#include <cmath>

#include "core/format.hpp"
#include "core/text.hpp"
#include "dashboards/ui.hpp"
#include "intake/xlsx_reader.hpp"

namespace hj::dash::ui {

namespace {

// Dropped anywhere in a figure; a percent sign does not divide by 100.
constexpr std::array<char32_t, 8> kNoise = {U',', U'，', U'¥', U'￥', U'$', U'%', U'元', U' '};

struct Multiplier {
    char32_t last;
    double factor;
};
// Only one suffix is taken, from the very end. "1.5万" reads 15000, but in "1万亿" the 万 stays in the
// text and the ASCII check in num returns 0.
constexpr std::array<Multiplier, 3> kMultipliers = {{{U'千', 1e3}, {U'万', 1e4}, {U'亿', 1e8}}};

// Maps fullwidth digits, the fullwidth point, minus and plus to their ASCII forms; all other
// characters pass through unchanged.
char32_t half_width(char32_t c) {
    if (c >= U'０' && c <= U'９') return U'0' + (c - U'０');
    switch (c) {
        case U'．': return U'.';
        case U'－': return U'-';
        case U'＋': return U'+';
        default: return c;
    }
}

bool is_noise(char32_t c) {
    if (text::is_space(c)) return true;
    for (char32_t n : kNoise)
        if (c == n) return true;
    return false;
}

// "YYYY-MM" when month is a calendar month; a month 0 or 13 is no month.
std::optional<std::string> year_month(int year, int month) {
    // Years shorter than four digits are zero-padded, so year 987 with month 3 gives "0987-03".
    if (month < 1 || month > 12) return std::nullopt;
    std::string y = std::to_string(year);
    if (y.size() < 4) y.insert(0, 4 - y.size(), '0');
    return y + (month < 10 ? "-0" : "-") + std::to_string(month);
}

// Four leading digits form the year. Then either exactly eight digits are read as YYYYMMDD, or a
// -, /, 年 or . separator must come before one or two month digits. Example: "2024年7月" gives
// "2024-07".
std::optional<std::string> month_of_text(std::string_view raw) {
    std::u32string t = text::to_u32(text::trim(raw));
    auto digit = [&](std::size_t i) { return i < t.size() ? text::digit_value(t[i]) : -1; };
    auto number = [&](std::size_t from, std::size_t n) {
        int v = 0;
        // digit() returns -1 past the end, but each caller checks the positions it reads first, so
        // no -1 reaches this sum.
        for (std::size_t i = from; i < from + n; ++i) v = v * 10 + digit(i);
        return v;
    };
    for (std::size_t i = 0; i < 4; ++i)
        if (digit(i) < 0) return std::nullopt;
    int year = number(0, 4);
    // Only the month of an eight-digit text is checked: "20240799" still gives "2024-07".
    if (t.size() == 8) {
        bool all = true;
        for (std::size_t i = 4; i < 8; ++i) all = all && digit(i) >= 0;
        if (all) return year_month(year, number(4, 2));
    }
    if (t.size() < 6) return std::nullopt;
    char32_t sep = t[4];
    if (sep != U'-' && sep != U'/' && sep != U'年' && sep != U'.') return std::nullopt;
    if (digit(5) < 0) return std::nullopt;
    // A second month digit is taken when present, so "2024-1" is January and "2024/12" is
    // December. Anything after the month is ignored.
    std::size_t n = digit(6) >= 0 ? 2 : 1;
    return year_month(year, number(5, n));
}

}  // namespace

// Each overload forwards its argument unchanged to hj::esc.
std::string esc(std::string_view s) { return hj::esc(s); }
std::string esc(const Cell& v) { return hj::esc(v); }
std::string esc(const char* s) { return hj::esc(s); }
std::string esc(const std::string& s) { return hj::esc(s); }

// Reads a figure leniently. Empty text is 0, brackets mark a negative, noise is dropped and a
// trailing 千, 万 or 亿 multiplies. Any text that parse_decimal rejects gives 0 rather than an error.
// Example: "（¥1,234.5万）" gives -12345000.
double num(std::string_view raw) {
    std::u32string t = text::to_u32(text::trim(raw));
    if (t.empty()) return 0;
    bool negative = false;
    auto opens = [](char32_t c) { return c == U'(' || c == U'（'; };
    auto closes = [](char32_t c) { return c == U')' || c == U'）'; };
    // Brackets count only when they wrap the whole trimmed text, and both ASCII and fullwidth
    // forms are accepted.
    if (t.size() >= 2 && opens(t.front()) && closes(t.back())) {
        negative = true;
        t = t.substr(1, t.size() - 2);
    }
    std::u32string kept;
    kept.reserve(t.size());
    for (char32_t c : t) {
        // Half-width mapping runs before the noise test, so fullwidth digits reach the ASCII check
        // below as plain digits.
        c = half_width(c);
        if (!is_noise(c)) kept += c;
    }
    double factor = 1;
    if (!kept.empty()) {
        for (const auto& m : kMultipliers) {
            if (kept.back() == m.last) {
                factor = m.factor;
                kept.pop_back();
                break;
            }
        }
    }
    // Only ASCII is left to read: other digits (Arabic-Indic and the like) stay unreadable.
    for (char32_t c : kept)
        if (c >= 0x80) return 0;
    auto v = parse_decimal(text::from_u32(kept));
    if (!v) return 0;
    double r = *v * factor;
    return negative ? -r : r;
}

double num(const char* text) { return num(std::string_view(text ? text : "")); }
double num(const std::string& text) { return num(std::string_view(text)); }

// Integer and float cells convert directly, and text goes through the lenient reader. Any other
// kind of cell gives 0.
double num(const Cell& v) {
    if (is_int(v)) return static_cast<double>(std::get<std::int64_t>(v));
    if (is_float(v)) return std::get<double>(v);
    if (is_text(v)) return num(text_of(v));
    return 0;
}

// Date and date-time cells give their own year and month. A number is first tried as YYYYMMDD,
// such as 20240715, and only then as a serial day; text goes to month_of_text.
std::optional<std::string> month(const Cell& v) {
    if (auto* dt = std::get_if<DateTime>(&v)) return year_month(dt->date.year, dt->date.month);
    if (auto* d = std::get_if<Date>(&v)) return year_month(d->year, d->month);
    if (is_number(v)) {
        if (auto d = yyyymmdd(num(v))) return year_month(d->year, d->month);
        auto day = intake::detail::serial_date(num(v), false);
        if (auto* dt = day ? std::get_if<DateTime>(&*day) : nullptr) return year_month(dt->date.year, dt->date.month);
        return std::nullopt;
    }
    if (is_text(v)) return month_of_text(text_of(v));
    return std::nullopt;
}

// Accepts only whole numbers from 19000101 to 29991231 that is_valid_date passes. Example:
// 20240715 splits into year 2024, month 7 and day 15.
std::optional<Date> yyyymmdd(double v) {
    if (!(v >= 19000101 && v <= 29991231) || v != std::floor(v)) return std::nullopt;
    const auto n = static_cast<int>(v);
    const int y = n / 10000, m = n / 100 % 100, d = n % 100;
    if (!is_valid_date(y, m, d)) return std::nullopt;
    return Date{y, m, d};
}

// Divides by 10000 for the 万元 form with one decimal, so 123456 yuan shows as 12.3 before grouping.
std::string wan(double yuan) { return grouped(yuan / 10000.0, 1); }

std::string fmt(double v) { return grouped(v, 1); }

std::string fmt(const Cell& v) {
    if (is_number(v)) return fmt(num(v));
    return hj::esc(v);
}

// Groups with no decimals. The check below keeps a small negative from showing a minus sign on
// zero.
std::string fmt0(double v) {
    std::string s = grouped(v, 0);
    // A whole number has no negative zero: -0.4 rounds to 0.
    return s == "-0" ? "0" : s;
}

}  // namespace hj::dash::ui
