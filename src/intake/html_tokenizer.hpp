// An event tokenizer for HTML as reporting systems export it: start tags, end tags and
// text, tag names lower-cased and character references in text decoded. It never fails:
// whatever is not a tag is text, and an unterminated construct ends the document.
#pragma once

#include <string>
#include <string_view>

namespace hj::intake::html {

class Handler {
public:
    virtual ~Handler() = default;
    virtual void start_tag(std::string_view name) = 0;
    virtual void end_tag(std::string_view name) = 0;
    virtual void text(std::string_view text) = 0;
};

// Reports the events of a UTF-8 document in order. A self-closing tag reports a start
// and an end; the content of script and style elements is reported as raw text.
void tokenize(std::string_view doc, Handler& handler);

// Text with its numeric and named character references (the HTML 4 set and &apos;)
// replaced by the characters they stand for.
std::string decode_charrefs(std::string_view s);

}  // namespace hj::intake::html
