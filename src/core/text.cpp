/*
 * UTF-8 helpers built on one decoder: next_cp reads a code point and advances the index. Length,
 * substr, trimming, white-space removal and digit conversion all walk text with it, so each
 * malformed byte is treated as one U+FFFD.
 */
#include "core/text.hpp"

#include <algorithm>
#include <iterator>

namespace hj::text {

namespace {

// First code point of every block of Unicode decimal digits (category Nd); each block
// holds the ten digits 0–9 in order.
constexpr char32_t kDigitZeros[] = {
    0x30,    0x660,   0x6f0,   0x7c0,   0x966,   0x9e6,   0xa66,   0xae6,   0xb66,   0xbe6,   0xc66,
    0xce6,   0xd66,   0xde6,   0xe50,   0xed0,   0xf20,   0x1040,  0x1090,  0x17e0,  0x1810,  0x1946,
    0x19d0,  0x1a80,  0x1a90,  0x1b50,  0x1bb0,  0x1c40,  0x1c50,  0xa620,  0xa8d0,  0xa900,  0xa9d0,
    0xa9f0,  0xaa50,  0xabf0,  0xff10,  0x104a0, 0x10d30, 0x11066, 0x110f0, 0x11136, 0x111d0, 0x112f0,
    0x11450, 0x114d0, 0x11650, 0x116c0, 0x11730, 0x118e0, 0x11950, 0x11c50, 0x11d50, 0x11da0, 0x16a60,
    0x16ac0, 0x16b50, 0x1d7ce, 0x1d7d8, 0x1d7e2, 0x1d7ec, 0x1d7f6, 0x1e140, 0x1e2f0, 0x1e950, 0x1fbf0};

}  // namespace

// Requires i < s.size(). A malformed lead byte, truncated sequence, bad continuation, overlong
// form, value above 0x10FFFF or surrogate gives U+FFFD. In those cases it advances only one byte,
// so decoding resyncs at the next byte.
char32_t next_cp(std::string_view s, std::size_t& i) {
    auto b0 = static_cast<unsigned char>(s[i]);
    if (b0 < 0x80) {
        ++i;
        return b0;
    }
    int len = 0;
    char32_t cp = 0;
    char32_t min = 0;
    if ((b0 & 0xE0) == 0xC0) {
        len = 2;
        cp = b0 & 0x1F;
        min = 0x80;
    } else if ((b0 & 0xF0) == 0xE0) {
        len = 3;
        cp = b0 & 0x0F;
        min = 0x800;
    } else if ((b0 & 0xF8) == 0xF0) {
        len = 4;
        cp = b0 & 0x07;
        min = 0x10000;
    } else {
        ++i;
        return 0xFFFD;
    }
    // For example, "\xE4\xB8" at the end of the text needs three bytes but only two remain, so one
    // byte is consumed.
    if (i + static_cast<std::size_t>(len) > s.size()) {
        ++i;
        return 0xFFFD;
    }
    for (int k = 1; k < len; ++k) {
        auto b = static_cast<unsigned char>(s[i + static_cast<std::size_t>(k)]);
        if ((b & 0xC0) != 0x80) {
            ++i;
            return 0xFFFD;
        }
        cp = (cp << 6) | (b & 0x3F);
    }
    // The cp < min test rejects overlong encodings, such as a two-byte form of an ASCII character.
    if (cp < min || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) {
        ++i;
        return 0xFFFD;
    }
    i += static_cast<std::size_t>(len);
    return cp;
}

// Writes one to four bytes and returns the count, so out needs room for four. For example, 0x3000
// gives the bytes E3 80 80.
std::size_t encode_utf8(char32_t cp, char* out) {
    auto b = [](char32_t v) { return static_cast<char>(v); };
    if (cp < 0x80) {
        out[0] = b(cp);
        return 1;
    }
    if (cp < 0x800) {
        out[0] = b(0xC0 | (cp >> 6));
        out[1] = b(0x80 | (cp & 0x3F));
        return 2;
    }
    if (cp < 0x10000) {
        out[0] = b(0xE0 | (cp >> 12));
        out[1] = b(0x80 | ((cp >> 6) & 0x3F));
        out[2] = b(0x80 | (cp & 0x3F));
        return 3;
    }
    out[0] = b(0xF0 | (cp >> 18));
    out[1] = b(0x80 | ((cp >> 12) & 0x3F));
    out[2] = b(0x80 | ((cp >> 6) & 0x3F));
    out[3] = b(0x80 | (cp & 0x3F));
    return 4;
}

void append_utf8(std::string& out, char32_t cp) {
    char buf[4];
    out.append(buf, encode_utf8(cp, buf));
}

std::u32string to_u32(std::string_view s) {
    std::u32string out;
    // The byte count is an upper bound on the code point count, so one reservation is enough.
    out.reserve(s.size());
    for (std::size_t i = 0; i < s.size();) out += next_cp(s, i);
    return out;
}

std::string from_u32(std::u32string_view s) {
    std::string out;
    out.reserve(s.size());
    for (char32_t cp : s) append_utf8(out, cp);
    return out;
}

bool valid_utf8(std::string_view s) {
    for (std::size_t i = 0; i < s.size();) {
        std::size_t before = i;
        char32_t cp = next_cp(s, i);
        // A U+FFFD from the decoder marks bad input, unless the three bytes read were that
        // character's own encoding.
        if (cp == 0xFFFD && !(i - before == 3 && s.substr(before, 3) == "\xEF\xBF\xBD")) return false;
    }
    return true;
}

std::size_t length(std::string_view s) {
    std::size_t n = 0;
    for (std::size_t i = 0; i < s.size();) {
        next_cp(s, i);
        ++n;
    }
    return n;
}

// Counts in code points: it skips start of them, then takes up to n. A start past the end gives
// "", and the result keeps the original bytes.
std::string substr(std::string_view s, std::size_t start, std::size_t n) {
    std::size_t i = 0, k = 0;
    while (i < s.size() && k < start) {
        next_cp(s, i);
        ++k;
    }
    std::size_t from = i;
    k = 0;
    while (i < s.size() && k < n) {
        next_cp(s, i);
        ++k;
    }
    return std::string(s.substr(from, i - from));
}

std::string head(std::string_view s, std::size_t n) { return substr(s, 0, n); }

bool is_space(char32_t cp) {
    switch (cp) {
        case 0x09: case 0x0A: case 0x0B: case 0x0C: case 0x0D:
        case 0x1C: case 0x1D: case 0x1E: case 0x1F: case 0x20:
        case 0x85: case 0xA0: case 0x1680:
        case 0x2028: case 0x2029: case 0x202F: case 0x205F: case 0x3000:
            return true;
        default:
            // Besides the listed code points, the range 0x2000 to 0x200A counts as white space.
            return cp >= 0x2000 && cp <= 0x200A;
    }
}

int digit_value(char32_t cp) {
    if (cp >= '0' && cp <= '9') return static_cast<int>(cp - '0');
    // No code point below the first non-ASCII block start can be a digit, so the search is
    // skipped.
    if (cp < 0x660) return -1;
    // upper_bound finds the first block start above cp, and the one before it is the candidate
    // zero. For example, 0xFF15 finds block 0xff10 and gives 5, while 0xFF1A is 10 past it and
    // gives -1.
    auto it = std::upper_bound(std::begin(kDigitZeros), std::end(kDigitZeros), cp);
    if (it == std::begin(kDigitZeros)) return -1;
    char32_t zero = *(it - 1);
    return cp - zero < 10 ? static_cast<int>(cp - zero) : -1;
}

std::string_view ltrim_view(std::string_view s) {
    std::size_t i = 0;
    while (i < s.size()) {
        std::size_t j = i;
        if (!is_space(next_cp(s, j))) break;
        i = j;
    }
    return s.substr(i);
}

// From the end backwards, so that a long text with no trailing space costs nothing. A byte
// that is not a continuation byte always starts a code point in a forward decoding, so a
// trailing code point decoded from its lead byte is the one a forward pass would see.
std::string_view rtrim_view(std::string_view s) {
    std::size_t end = s.size();
    while (end > 0) {
        std::size_t lead = end - 1;
        while (lead > 0 && end - lead < 4 && (static_cast<unsigned char>(s[lead]) & 0xC0) == 0x80) --lead;
        std::size_t j = lead;
        char32_t cp = next_cp(s, j);
        // If the decode does not end exactly at end, the trailing bytes are malformed and count as
        // not space, so trimming stops. For example, a trailing "\xE3\x80\x80" decodes to 0x3000
        // and is removed.
        if (j != end || !is_space(cp)) break;
        end = lead;
    }
    return s.substr(0, end);
}

std::string_view trim_view(std::string_view s) { return rtrim_view(ltrim_view(s)); }

std::string ltrim(std::string_view s) { return std::string(ltrim_view(s)); }
std::string rtrim(std::string_view s) { return std::string(rtrim_view(s)); }
std::string trim(std::string_view s) { return std::string(trim_view(s)); }

std::string remove_space(std::string_view s) {
    std::string out;
    out.reserve(s.size());
    for (std::size_t i = 0; i < s.size();) {
        std::size_t from = i;
        char32_t cp = next_cp(s, i);
        // Non-space code points are copied as their original bytes, so malformed bytes survive
        // unchanged.
        if (!is_space(cp)) out.append(s.substr(from, i - from));
    }
    return out;
}

std::string ascii_digits(std::string_view s) {
    std::string out;
    out.reserve(s.size());
    for (std::size_t i = 0; i < s.size();) {
        std::size_t from = i;
        char32_t cp = next_cp(s, i);
        // ASCII is kept as is. Only non-ASCII decimal digits become one-byte '0' to '9', so the
        // text can shrink.
        int d = cp >= 0x80 ? digit_value(cp) : -1;
        if (d >= 0)
            out += static_cast<char>('0' + d);
        else
            out.append(s.substr(from, i - from));
    }
    return out;
}

bool contains(std::string_view hay, std::string_view needle) { return hay.find(needle) != std::string_view::npos; }
bool starts_with(std::string_view s, std::string_view p) { return s.substr(0, p.size()) == p; }
bool ends_with(std::string_view s, std::string_view p) {
    return s.size() >= p.size() && s.substr(s.size() - p.size()) == p;
}

std::string replace_all(std::string_view s, std::string_view from, std::string_view to) {
    // An empty pattern would match at every position, so the text is returned unchanged.
    if (from.empty()) return std::string(s);
    std::string out;
    std::size_t pos = 0;
    while (true) {
        // Matches are replaced left to right without overlap: replacing "aa" with "b" in "aaa"
        // gives "ba".
        auto hit = s.find(from, pos);
        if (hit == std::string_view::npos) break;
        out.append(s.substr(pos, hit - pos));
        out.append(to);
        pos = hit + from.size();
    }
    out.append(s.substr(pos));
    return out;
}

std::string join(const std::vector<std::string>& parts, std::string_view sep) {
    std::string out;
    for (std::size_t k = 0; k < parts.size(); ++k) {
        if (k) out.append(sep);
        out += parts[k];
    }
    return out;
}

}  // namespace hj::text
