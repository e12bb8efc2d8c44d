#include "core/value.hpp"

#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <system_error>

namespace hj {

namespace {

const Cell kNullCell{};

void append_2(std::string& out, int v) {
    char buf[16];
    std::snprintf(buf, sizeof buf, "%02d", v);
    out += buf;
}

std::string date_text(const Date& d) {
    char buf[32];
    std::snprintf(buf, sizeof buf, "%04d-%02d-%02d", d.year, d.month, d.day);
    return buf;
}

std::string time_text(const TimeOfDay& t) {
    std::string s;
    append_2(s, t.hour);
    s += ':';
    append_2(s, t.minute);
    s += ':';
    append_2(s, t.second);
    if (t.microsecond != 0) {
        char buf[16];
        std::snprintf(buf, sizeof buf, ".%06d", t.microsecond);
        s += buf;
    }
    return s;
}

}  // namespace

bool is_empty(const Cell& c) {
    if (is_null(c)) return true;
    if (const auto* s = std::get_if<std::string>(&c)) return s->empty();
    return false;
}

const Cell& cell_at(const Row& row, std::size_t col) { return col < row.size() ? row[col] : kNullCell; }

const char* cell_kind(const Cell& c) {
    static const char* const kinds[] = {"null", "text", "int", "float", "bool", "datetime", "date", "time"};
    return kinds[c.index()];
}

std::string float_text(double v) {
    if (std::isnan(v)) return "nan";
    if (std::isinf(v)) return v < 0 ? "-inf" : "inf";
    // Shortest round-trip digits and the decimal exponent, laid out by hand so the
    // switch to exponent form happens at 1e16 and below 1e-4.
    char buf[64];
    auto res = std::to_chars(buf, buf + sizeof buf, v, std::chars_format::scientific);
    std::string sci(buf, res.ptr);
    bool neg = !sci.empty() && sci[0] == '-';
    if (neg) sci.erase(0, 1);
    auto epos = sci.find('e');
    std::string mant = sci.substr(0, epos);
    int exp = std::atoi(sci.c_str() + epos + 1);
    std::string digits;
    for (char ch : mant)
        if (ch != '.') digits += ch;
    while (digits.size() > 1 && digits.back() == '0') digits.pop_back();
    std::string out = neg ? "-" : "";
    if (exp >= -4 && exp < 16) {
        int dp = exp + 1;  // digits before the decimal point
        int nd = static_cast<int>(digits.size());
        if (dp <= 0) {
            out += "0.";
            out.append(static_cast<std::size_t>(-dp), '0');
            out += digits;
        } else if (dp >= nd) {
            out += digits;
            out.append(static_cast<std::size_t>(dp - nd), '0');
            out += ".0";
        } else {
            out += digits.substr(0, static_cast<std::size_t>(dp));
            out += '.';
            out += digits.substr(static_cast<std::size_t>(dp));
        }
    } else {
        out += digits.substr(0, 1);
        if (digits.size() > 1) {
            out += '.';
            out += digits.substr(1);
        }
        out += 'e';
        out += exp < 0 ? '-' : '+';
        int ae = exp < 0 ? -exp : exp;
        if (ae < 10) out += '0';
        out += std::to_string(ae);
    }
    return out;
}

std::string cell_text(const Cell& c) {
    switch (c.index()) {
        case 0: return {};
        case 1: return std::get<std::string>(c);
        case 2: return std::to_string(std::get<std::int64_t>(c));
        case 3: return float_text(std::get<double>(c));
        case 4: return std::get<bool>(c) ? "True" : "False";
        case 5: {
            const auto& dt = std::get<DateTime>(c);
            TimeOfDay t = dt.time;
            return date_text(dt.date) + " " + time_text(t);
        }
        case 6: return date_text(std::get<Date>(c));
        case 7: return time_text(std::get<TimeOfDay>(c));
    }
    return {};
}

bool is_valid_date(int year, int month, int day) {
    if (year < 1 || year > 9999 || month < 1 || month > 12 || day < 1) return false;
    static const int mdays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    int md = mdays[month - 1];
    bool leap = (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
    if (month == 2 && leap) md = 29;
    return day <= md;
}

// Howard Hinnant's civil-date algorithms.
std::int64_t days_from_civil(const Date& d) {
    std::int64_t y = d.year;
    unsigned m = static_cast<unsigned>(d.month);
    unsigned dd = static_cast<unsigned>(d.day);
    y -= m <= 2;
    const std::int64_t era = (y >= 0 ? y : y - 399) / 400;
    const unsigned yoe = static_cast<unsigned>(y - era * 400);
    const unsigned doy = (153 * (m > 2 ? m - 3 : m + 9) + 2) / 5 + dd - 1;
    const unsigned doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    return era * 146097 + static_cast<std::int64_t>(doe) - 719468;
}

Date civil_from_days(std::int64_t z) {
    z += 719468;
    const std::int64_t era = (z >= 0 ? z : z - 146096) / 146097;
    const unsigned doe = static_cast<unsigned>(z - era * 146097);
    const unsigned yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    const std::int64_t y = static_cast<std::int64_t>(yoe) + era * 400;
    const unsigned doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    const unsigned mp = (5 * doy + 2) / 153;
    const unsigned d = doy - (153 * mp + 2) / 5 + 1;
    const unsigned m = mp < 10 ? mp + 3 : mp - 9;
    return Date{static_cast<int>(y + (m <= 2)), static_cast<int>(m), static_cast<int>(d)};
}

}  // namespace hj
