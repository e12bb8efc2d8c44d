// UTF-8 text helpers. Every length, cut and "first N characters" in the system counts
// code points, never bytes; white space is Unicode white space (U+3000 and U+00A0
// included); digits are any Unicode decimal digit (full-width ０–９ included).
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace hj::text {

// Decode one code point at byte offset i and advance i. Malformed bytes decode as
// U+FFFD and advance by one byte, so a loop over bad input always ends.
char32_t next_cp(std::string_view s, std::size_t& i);
void append_utf8(std::string& out, char32_t cp);
// Writes the UTF-8 form of cp (at most 4 bytes) to out and returns how many it wrote.
std::size_t encode_utf8(char32_t cp, char* out);
std::u32string to_u32(std::string_view s);
std::string from_u32(std::u32string_view s);
// True when s is well-formed UTF-8.
bool valid_utf8(std::string_view s);

// Number of code points.
std::size_t length(std::string_view s);
// The first n code points.
std::string head(std::string_view s, std::size_t n);
// Code points [start, start+n).
std::string substr(std::string_view s, std::size_t start, std::size_t n = std::string_view::npos);

bool is_space(char32_t cp);
// The value 0–9 of a Unicode decimal digit, or -1.
int digit_value(char32_t cp);
inline bool is_digit(char32_t cp) { return digit_value(cp) >= 0; }

// Trim Unicode white space at both ends / the left / the right.
std::string trim(std::string_view s);
std::string ltrim(std::string_view s);
std::string rtrim(std::string_view s);
// The same, as views into s (no copy).
std::string_view trim_view(std::string_view s);
std::string_view ltrim_view(std::string_view s);
std::string_view rtrim_view(std::string_view s);
// Remove every white-space code point.
std::string remove_space(std::string_view s);
// Replace every Unicode decimal digit by its ASCII digit.
std::string ascii_digits(std::string_view s);

bool contains(std::string_view hay, std::string_view needle);
bool starts_with(std::string_view s, std::string_view prefix);
bool ends_with(std::string_view s, std::string_view suffix);
std::string replace_all(std::string_view s, std::string_view from, std::string_view to);
std::string join(const std::vector<std::string>& parts, std::string_view sep);

// Compare by code point (UTF-8 byte order is code-point order, so this is plain <).
inline bool cp_less(std::string_view a, std::string_view b) { return a < b; }

}  // namespace hj::text
