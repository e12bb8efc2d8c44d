/*
 * Converts a document's bytes to UTF-8 with iconv, choosing the source by the declared encoding
 * name, compared lowercase. UTF-8 is only checked and copied, the GBK family is read as GB18030,
 * and UTF-16 takes its byte order from a leading mark, which is dropped; other names go to iconv
 * as given. Any failure yields nullopt.
 */
#include "intake/text_decode.hpp"

#include <iconv.h>

#include <cerrno>

#include "core/text.hpp"

namespace hj::intake {

namespace {

std::string lower(std::string_view s) {
    std::string out(s);
    for (char& c : out)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c + 32);
    return out;
}

std::optional<std::string> convert(std::string_view bytes, const char* from) {
    iconv_t cd = iconv_open("UTF-8", from);
    if (cd == reinterpret_cast<iconv_t>(-1)) return std::nullopt;
    std::string out;
    // A first guess at the output size; when iconv reports E2BIG the buffer doubles and the loop
    // resumes, since in and in_left already stand past the converted input.
    out.resize(bytes.size() * 2 + 16);
    char* in = const_cast<char*>(bytes.data());
    std::size_t in_left = bytes.size();
    std::size_t used = 0;
    bool ok = true;
    while (in_left > 0) {
        char* dst = out.data() + used;
        std::size_t dst_left = out.size() - used;
        std::size_t r = iconv(cd, &in, &in_left, &dst, &dst_left);
        // iconv moves dst forward, so the bytes written are read back from dst_left.
        used = out.size() - dst_left;
        if (r == static_cast<std::size_t>(-1)) {
            if (errno == E2BIG) {
                out.resize(out.size() * 2);
                continue;
            }
            ok = false;  // invalid or incomplete sequence
            break;
        }
    }
    iconv_close(cd);
    if (!ok) return std::nullopt;
    out.resize(used);
    return out;
}

}  // namespace

std::optional<std::string> decode_text(std::string_view bytes, std::string_view encoding) {
    std::string enc = lower(encoding);
    if (enc == "utf-8" || enc == "utf8") {
        if (!text::valid_utf8(bytes)) return std::nullopt;
        return std::string(bytes);
    }
    if (enc == "gb2312" || enc == "gbk" || enc == "cp936" || enc == "gb18030" || enc == "x-gbk")
        return convert(bytes, "GB18030");
    if (enc == "utf-16" || enc == "utf16") {
        auto b = [&](std::size_t i) { return static_cast<unsigned char>(bytes[i]); };
        if (bytes.size() >= 2 && b(0) == 0xFE && b(1) == 0xFF) return convert(bytes.substr(2), "UTF-16BE");
        if (bytes.size() >= 2 && b(0) == 0xFF && b(1) == 0xFE) return convert(bytes.substr(2), "UTF-16LE");
        // Without a mark, little-endian is assumed.
        return convert(bytes, "UTF-16LE");
    }
    return convert(bytes, enc.c_str());
}

}  // namespace hj::intake
