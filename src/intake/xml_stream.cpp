/*
 * Bridges expat to a Sink: the parser's user data is the Impl, so each start tag, end tag and text
 * callback forwards to the sink, and an entity declaration marks the parse refused and halts it.
 * feed passes chunks on in int-sized pieces, stop() halts from inside a handler, and parse runs
 * one whole-document feed.
 */
#include "intake/xml_stream.hpp"

#include <expat.h>

#include <climits>
#include <cstring>

namespace hj::intake::xml {

struct Parser::Impl {
    XML_Parser p = nullptr;
    Sink* sink = nullptr;
    Parser* owner = nullptr;
    // Set only by on_entity_decl; feed then records a failure even if stop() was also called.
    bool refused = false;
};

namespace {

void on_start(void* ud, const XML_Char* name, const XML_Char** atts) {
    auto* im = static_cast<Parser::Impl*>(ud);
    im->sink->start(name, Attrs{atts});
}

void on_end(void* ud, const XML_Char* name) {
    auto* im = static_cast<Parser::Impl*>(ud);
    im->sink->end(name);
}

void on_text(void* ud, const XML_Char* s, int len) {
    auto* im = static_cast<Parser::Impl*>(ud);
    im->sink->text(std::string_view(s, static_cast<std::size_t>(len)));
}

// Any entity declaration ends the parse: spreadsheets never need one, and refusing
// them closes the door on expansion bombs and external entities alike.
void on_entity_decl(void* ud, const XML_Char*, int, const XML_Char*, int, const XML_Char*, const XML_Char*,
                    const XML_Char*, const XML_Char*) {
    auto* im = static_cast<Parser::Impl*>(ud);
    im->refused = true;
    // XML_FALSE makes the stop final rather than resumable.
    XML_StopParser(im->p, XML_FALSE);
}

}  // namespace

std::string_view namespace_of(std::string_view name) {
    auto pos = name.find(kNsSep);
    // For "uri\x01row" this gives "uri"; a name without the separator gives an empty view.
    return pos == std::string_view::npos ? std::string_view() : name.substr(0, pos);
}

const char* Attrs::get(std::string_view local) const {
    if (!pairs) return nullptr;
    // Matching on local names lets "r:id" and "uri\x01id" both answer to "id".
    for (const char** a = pairs; *a; a += 2)
        if (local_name(*a) == local) return a[1];
    return nullptr;
}

const char* Attrs::get_exact(std::string_view name) const {
    if (!pairs) return nullptr;
    for (const char** a = pairs; *a; a += 2)
        if (name == *a) return a[1];
    return nullptr;
}

Parser::Parser(Sink& sink, Options options) : impl_(std::make_unique<Impl>()) {
    impl_->sink = &sink;
    impl_->owner = this;
    impl_->p = options.namespaces ? XML_ParserCreateNS(options.encoding, kNsSep) : XML_ParserCreate(options.encoding);
    if (!impl_->p) {
        failed_ = true;
        return;
    }
    XML_SetUserData(impl_->p, impl_.get());
    XML_SetElementHandler(impl_->p, on_start, on_end);
    XML_SetCharacterDataHandler(impl_->p, on_text);
    XML_SetEntityDeclHandler(impl_->p, on_entity_decl);
    // External parameter entities are never fetched or parsed.
    XML_SetParamEntityParsing(impl_->p, XML_PARAM_ENTITY_PARSING_NEVER);
}

Parser::~Parser() {
    // p is null when parser creation failed in the constructor.
    if (impl_->p) XML_ParserFree(impl_->p);
}

bool Parser::feed(std::string_view chunk, bool last) {
    if (failed_ || stopped_) return false;
    // Feed in pieces that fit the library's int length.
    do {
        // Each piece is at most INT_MAX/2 bytes, and only the last one carries the final flag. The
        // do-while still sends an empty final chunk, so feed("", true) closes the document.
        std::size_t n = chunk.size() > INT_MAX / 2 ? INT_MAX / 2 : chunk.size();
        bool final_piece = last && n == chunk.size();
        if (XML_Parse(impl_->p, chunk.data(), static_cast<int>(n), final_piece) != XML_STATUS_OK) {
            // A stop() from a handler also makes XML_Parse return non-OK, but that alone is not a
            // failure.
            if (!stopped_ || impl_->refused) failed_ = true;
            return false;
        }
        chunk.remove_prefix(n);
    } while (!chunk.empty());
    return true;
}

void Parser::stop() {
    if (stopped_ || failed_) return;
    stopped_ = true;
    XML_StopParser(impl_->p, XML_FALSE);
}

bool parse(std::string_view doc, Sink& sink, Options options) {
    Parser p(sink, options);
    // A parse ended early by stop() counts as success.
    return p.feed(doc, true) || p.stopped();
}

}  // namespace hj::intake::xml
