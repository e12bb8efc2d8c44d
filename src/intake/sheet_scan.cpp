#include "intake/sheet_scan.hpp"

#include <algorithm>
#include <cstring>

#include "core/text.hpp"

namespace hj::intake::xml {

namespace {

// One token (a tag, or the text before the next tag) longer than this is left to the
// full parser, so the scanner never holds more than this beyond a chunk.
constexpr std::size_t kMaxPending = 40u << 20;
constexpr std::size_t kMaxDepth = 4096;

bool is_space(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }
// Character classes by table: these run for every byte of every tag.
struct NameClasses {
    bool start[256];
    bool rest[256];
    constexpr NameClasses() : start{}, rest{} {
        for (int c = 0; c < 256; ++c) {
            start[c] = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '_' || c == ':';
            rest[c] = start[c] || (c >= '0' && c <= '9') || c == '-' || c == '.';
        }
    }
};
constexpr NameClasses kNames;
bool name_start(char c) { return kNames.start[static_cast<unsigned char>(c)]; }
bool name_char(char c) { return kNames.rest[static_cast<unsigned char>(c)]; }

bool xml_char(char32_t c) {
    return c == 0x9 || c == 0xA || c == 0xD || (c >= 0x20 && c <= 0xD7FF) || (c >= 0xE000 && c <= 0xFFFD) ||
           (c >= 0x10000 && c <= 0x10FFFF);
}

// Strict UTF-8: the length of the well-formed character at s[i], 0 when it is not one
// (overlong forms, surrogates and the two non-characters U+FFFE/U+FFFF included).
std::size_t utf8_len(std::string_view s, std::size_t i) {
    auto b = [&](std::size_t k) { return static_cast<unsigned char>(s[i + k]); };
    auto cont = [&](std::size_t k) { return i + k < s.size() && (b(k) & 0xC0) == 0x80; };
    unsigned char c = b(0);
    char32_t cp;
    std::size_t n;
    if (c >= 0xC2 && c <= 0xDF) {
        n = 2, cp = c & 0x1F;
    } else if (c >= 0xE0 && c <= 0xEF) {
        n = 3, cp = c & 0x0F;
    } else if (c >= 0xF0 && c <= 0xF4) {
        n = 4, cp = c & 0x07;
    } else {
        return 0;
    }
    for (std::size_t k = 1; k < n; ++k) {
        if (!cont(k)) return 0;
        cp = cp << 6 | (b(k) & 0x3F);
    }
    if ((n == 3 && cp < 0x800) || (n == 4 && cp < 0x10000) || !xml_char(cp)) return 0;
    return n;
}

// Character classes for the text loop: 0 needs nothing, 1 needs a look.
struct Classes {
    unsigned char t[256];
    constexpr Classes() : t{} {
        for (int c = 0; c < 256; ++c)
            t[c] = ((c < 0x20 && c != '\t' && c != '\n') || c >= 0x80 || c == '&' || c == ']' || c == '<') ? 1 : 0;
    }
};
constexpr Classes kClasses;

// Bytes an attribute value keeps as they are (tab and line end become a space).
struct AttrPlain {
    bool t[256];
    constexpr AttrPlain() : t{} {
        for (int c = 0; c < 256; ++c) t[c] = (kClasses.t[c] == 0 && c != '\t' && c != '\n') || c == ']';
    }
};
constexpr AttrPlain kAttrPlain;

// A reference at s[i] == '&': writes its character's UTF-8 bytes (at most 4) to out and
// their count to `wrote`. The length consumed, 0 when it is not one of the five
// predefined entities or a character reference to a legal character.
std::size_t reference(std::string_view s, std::size_t i, char* out, std::size_t& wrote) {
    // No reference this reader takes is longer than 12 bytes: a short look, no memchr.
    std::size_t semi = i + 1;
    const std::size_t stop = std::min(s.size(), i + 13);
    while (semi < stop && s[semi] != ';') ++semi;
    if (semi == stop) return 0;
    std::string_view body = s.substr(i + 1, semi - i - 1);
    char32_t cp = 0;
    if (body.size() >= 2 && body[0] == '#') {
        bool hex = body[1] == 'x';
        std::string_view digits = body.substr(hex ? 2 : 1);
        if (digits.empty()) return 0;
        for (char c : digits) {
            int d;
            if (c >= '0' && c <= '9') d = c - '0';
            else if (hex && c >= 'a' && c <= 'f') d = c - 'a' + 10;
            else if (hex && c >= 'A' && c <= 'F') d = c - 'A' + 10;
            else return 0;
            cp = cp * (hex ? 16 : 10) + static_cast<char32_t>(d);
            if (cp > 0x10FFFF) return 0;
        }
        if (!xml_char(cp)) return 0;
    } else if (body == "lt") {
        cp = '<';
    } else if (body == "gt") {
        cp = '>';
    } else if (body == "amp") {
        cp = '&';
    } else if (body == "apos") {
        cp = '\'';
    } else if (body == "quot") {
        cp = '"';
    } else {
        return 0;
    }
    wrote = text::encode_utf8(cp, out);
    return semi - i + 1;
}

// Checks the characters of a comment or processing instruction.
bool plain_chars(std::string_view s) {
    for (std::size_t i = 0; i < s.size();) {
        auto c = static_cast<unsigned char>(s[i]);
        if (c >= 0x80) {
            std::size_t n = utf8_len(s, i);
            if (n == 0) return false;
            i += n;
            continue;
        }
        if (c < 0x20 && !is_space(static_cast<char>(c))) return false;
        ++i;
    }
    return true;
}

// The position of the first `c` in buf from `from` on, buf.size() when there is none.
// Cell values and attribute values are mostly a few bytes long: a short plain look
// first, memchr only for the long ones.
std::size_t find_byte(std::string_view buf, std::size_t from, char c) {
    const std::size_t n = buf.size();
    const std::size_t near = std::min(n, from + 24);
    for (std::size_t k = from; k < near; ++k)
        if (buf[k] == c) return k;
    if (near == n) return n;
    const void* p = std::memchr(buf.data() + near, c, n - near);
    return p ? static_cast<std::size_t>(static_cast<const char*>(p) - buf.data()) : n;
}

// Tag names are mostly a letter or three: a plain loop beats a call to memcmp.
bool same_name(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i)
        if (a[i] != b[i]) return false;
    return true;
}

bool starts_with_xml(std::string_view name) {
    return name.size() >= 3 && (name[0] | 0x20) == 'x' && (name[1] | 0x20) == 'm' && (name[2] | 0x20) == 'l';
}

}  // namespace

std::size_t Scanner::refuse() {
    refused_ = true;
    return npos;
}

bool Scanner::feed(std::string_view chunk, bool last) {
    if (refused_ || stopped_) return false;
    std::string_view buf = chunk;
    if (!pending_.empty()) {
        pending_.append(chunk);
        buf = pending_;
    }
    std::size_t used = scan(buf);
    if (refused_ || stopped_) return false;
    if (last) {
        // A document must end complete, with its one root element closed.
        if (used != buf.size() || !root_seen_ || !stack_at_.empty()) refuse();
        return !refused_;
    }
    if (pending_.empty()) pending_.assign(buf.substr(used));
    else pending_.erase(0, used);
    if (pending_.size() > kMaxPending) refuse();
    return !refused_;
}

// The position up to which buf was consumed; what follows waits for the next chunk.
std::size_t Scanner::scan(std::string_view buf) {
    std::size_t i = 0;
    if (!prolog_done_) {
        i = prolog(buf);
        if (i == npos || !prolog_done_) return i == npos ? 0 : i;
    }
    const std::size_t n = buf.size();
    while (i < n) {
        if (buf[i] != '<') {
            std::size_t at = find_byte(buf, i + 1, '<');
            if (at == n) return i;
            if (!text(std::string_view(buf.data() + i, at - i))) return 0;
            i = at;
            if (stopped()) return i;
            continue;
        }
        if (i + 1 >= n) return i;
        std::size_t next;
        switch (buf[i + 1]) {
            case '/': next = end_tag(buf, i); break;
            case '!': next = bang(buf, i); break;
            case '?': next = pi(buf, i); break;
            default: next = start_tag(buf, i); break;
        }
        if (refused_) return 0;
        if (next == npos) return i;  // the token continues in the next chunk
        i = next;
        if (stopped()) return i;
    }
    return i;
}

// The byte-order mark and the XML declaration; only UTF-8 documents are scanned.
std::size_t Scanner::prolog(std::string_view buf) {
    std::size_t i = 0;
    if (buf.size() < 6) return 0;
    if (buf.substr(0, 3) == "\xEF\xBB\xBF") i = 3;
    if (buf.substr(i, 5) != "<?xml" || buf.size() < i + 6 || !(is_space(buf[i + 5]) || buf[i + 5] == '?')) {
        // No declaration: the document must begin with markup.
        if (buf[i] != '<') return refuse();
        prolog_done_ = true;
        return i;
    }
    auto end = buf.find("?>", i);
    if (end == std::string_view::npos) return buf.size() > 4096 ? refuse() : 0;
    // version, then optionally encoding and standalone, each `name="value"` after white space.
    std::string_view decl = buf.substr(i + 5, end - i - 5);
    std::size_t k = 0;
    int seen = 0;
    while (true) {
        std::size_t ws = k;
        while (k < decl.size() && is_space(decl[k])) ++k;
        if (k == decl.size()) break;
        if (k == ws) return refuse();
        std::size_t ns = k;
        while (k < decl.size() && name_char(decl[k])) ++k;
        std::string_view name = decl.substr(ns, k - ns);
        while (k < decl.size() && is_space(decl[k])) ++k;
        if (k == decl.size() || decl[k] != '=') return refuse();
        ++k;
        while (k < decl.size() && is_space(decl[k])) ++k;
        if (k == decl.size() || (decl[k] != '"' && decl[k] != '\'')) return refuse();
        auto close = decl.find(decl[k], k + 1);
        if (close == std::string_view::npos) return refuse();
        std::string_view value = decl.substr(k + 1, close - k - 1);
        k = close + 1;
        if (name == "version" && seen == 0 && value == "1.0") {
            seen = 1;
        } else if (name == "encoding" && seen == 1 && value.size() == 5 && (value[0] | 0x20) == 'u' &&
                   (value[1] | 0x20) == 't' && (value[2] | 0x20) == 'f' && value.substr(3) == "-8") {
            seen = 2;
        } else if (name == "standalone" && seen >= 1 && seen < 3 && (value == "yes" || value == "no")) {
            seen = 3;
        } else {
            return refuse();
        }
    }
    if (seen == 0) return refuse();
    prolog_done_ = true;
    return end + 2;
}

std::size_t Scanner::start_tag(std::string_view buf, std::size_t i) {
    const std::size_t n = buf.size();
    std::size_t j = i + 1;
    if (!name_start(buf[j])) return refuse();
    while (j < n && name_char(buf[j])) ++j;
    if (j == n) return npos;
    if (root_seen_ && stack_at_.empty()) return refuse();  // a second root element
    if (stack_at_.size() >= kMaxDepth) return refuse();
    // The tag's names and values, each with its null, never take more bytes than the tag
    // spans in the document (a reference or a line end only shrinks), so room for what is
    // left of the buffer lets the loop below write without a check.
    if (scratch_.size() < n - i + 1) scratch_.resize(n - i + 1);
    char* const base = scratch_.data();
    const std::size_t name_len = j - i - 1;
    for (std::size_t k = 0; k < name_len; ++k) base[k] = buf[i + 1 + k];  // a letter or three: no call
    base[name_len] = '\0';
    char* out = base + name_len + 1;
    pairs_.clear();  // the scratch buffer does not move while the tag is read
    bool empty = false;
    while (true) {
        std::size_t ws = j;
        while (j < n && is_space(buf[j])) ++j;
        if (j == n) return npos;
        char c = buf[j];
        if (c == '>') {
            ++j;
            break;
        }
        if (c == '/') {
            if (j + 1 == n) return npos;
            if (buf[j + 1] != '>') return refuse();
            j += 2;
            empty = true;
            break;
        }
        if (j == ws || !name_start(c)) return refuse();
        std::size_t ns = j;
        while (j < n && name_char(buf[j])) ++j;
        std::string_view an(buf.data() + ns, j - ns);
        while (j < n && is_space(buf[j])) ++j;
        if (j == n) return npos;
        if (buf[j] != '=') return refuse();
        ++j;
        while (j < n && is_space(buf[j])) ++j;
        if (j == n) return npos;
        char q = buf[j];
        if (q != '"' && q != '\'') return refuse();
        std::size_t close = find_byte(buf, j + 1, q);
        if (close == n) return npos;
        for (std::size_t a = 0; a < pairs_.size(); a += 2) {
            auto len = static_cast<std::size_t>(pairs_[a + 1] - pairs_[a] - 1);
            if (same_name(an, std::string_view(pairs_[a], len))) return refuse();  // duplicate
        }
        pairs_.push_back(out);
        for (char ch : an) *out++ = ch;
        *out++ = '\0';
        pairs_.push_back(out);
        out = attr_value(std::string_view(buf.data() + j + 1, close - j - 1), out);
        if (!out) return refuse();
        *out++ = '\0';
        j = close + 1;
    }
    pairs_.push_back(nullptr);
    std::string_view name(base, name_len);
    root_seen_ = true;
    sink_.start(name, Attrs{pairs_.data()});
    if (empty) {
        if (stopped()) return j;
        sink_.end(name);
    } else {
        // Open names are a few bytes each: copied by hand into room that only grows.
        const std::size_t at = stack_used_;
        if (stack_.size() < at + name_len) stack_.resize(2 * (at + name_len));
        for (std::size_t k = 0; k < name_len; ++k) stack_[at + k] = base[k];
        stack_at_.push_back(at);
        stack_used_ = at + name_len;
    }
    return j;
}

std::size_t Scanner::end_tag(std::string_view buf, std::size_t i) {
    const std::size_t n = buf.size();
    std::size_t j = i + 2;
    if (j == n) return npos;
    if (!name_start(buf[j])) return refuse();
    while (j < n && name_char(buf[j])) ++j;
    std::string_view name(buf.data() + i + 2, j - i - 2);
    while (j < n && is_space(buf[j])) ++j;
    if (j == n) return npos;
    if (buf[j] != '>') return refuse();
    if (stack_at_.empty()) return refuse();
    std::size_t at = stack_at_.back();
    if (!same_name(name, std::string_view(stack_.data() + at, stack_used_ - at))) return refuse();
    sink_.end(name);
    stack_at_.pop_back();
    stack_used_ = at;
    return j + 1;
}

// Comments (skipped) and CDATA sections (text); any other declaration is refused.
std::size_t Scanner::bang(std::string_view buf, std::size_t i) {
    const std::size_t n = buf.size();
    constexpr std::string_view kComment = "<!--";
    constexpr std::string_view kCdata = "<![CDATA[";
    std::string_view head = buf.substr(i, kCdata.size());
    if (head.starts_with(kComment)) {
        auto dd = buf.find("--", i + 4);
        if (dd == std::string_view::npos || dd + 2 >= n) return npos;
        if (buf[dd + 2] != '>') return refuse();  // "--" inside a comment
        if (!plain_chars(buf.substr(i + 4, dd - i - 4))) return refuse();
        return dd + 3;
    }
    if (head.starts_with(kCdata)) {
        if (stack_at_.empty()) return refuse();
        auto close = buf.find("]]>", i + kCdata.size());
        if (close == std::string_view::npos) return npos;
        std::size_t from = i + kCdata.size();
        if (!cdata(buf.substr(from, close - from))) return refuse();
        return close + 3;
    }
    // A prefix of one of the two that the chunk cut short waits; anything else is not ours.
    if ((kComment.starts_with(head) || kCdata.starts_with(head)) && head.size() == n - i) return npos;
    return refuse();
}

std::size_t Scanner::pi(std::string_view buf, std::size_t i) {
    const std::size_t n = buf.size();
    std::size_t j = i + 2;
    if (j == n) return npos;
    if (!name_start(buf[j])) return refuse();
    while (j < n && name_char(buf[j])) ++j;
    if (j == n) return npos;
    if (starts_with_xml(buf.substr(i + 2, j - i - 2))) return refuse();
    auto end = buf.find("?>", j);
    if (end == std::string_view::npos) return npos;
    if (end != j && !is_space(buf[j])) return refuse();
    if (!plain_chars(buf.substr(j, end - j))) return refuse();
    return end + 2;
}

// Text between tags: checked, references and line ends resolved, then reported.
bool Scanner::text(std::string_view t) {
    if (stack_at_.empty()) {
        for (char c : t)
            if (!is_space(c)) return refuse(), false;
        return true;
    }
    std::size_t i = 0;
    while (i < t.size() && kClasses.t[static_cast<unsigned char>(t[i])] == 0) ++i;
    if (i == t.size()) {
        if (!t.empty()) sink_.text(t);
        return true;
    }
    // The decoded text is never longer than the source (a reference or a CR LF only
    // shrinks), so it is written through a pointer into room made once.
    if (decoded_.size() < t.size()) decoded_.resize(t.size());
    char* const base = decoded_.data();
    char* out = base;
    for (std::size_t k = 0; k < i; ++k) *out++ = t[k];
    while (i < t.size()) {
        char c = t[i];
        auto u = static_cast<unsigned char>(c);
        if (kClasses.t[u] == 0) {
            *out++ = c;
            ++i;
        } else if (c == '&') {
            std::size_t wrote = 0;
            std::size_t len = reference(t, i, out, wrote);
            if (len == 0) return refuse(), false;
            out += wrote;
            i += len;
        } else if (c == '\r') {
            *out++ = '\n';
            i += (i + 1 < t.size() && t[i + 1] == '\n') ? 2 : 1;
        } else if (c == ']') {
            if (t.substr(i, 3) == "]]>") return refuse(), false;
            *out++ = c;
            ++i;
        } else if (u >= 0x80) {
            std::size_t len = utf8_len(t, i);
            if (len == 0) return refuse(), false;
            for (std::size_t k = 0; k < len; ++k) *out++ = t[i + k];
            i += len;
        } else {
            return refuse(), false;
        }
    }
    sink_.text(std::string_view(base, static_cast<std::size_t>(out - base)));
    return true;
}

bool Scanner::cdata(std::string_view t) {
    decoded_.clear();
    for (std::size_t i = 0; i < t.size();) {
        auto u = static_cast<unsigned char>(t[i]);
        if (u >= 0x80) {
            std::size_t len = utf8_len(t, i);
            if (len == 0) return false;
            decoded_.append(t.data() + i, len);
            i += len;
        } else if (t[i] == '\r') {
            decoded_ += '\n';
            i += (i + 1 < t.size() && t[i + 1] == '\n') ? 2 : 1;
        } else if (u < 0x20 && t[i] != '\t' && t[i] != '\n') {
            return false;
        } else {
            decoded_ += t[i++];
        }
    }
    if (!decoded_.empty()) sink_.text(decoded_);
    return true;
}

// An attribute value written at `out`, normalised as the full parser does: a literal
// tab, line end or CR LF becomes one space; references are resolved. Where it ends, or
// null when the value is not well-formed. Never writes more bytes than `v` has.
char* Scanner::attr_value(std::string_view v, char* out) {
    for (std::size_t i = 0; i < v.size();) {
        // Values in a sheet are mostly a few plain bytes: copied one by one.
        if (kAttrPlain.t[static_cast<unsigned char>(v[i])]) {
            *out++ = v[i++];
            continue;
        }
        char c = v[i];
        auto u = static_cast<unsigned char>(c);
        if (c == '\t' || c == '\n') {
            *out++ = ' ';
            ++i;
        } else if (c == '&') {
            std::size_t wrote = 0;
            std::size_t len = reference(v, i, out, wrote);
            if (len == 0) return nullptr;
            out += wrote;
            i += len;
        } else if (c == '\r') {
            *out++ = ' ';
            i += (i + 1 < v.size() && v[i + 1] == '\n') ? 2 : 1;
        } else if (u >= 0x80) {
            std::size_t len = utf8_len(v, i);
            if (len == 0) return nullptr;
            for (std::size_t k = 0; k < len; ++k) *out++ = v[i + k];
            i += len;
        } else {
            return nullptr;  // '<' or a control character
        }
    }
    return out;
}

}  // namespace hj::intake::xml
