// A fast streaming scanner for worksheet parts: reports the same start tags, end tags and
// text as xml::Parser, for the plain UTF-8 documents it fully understands. Whatever it
// is not sure of (a document type declaration, another encoding, anything malformed) it
// refuses rather than guesses, and the caller reads that part with xml::Parser instead.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "intake/xml_stream.hpp"

namespace hj::intake::xml {

class Scanner {
public:
    // `done`, when given, is checked after every event: once true, scanning stops.
    explicit Scanner(Sink& sink, const bool* done = nullptr) : sink_(sink), done_(done) {}

    // Scans the next chunk (split anywhere); `last` marks the end of the document. False
    // once scanning has ended: refused() tells a refusal from the sink being done.
    bool feed(std::string_view chunk, bool last);
    bool refused() const { return refused_; }

private:
    static constexpr std::size_t npos = static_cast<std::size_t>(-1);

    std::size_t scan(std::string_view buf);
    std::size_t prolog(std::string_view buf);
    std::size_t start_tag(std::string_view buf, std::size_t i);
    std::size_t end_tag(std::string_view buf, std::size_t i);
    std::size_t bang(std::string_view buf, std::size_t i);
    std::size_t pi(std::string_view buf, std::size_t i);
    bool text(std::string_view t);
    bool cdata(std::string_view t);
    char* attr_value(std::string_view v, char* out);
    std::size_t refuse();
    bool stopped() {
        if (done_ && *done_) stopped_ = true;
        return stopped_;
    }

    Sink& sink_;
    const bool* done_;
    bool prolog_done_ = false;
    bool root_seen_ = false;
    bool refused_ = false;
    bool stopped_ = false;
    std::string pending_;
    std::string scratch_;  // the current tag's names and values, each ending in a null (only grows)
    std::vector<const char*> pairs_;
    std::string decoded_;  // room for the current text once decoded
    std::string stack_;  // open element names, one after the other, in its first stack_used_ bytes
    std::size_t stack_used_ = 0;
    std::vector<std::size_t> stack_at_;  // where each begins
};

}  // namespace hj::intake::xml
