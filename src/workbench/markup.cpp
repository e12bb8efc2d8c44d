#include "workbench/markup.hpp"

#include <algorithm>
#include <array>
#include <cctype>
#include <vector>

namespace hj::workbench {

namespace {

// Formatting elements kept, with their class; br is the one void element among them.
constexpr std::array<std::string_view, 9> kAllowed = {"b", "strong", "i", "em", "u", "br", "small", "code", "span"};
// Elements dropped together with everything up to their end tag: their content is code,
// style or another document, never text meant for the reader.
constexpr std::array<std::string_view, 12> kDropWithContent = {"script", "style", "iframe", "object", "embed",
                                                               "template", "noscript", "textarea", "title",
                                                               "xmp", "svg", "math"};

template <std::size_t N>
bool in(const std::array<std::string_view, N>& list, std::string_view name) {
    return std::find(list.begin(), list.end(), name) != list.end();
}

bool alpha(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }
bool digit(char c) { return c >= '0' && c <= '9'; }
bool space(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f'; }
char lower(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }

// Length of a character reference at s (after "&" up to ";"), 0 when it is none.
std::size_t reference_length(std::string_view s) {
    std::size_t i = 1;
    if (i < s.size() && s[i] == '#') {
        ++i;
        bool hex = i < s.size() && (s[i] == 'x' || s[i] == 'X');
        if (hex) ++i;
        std::size_t start = i;
        while (i < s.size() && (digit(s[i]) || (hex && std::isxdigit(static_cast<unsigned char>(s[i]))))) ++i;
        if (i == start) return 0;
    } else {
        if (i >= s.size() || !alpha(s[i])) return 0;
        while (i < s.size() && (alpha(s[i]) || digit(s[i]))) ++i;
    }
    return (i < s.size() && s[i] == ';') ? i + 1 : 0;
}

struct Tag {
    std::string name;    // lower case
    bool closing = false;
    std::string cls;     // the class attribute, filtered
    std::size_t end = 0; // index just past ">"
};

// Parses a tag at s[at] == '<'; false when what follows is not a complete tag.
bool parse_tag(std::string_view s, std::size_t at, Tag& tag) {
    std::size_t i = at + 1;
    if (i < s.size() && s[i] == '/') tag.closing = true, ++i;
    if (i >= s.size() || !alpha(s[i])) return false;
    while (i < s.size() && (alpha(s[i]) || digit(s[i]))) tag.name += lower(s[i++]);
    while (i < s.size() && s[i] != '>') {
        if (space(s[i]) || s[i] == '/') {
            ++i;
            continue;
        }
        std::string attr;
        while (i < s.size() && !space(s[i]) && s[i] != '=' && s[i] != '>' && s[i] != '/') attr += lower(s[i++]);
        while (i < s.size() && space(s[i])) ++i;
        std::string value;
        if (i < s.size() && s[i] == '=') {
            ++i;
            while (i < s.size() && space(s[i])) ++i;
            if (i < s.size() && (s[i] == '"' || s[i] == '\'')) {
                char q = s[i++];
                std::size_t close = s.find(q, i);
                if (close == std::string_view::npos) return false;
                value = s.substr(i, close - i);
                i = close + 1;
            } else {
                while (i < s.size() && !space(s[i]) && s[i] != '>') value += s[i++];
            }
        }
        if (attr == "class") {
            tag.cls.clear();
            for (char c : value)
                if (alpha(c) || digit(c) || c == '-' || c == '_' || c == ' ') tag.cls += c;
        }
    }
    if (i >= s.size()) return false;
    tag.end = i + 1;
    return true;
}

// Index just past the end tag of name from i on (case-insensitive), or the end of s.
std::size_t skip_past_end_tag(std::string_view s, std::size_t i, const std::string& name) {
    for (std::size_t at = s.find("</", i); at != std::string_view::npos; at = s.find("</", at + 2)) {
        Tag t;
        if (parse_tag(s, at, t) && t.name == name) return t.end;
    }
    return s.size();
}

}  // namespace

std::string sanitize_markup(std::string_view s) {
    std::string out;
    out.reserve(s.size());
    std::vector<std::string> open;
    std::size_t i = 0;
    while (i < s.size()) {
        char c = s[i];
        if (c == '&') {
            std::size_t n = reference_length(s.substr(i));
            if (n) {
                out.append(s.substr(i, n));
                i += n;
            } else {
                out += "&amp;";
                ++i;
            }
            continue;
        }
        if (c == '>') {
            out += "&gt;";
            ++i;
            continue;
        }
        if (c != '<') {
            out += c;
            ++i;
            continue;
        }
        if (s.substr(i, 4) == "<!--") {
            std::size_t end = s.find("-->", i + 4);
            i = end == std::string_view::npos ? s.size() : end + 3;
            continue;
        }
        if (i + 1 < s.size() && (s[i + 1] == '!' || s[i + 1] == '?')) {
            std::size_t end = s.find('>', i);
            i = end == std::string_view::npos ? s.size() : end + 1;
            continue;
        }
        Tag tag;
        if (!parse_tag(s, i, tag)) {
            out += "&lt;";
            ++i;
            continue;
        }
        i = tag.end;
        if (!tag.closing && in(kDropWithContent, tag.name)) {
            i = skip_past_end_tag(s, i, tag.name);
            continue;
        }
        if (!in(kAllowed, tag.name)) continue;
        if (tag.name == "br") {
            if (!tag.closing) out += "<br>";
            continue;
        }
        if (!tag.closing) {
            out += "<" + tag.name;
            if (!tag.cls.empty()) out += " class=\"" + tag.cls + "\"";
            out += ">";
            open.push_back(tag.name);
            continue;
        }
        // An end tag closes its element and whatever was left open inside it; one with
        // nothing to close is dropped.
        auto it = std::find(open.rbegin(), open.rend(), tag.name);
        if (it == open.rend()) continue;
        std::size_t keep = static_cast<std::size_t>(open.rend() - it) - 1;
        while (open.size() > keep) {
            out += "</" + open.back() + ">";
            open.pop_back();
        }
    }
    while (!open.empty()) {
        out += "</" + open.back() + ">";
        open.pop_back();
    }
    return out;
}

}  // namespace hj::workbench
