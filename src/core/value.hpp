// The raw cell value that every workbook reader delivers and every later stage reads,
// and its text form. Readers produce these; nothing downstream converts them in place.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace hj {

struct Date {
    int year = 1900;
    int month = 1;
    int day = 1;
    friend bool operator==(const Date&, const Date&) = default;
    friend auto operator<=>(const Date&, const Date&) = default;
};

struct TimeOfDay {
    int hour = 0;
    int minute = 0;
    int second = 0;
    int microsecond = 0;
    friend bool operator==(const TimeOfDay&, const TimeOfDay&) = default;
    friend auto operator<=>(const TimeOfDay&, const TimeOfDay&) = default;
};

struct DateTime {
    Date date;
    TimeOfDay time;
    friend bool operator==(const DateTime&, const DateTime&) = default;
    friend auto operator<=>(const DateTime&, const DateTime&) = default;
};

// One raw cell: null, text, whole number, fractional number, boolean, date-time,
// date or time of day. The alternative's index is the kind; keep this order stable,
// `cell_kind` names it.
using Cell = std::variant<std::monostate, std::string, std::int64_t, double, bool, DateTime, Date, TimeOfDay>;

using Row = std::vector<Cell>;
using Rows = std::vector<Row>;

struct Sheet {
    std::string name;
    Rows rows;
};
using SheetList = std::vector<Sheet>;

inline bool is_null(const Cell& c) { return std::holds_alternative<std::monostate>(c); }
inline bool is_text(const Cell& c) { return std::holds_alternative<std::string>(c); }
inline bool is_int(const Cell& c) { return std::holds_alternative<std::int64_t>(c); }
inline bool is_float(const Cell& c) { return std::holds_alternative<double>(c); }
inline bool is_bool(const Cell& c) { return std::holds_alternative<bool>(c); }
// Whole or fractional number; booleans are not numbers here.
inline bool is_number(const Cell& c) { return is_int(c) || is_float(c); }

// The text of a text cell without copying it; empty for every other kind.
inline std::string_view text_of(const Cell& c) {
    const std::string* s = std::get_if<std::string>(&c);
    return s ? std::string_view(*s) : std::string_view();
}

// Null and the empty text both count as empty.
bool is_empty(const Cell& c);

// The cell at a position of a row; a position beyond the end reads as null.
const Cell& cell_at(const Row& row, std::size_t col);

// "text", "int", "float", "bool", "datetime", "date", "time", or "null".
const char* cell_kind(const Cell& c);

// The text form of a value: text unchanged, whole numbers in decimal, fractional
// numbers in the shortest round-trip form with a decimal point ("2023.0") and the
// exponent form from 1e16 and below 1e-4 ("1e+16", "1e-05"), date-times as
// "YYYY-MM-DD HH:MM:SS[.ffffff]", dates "YYYY-MM-DD", times "HH:MM:SS[.ffffff]",
// booleans "True"/"False" (their text matches nothing anywhere), null the empty text.
std::string cell_text(const Cell& c);

// Shortest decimal text that reads back to the same double, in the form above.
std::string float_text(double v);

// Calendar helpers.
bool is_valid_date(int year, int month, int day);
// Days since 1970-01-01 (proleptic Gregorian); negative before it.
std::int64_t days_from_civil(const Date& d);
Date civil_from_days(std::int64_t days);

}  // namespace hj
