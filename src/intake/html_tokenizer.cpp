/*
 * Turns a decoded HTML document into an ordered stream of start-tag, end-tag and text events on a
 * Handler, and replaces character references in text. tokenize scans from one '<' to the next and
 * gathers the text between tags in a pending buffer. It flushes that buffer through
 * decode_charrefs before each tag, comment or declaration, so every text event sits between the
 * tags that surround it. decode_charrefs finds named references by binary search in a sorted table
 * and sends numeric ones through numeric_ref. Script and style bodies skip reference decoding and
 * reach the handler raw.
 */
#include "intake/html_tokenizer.hpp"

#include <algorithm>
#include <cstdint>
#include <iterator>

#include "core/text.hpp"

namespace hj::intake::html {

namespace {

// Names are ordered by std::string_view comparison, byte by byte, so upper-case names sort before
// lower-case ones; kEntities must keep that order for the binary search in find_entity.
struct Entity {
    std::string_view name;
    char32_t cp;
};

// The named character references of HTML 4, and &apos;, sorted by name.
constexpr Entity kEntities[] = {
    {"AElig", 0xC6}, {"Aacute", 0xC1}, {"Acirc", 0xC2}, {"Agrave", 0xC0}, {"Alpha", 0x391},
    {"Aring", 0xC5}, {"Atilde", 0xC3}, {"Auml", 0xC4}, {"Beta", 0x392}, {"Ccedil", 0xC7},
    {"Chi", 0x3A7}, {"Dagger", 0x2021}, {"Delta", 0x394}, {"ETH", 0xD0}, {"Eacute", 0xC9},
    {"Ecirc", 0xCA}, {"Egrave", 0xC8}, {"Epsilon", 0x395}, {"Eta", 0x397}, {"Euml", 0xCB},
    {"Gamma", 0x393}, {"Iacute", 0xCD}, {"Icirc", 0xCE}, {"Igrave", 0xCC}, {"Iota", 0x399},
    {"Iuml", 0xCF}, {"Kappa", 0x39A}, {"Lambda", 0x39B}, {"Mu", 0x39C}, {"Ntilde", 0xD1},
    {"Nu", 0x39D}, {"OElig", 0x152}, {"Oacute", 0xD3}, {"Ocirc", 0xD4}, {"Ograve", 0xD2},
    {"Omega", 0x3A9}, {"Omicron", 0x39F}, {"Oslash", 0xD8}, {"Otilde", 0xD5}, {"Ouml", 0xD6},
    {"Phi", 0x3A6}, {"Pi", 0x3A0}, {"Prime", 0x2033}, {"Psi", 0x3A8}, {"Rho", 0x3A1},
    {"Scaron", 0x160}, {"Sigma", 0x3A3}, {"THORN", 0xDE}, {"Tau", 0x3A4}, {"Theta", 0x398},
    {"Uacute", 0xDA}, {"Ucirc", 0xDB}, {"Ugrave", 0xD9}, {"Upsilon", 0x3A5}, {"Uuml", 0xDC},
    {"Xi", 0x39E}, {"Yacute", 0xDD}, {"Yuml", 0x178}, {"Zeta", 0x396}, {"aacute", 0xE1},
    {"acirc", 0xE2}, {"acute", 0xB4}, {"aelig", 0xE6}, {"agrave", 0xE0}, {"alefsym", 0x2135},
    {"alpha", 0x3B1}, {"amp", 0x26}, {"and", 0x2227}, {"ang", 0x2220}, {"aring", 0xE5},
    {"asymp", 0x2248}, {"atilde", 0xE3}, {"auml", 0xE4}, {"bdquo", 0x201E}, {"beta", 0x3B2},
    {"brvbar", 0xA6}, {"bull", 0x2022}, {"cap", 0x2229}, {"ccedil", 0xE7}, {"cedil", 0xB8},
    {"cent", 0xA2}, {"chi", 0x3C7}, {"circ", 0x2C6}, {"clubs", 0x2663}, {"cong", 0x2245},
    {"copy", 0xA9}, {"crarr", 0x21B5}, {"cup", 0x222A}, {"curren", 0xA4}, {"dArr", 0x21D3},
    {"dagger", 0x2020}, {"darr", 0x2193}, {"deg", 0xB0}, {"delta", 0x3B4}, {"diams", 0x2666},
    {"divide", 0xF7}, {"eacute", 0xE9}, {"ecirc", 0xEA}, {"egrave", 0xE8}, {"empty", 0x2205},
    {"emsp", 0x2003}, {"ensp", 0x2002}, {"epsilon", 0x3B5}, {"equiv", 0x2261}, {"eta", 0x3B7},
    {"eth", 0xF0}, {"euml", 0xEB}, {"euro", 0x20AC}, {"exist", 0x2203}, {"fnof", 0x192},
    {"forall", 0x2200}, {"frac12", 0xBD}, {"frac14", 0xBC}, {"frac34", 0xBE}, {"frasl", 0x2044},
    {"gamma", 0x3B3}, {"ge", 0x2265}, {"gt", 0x3E}, {"hArr", 0x21D4}, {"harr", 0x2194},
    {"hearts", 0x2665}, {"hellip", 0x2026}, {"iacute", 0xED}, {"icirc", 0xEE}, {"iexcl", 0xA1},
    {"igrave", 0xEC}, {"image", 0x2111}, {"infin", 0x221E}, {"int", 0x222B}, {"iota", 0x3B9},
    {"iquest", 0xBF}, {"isin", 0x2208}, {"iuml", 0xEF}, {"kappa", 0x3BA}, {"lArr", 0x21D0},
    {"lambda", 0x3BB}, {"lang", 0x2329}, {"laquo", 0xAB}, {"larr", 0x2190}, {"lceil", 0x2308},
    {"ldquo", 0x201C}, {"le", 0x2264}, {"lfloor", 0x230A}, {"lowast", 0x2217}, {"loz", 0x25CA},
    {"lrm", 0x200E}, {"lsaquo", 0x2039}, {"lsquo", 0x2018}, {"lt", 0x3C}, {"macr", 0xAF},
    {"mdash", 0x2014}, {"micro", 0xB5}, {"middot", 0xB7}, {"minus", 0x2212}, {"mu", 0x3BC},
    {"nabla", 0x2207}, {"nbsp", 0xA0}, {"ndash", 0x2013}, {"ne", 0x2260}, {"ni", 0x220B},
    {"not", 0xAC}, {"notin", 0x2209}, {"nsub", 0x2284}, {"ntilde", 0xF1}, {"nu", 0x3BD},
    {"oacute", 0xF3}, {"ocirc", 0xF4}, {"oelig", 0x153}, {"ograve", 0xF2}, {"oline", 0x203E},
    {"omega", 0x3C9}, {"omicron", 0x3BF}, {"oplus", 0x2295}, {"or", 0x2228}, {"ordf", 0xAA},
    {"ordm", 0xBA}, {"oslash", 0xF8}, {"otilde", 0xF5}, {"otimes", 0x2297}, {"ouml", 0xF6},
    {"para", 0xB6}, {"part", 0x2202}, {"permil", 0x2030}, {"perp", 0x22A5}, {"phi", 0x3C6},
    {"pi", 0x3C0}, {"piv", 0x3D6}, {"plusmn", 0xB1}, {"pound", 0xA3}, {"prime", 0x2032},
    {"prod", 0x220F}, {"prop", 0x221D}, {"psi", 0x3C8}, {"quot", 0x22}, {"rArr", 0x21D2},
    {"radic", 0x221A}, {"rang", 0x232A}, {"raquo", 0xBB}, {"rarr", 0x2192}, {"rceil", 0x2309},
    {"rdquo", 0x201D}, {"real", 0x211C}, {"reg", 0xAE}, {"rfloor", 0x230B}, {"rho", 0x3C1},
    {"rlm", 0x200F}, {"rsaquo", 0x203A}, {"rsquo", 0x2019}, {"sbquo", 0x201A}, {"scaron", 0x161},
    {"sdot", 0x22C5}, {"sect", 0xA7}, {"shy", 0xAD}, {"sigma", 0x3C3}, {"sigmaf", 0x3C2},
    {"sim", 0x223C}, {"spades", 0x2660}, {"sub", 0x2282}, {"sube", 0x2286}, {"sum", 0x2211},
    {"sup", 0x2283}, {"sup1", 0xB9}, {"sup2", 0xB2}, {"sup3", 0xB3}, {"supe", 0x2287},
    {"szlig", 0xDF}, {"tau", 0x3C4}, {"there4", 0x2234}, {"theta", 0x3B8}, {"thetasym", 0x3D1},
    {"thinsp", 0x2009}, {"thorn", 0xFE}, {"tilde", 0x2DC}, {"times", 0xD7}, {"trade", 0x2122},
    {"uArr", 0x21D1}, {"uacute", 0xFA}, {"uarr", 0x2191}, {"ucirc", 0xFB}, {"ugrave", 0xF9},
    {"uml", 0xA8}, {"upsih", 0x3D2}, {"upsilon", 0x3C5}, {"uuml", 0xFC}, {"weierp", 0x2118},
    {"xi", 0x3BE}, {"yacute", 0xFD}, {"yen", 0xA5}, {"yuml", 0xFF}, {"zeta", 0x3B6},
    {"zwj", 0x200D}, {"zwnj", 0x200C},};

const Entity* find_entity(std::string_view name) {
    // lower_bound returns the first entry not less than the name, so a miss lands on a neighbour:
    // "ampx" sorts after "amp" and before "and" and gives "and", which the equality test below
    // rejects.
    auto it = std::lower_bound(std::begin(kEntities), std::end(kEntities), name,
                               [](const Entity& e, std::string_view n) { return e.name < n; });
    if (it != std::end(kEntities) && it->name == name) return it;
    // apos is not in the sorted table, so it is matched only after the search misses; its code
    // point 0x27 also lets it pass allowed_without_semicolon.
    if (name == "apos") {
        static constexpr Entity apos{"apos", 0x27};
        return &apos;
    }
    return nullptr;
}

// Names that old pages write without the closing semicolon (the Latin-1 ones and the
// markup characters); others need it.
bool allowed_without_semicolon(const Entity& e) { return e.cp < 0x100; }

// Windows-1252 characters that numeric references in 0x80–0x9F stand for in practice.
constexpr char32_t kCp1252[32] = {0x20AC, 0x81,   0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021,
                                  0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0x8D,   0x017D, 0x8F,
                                  0x90,   0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,
                                  0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x9D,   0x017E, 0x0178};

// The text a numeric reference stands for (possibly nothing, for control characters).
std::string numeric_ref(std::uint64_t n) {
    std::string out;
    char32_t cp;
    // Zero, surrogate values and anything above U+10FFFF become U+FFFD; digit runs that overflow
    // are frozen above 0x10FFFF by decode_charrefs, so they land here too.
    if (n == 0 || (n >= 0xD800 && n <= 0xDFFF) || n > 0x10FFFF) {
        cp = 0xFFFD;
    } else if (n >= 0x80 && n <= 0x9F) {
        cp = kCp1252[n - 0x80];
    } else {
        cp = static_cast<char32_t>(n);
    }
    // Controls other than tab, line feed, form feed and carriage return, the noncharacters
    // U+FDD0–U+FDEF and every code point ending in FFFE or FFFF give an empty string; U+FFFD
    // itself passes, since 0xFFFD & 0xFFFE is 0xFFFC.
    bool invalid = (cp >= 0x1 && cp <= 0x8) || cp == 0xB || (cp >= 0xE && cp <= 0x1F) || (cp >= 0x7F && cp <= 0x9F) ||
                   (cp >= 0xFDD0 && cp <= 0xFDEF) || (cp & 0xFFFE) == 0xFFFE;
    if (!invalid) text::append_utf8(out, cp);
    return out;
}

// ASCII-only tests: no byte of a multi-byte UTF-8 character counts as a letter or white space, so
// a '<' followed by a non-ASCII character stays text.
bool is_alpha(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }
bool is_alnum(char c) { return is_alpha(c) || (c >= '0' && c <= '9'); }
bool is_ws(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f'; }

char lower(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c + 32) : c; }

std::string lower_name(std::string_view s) {
    std::string out(s);
    for (char& c : out) c = lower(c);
    return out;
}

// Position of `needle` in `hay` from `from`, letter case ignored; npos when absent.
std::size_t find_nocase(std::string_view hay, std::string_view needle, std::size_t from) {
    // Only the haystack is lowered, so the needle must already be lower case; tokenize builds it
    // from a lowered tag name. A start at or past the end finds nothing.
    for (std::size_t i = from; i + needle.size() <= hay.size(); ++i) {
        std::size_t k = 0;
        while (k < needle.size() && lower(hay[i + k]) == needle[k]) ++k;
        if (k == needle.size()) return i;
    }
    return std::string_view::npos;
}

// The end of a start tag that begins at `i` (just after its name): the index of its
// '>' (quoted attribute values may hold '>'), npos when the document ends first.
std::size_t tag_end(std::string_view doc, std::size_t i) {
    char quote = 0;
    for (; i < doc.size(); ++i) {
        char c = doc[i];
        // Inside a quoted value every byte, '>' included, is skipped until the same quote closes
        // it; a quote that is never closed runs to the end and yields npos.
        if (quote) {
            if (c == quote) quote = 0;
        } else if (c == '"' || c == '\'') {
            // a quote opens a value only after '='
            std::size_t j = i;
            while (j > 0 && is_ws(doc[j - 1])) --j;
            // Looking back over white space for '=' keeps a stray quote, as in <td a"b>, from
            // swallowing the rest of the tag, while title = ">" still protects its '>'.
            if (j > 0 && doc[j - 1] == '=') quote = c;
        } else if (c == '>') {
            return i;
        }
    }
    return std::string_view::npos;
}

}  // namespace

std::string decode_charrefs(std::string_view s) {
    if (s.find('&') == std::string_view::npos) return std::string(s);
    std::string out;
    out.reserve(s.size());
    std::size_t i = 0;
    while (i < s.size()) {
        std::size_t amp = s.find('&', i);
        if (amp == std::string_view::npos) {
            out.append(s.substr(i));
            break;
        }
        out.append(s.substr(i, amp - i));
        i = amp + 1;
        if (i < s.size() && s[i] == '#') {
            std::size_t j = i + 1;
            bool hex = j < s.size() && (s[j] == 'x' || s[j] == 'X');
            if (hex) ++j;
            std::size_t start = j;
            std::uint64_t n = 0;
            while (j < s.size()) {
                char c = s[j];
                int v = (c >= '0' && c <= '9') ? c - '0'
                        : hex && c >= 'a' && c <= 'f' ? c - 'a' + 10
                        : hex && c >= 'A' && c <= 'F' ? c - 'A' + 10
                                                      : -1;
                if (v < 0) break;
                // Digits stop being accumulated once n exceeds 0x10FFFF, so an endless digit run
                // cannot overflow; the frozen value stays above the limit and numeric_ref turns it
                // into U+FFFD.
                if (n <= 0x10FFFF) n = n * (hex ? 16 : 10) + static_cast<std::uint64_t>(v);
                ++j;
            }
            // "&#" or "&#x" without digits: only the '&' is emitted, and because i now points at
            // '#', the '#' and any 'x' are copied as plain text on the next pass.
            if (j == start) {
                out += '&';
                continue;
            }
            if (j < s.size() && s[j] == ';') ++j;
            out += numeric_ref(n);
            i = j;
            continue;
        }
        std::size_t j = i;
        while (j < s.size() && is_alnum(s[j])) ++j;
        std::string_view name = s.substr(i, j - i);
        if (j < s.size() && s[j] == ';') {
            if (const Entity* e = find_entity(name)) {
                text::append_utf8(out, e->cp);
                i = j + 1;
                continue;
            }
        }
        // Without a semicolon: the longest legacy name that the text starts with.
        bool done = false;
        // No table name is longer than this, so longer prefixes are never tried.
        constexpr std::size_t kLongestName = 8;  // "thetasym"
        // Prefixes of the letter-and-digit run are tried longest first, and only entities below
        // U+0100 are accepted: "&copy2024" matches "copy", emits U+00A9 and leaves "2024" as text,
        // while "&notit;" fails with its semicolon and then matches "not".
        for (std::size_t len = std::min(name.size(), kLongestName); len > 0 && !done; --len) {
            const Entity* e = find_entity(name.substr(0, len));
            if (e && allowed_without_semicolon(*e)) {
                text::append_utf8(out, e->cp);
                i += len;
                done = true;
            }
        }
        // No match: only the '&' is emitted and scanning resumes just after it, so the name is
        // copied as ordinary text.
        if (!done) out += '&';
    }
    return out;
}

void tokenize(std::string_view doc, Handler& h) {
    std::string pending;  // text gathered since the last tag
    // Flushing before every tag keeps text in order with the tags; because comments and
    // declarations also flush, one run of visible text may arrive as several adjacent text events.
    auto flush = [&] {
        if (!pending.empty()) h.text(decode_charrefs(pending));
        pending.clear();
    };
    std::size_t i = 0;
    while (i < doc.size()) {
        std::size_t lt = doc.find('<', i);
        if (lt == std::string_view::npos) {
            pending.append(doc.substr(i));
            break;
        }
        pending.append(doc.substr(i, lt - i));
        i = lt;
        char next = lt + 1 < doc.size() ? doc[lt + 1] : '\0';
        // A start tag needs an ASCII letter right after '<'; its name ends at white space, '/',
        // '>' or a NUL byte.
        if (is_alpha(next)) {
            std::size_t n = lt + 1;
            while (n < doc.size() && !is_ws(doc[n]) && doc[n] != '/' && doc[n] != '>' && doc[n] != '\0') ++n;
            std::size_t gt = tag_end(doc, n);
            if (gt == std::string_view::npos) {  // unterminated: the rest is text
                pending.append(doc.substr(lt));
                break;
            }
            // Pending text is flushed only once the tag is known to be complete, so an
            // unterminated tag's bytes join the text gathered before it in a single event.
            flush();
            std::string name = lower_name(doc.substr(lt + 1, n - lt - 1));
            // Self-closing only when '/' directly precedes the '>' after the name: in "<br/>" the
            // name stops at '/', so gt is n + 1 and doc[gt − 1] is '/'.
            bool self_closing = gt > n && doc[gt - 1] == '/';
            h.start_tag(name);
            if (self_closing) h.end_tag(name);
            i = gt + 1;
            // A script or style body runs to the first "</script" or "</style" in any letter case
            // and is sent raw, without reference decoding; with no closing tag the rest of the
            // document is one text event. i stops at the closing tag so the next pass reports it
            // as an end tag.
            if (!self_closing && (name == "script" || name == "style")) {
                std::size_t close = find_nocase(doc, "</" + name, i);
                std::size_t stop = close == std::string_view::npos ? doc.size() : close;
                if (stop > i) h.text(doc.substr(i, stop - i));
                i = stop;
            }
        } else if (next == '/') {
            std::size_t gt = doc.find('>', lt + 2);
            if (gt == std::string_view::npos) {
                pending.append(doc.substr(lt));
                break;
            }
            flush();
            // An end tag ends at the first '>', with no regard for quotes; it needs a letter after
            // "</", and its name stops at white space or a '/' before that '>'.
            if (lt + 2 < doc.size() && is_alpha(doc[lt + 2])) {
                std::size_t n = lt + 2;
                while (n < gt && !is_ws(doc[n]) && doc[n] != '/') ++n;
                h.end_tag(lower_name(doc.substr(lt + 2, n - lt - 2)));
            }  // otherwise a bogus comment, dropped
            i = gt + 1;
        } else if (doc.substr(lt, 4) == "<!--") {
            // Flushing before a comment that may run to the end keeps the text before it from
            // being lost by the return below.
            flush();
            std::size_t end = doc.find("-->", lt + 4);
            if (end == std::string_view::npos) return;  // the rest is comment
            i = end + 3;
        } else if (next == '!' || next == '?') {
            flush();
            std::size_t gt = doc.find('>', lt + 2);
            if (gt == std::string_view::npos) return;
            i = gt + 1;
        } else {
            // Any other '<' (before a digit, a space, or at the last byte) is literal text, so "a
            // < b" stays as written.
            pending += '<';
            i = lt + 1;
        }
    }
    // Text after the last tag, including an unterminated tag taken as text, is delivered here.
    flush();
}

}  // namespace hj::intake::html
