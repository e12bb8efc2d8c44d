/*
 * Turns legacy workbook text into UTF-8. Latin-1 bytes map one to one, and UTF-16LE surrogate
 * pairs are combined while lone surrogates become U+FFFD. Code page text goes through an iconv
 * converter that a CodepageDecoder opens once and reuses for every call. Pure-ASCII input is
 * returned unchanged, without any conversion.
 */
#include "intake/codepage.hpp"

#include <iconv.h>

#include <cerrno>

#include "core/text.hpp"

namespace hj::intake {

namespace {

// iconv_open returns (iconv_t)-1 on failure, so that value, not null, marks a missing converter.
const iconv_t kNoConverter = reinterpret_cast<iconv_t>(-1);

// The converter names that the C library knows for the code page numbers workbooks use.
std::string iconv_name(int codepage) {
    switch (codepage) {
        case 367: return "ASCII";
        case 936: return "GBK";
        case 950: return "BIG5";
        case 949: return "CP949";
        case 932: return "CP932";
        case 10000:
        case 32768: return "MACINTOSH";
        case 32769: return "CP1252";
        case 54936: return "GB18030";
        default: break;
    }
    // Other numbers in this range get the CPnnnn name, e.g. 1251 gives "CP1251"; anything outside
    // it falls back to CP1252.
    if (codepage >= 437 && codepage <= 1258) return "CP" + std::to_string(codepage);
    return "CP1252";
}

bool all_ascii(std::string_view s) {
    for (unsigned char c : s)
        if (c >= 0x80) return false;
    return true;
}

}  // namespace

std::string latin1_to_utf8(std::string_view bytes) {
    if (all_ascii(bytes)) return std::string(bytes);
    std::string out;
    out.reserve(bytes.size() * 2);
    for (unsigned char c : bytes) text::append_utf8(out, c);
    return out;
}

std::string utf16le_to_utf8(std::string_view bytes) {
    std::string out;
    out.reserve(bytes.size() * 3 / 2);
    std::size_t n = bytes.size() / 2;
    auto unit = [&](std::size_t i) {
        return static_cast<char32_t>(static_cast<unsigned char>(bytes[2 * i]) |
                                     static_cast<unsigned char>(bytes[2 * i + 1]) << 8);
    };
    for (std::size_t i = 0; i < n; ++i) {
        char32_t u = unit(i);
        // A high surrogate followed by a low one combines, and the low unit is then skipped: D83D
        // DE00 gives 0x10000 + (0x3D << 10) + 0x200 = 0x1F600.
        if (u >= 0xD800 && u <= 0xDBFF && i + 1 < n && unit(i + 1) >= 0xDC00 && unit(i + 1) <= 0xDFFF) {
            text::append_utf8(out, 0x10000 + ((u - 0xD800) << 10) + (unit(i + 1) - 0xDC00));
            ++i;
        } else if (u >= 0xD800 && u <= 0xDFFF) {
            text::append_utf8(out, 0xFFFD);
        } else {
            text::append_utf8(out, u);
        }
    }
    return out;
}

CodepageDecoder::CodepageDecoder(int codepage) {
    iconv_t cd = iconv_open("UTF-8", iconv_name(codepage).c_str());
    // A code page that cannot be opened falls back to CP1252; if that also fails, cd_ stays null
    // and decode uses Latin-1.
    if (cd == kNoConverter) cd = iconv_open("UTF-8", "CP1252");
    if (cd != kNoConverter) cd_ = cd;
}

CodepageDecoder::~CodepageDecoder() {
    if (cd_) iconv_close(static_cast<iconv_t>(cd_));
}

std::string CodepageDecoder::decode(std::string_view bytes) {
    if (all_ascii(bytes)) return std::string(bytes);
    if (!cd_) return latin1_to_utf8(bytes);
    iconv_t cd = static_cast<iconv_t>(cd_);
    // Resets the converter's shift state so that input left over from an earlier call does not
    // affect this one.
    iconv(cd, nullptr, nullptr, nullptr, nullptr);
    std::string out(bytes.size() * 4 + 8, '\0');
    char* in = const_cast<char*>(bytes.data());
    std::size_t in_left = bytes.size();
    char* dst = out.data();
    std::size_t dst_left = out.size();
    static constexpr char kReplacement[] = "\xEF\xBF\xBD";
    while (in_left > 0) {
        if (iconv(cd, &in, &in_left, &dst, &dst_left) != static_cast<std::size_t>(-1)) break;
        if (errno == E2BIG || dst_left < 3) break;  // cannot happen: 4 bytes out per byte in
        // A byte the code page does not define, or a lead byte cut off at the end.
        for (int k = 0; k < 3; ++k) *dst++ = kReplacement[k];
        dst_left -= 3;
        // After writing U+FFFD, skips only the one offending byte, resets the state and retries
        // from the next byte.
        ++in;
        --in_left;
        iconv(cd, nullptr, nullptr, nullptr, nullptr);
    }
    // Drops the unused tail of the buffer; dst_left is the space that was never written.
    out.resize(out.size() - dst_left);
    return out;
}

}  // namespace hj::intake
