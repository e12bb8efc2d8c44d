// Streaming XML parsing for the readers: a document is fed in chunks and reported as
// start tags, end tags and text, so no document is held whole. Refuses documents that
// declare entities (entity-expansion bombs, external entities) and fetches nothing.
// This is the only module that talks to the XML library.
#pragma once

#include <cstddef>
#include <memory>
#include <string_view>

namespace hj::intake::xml {

// With namespace processing a name arrives as namespace URI, this separator, local name.
inline constexpr char kNsSep = '\x01';

// The part of a (possibly prefixed or namespaced) name after its prefix or namespace.
// Inline: it runs for every tag and attribute of a sheet.
inline std::string_view local_name(std::string_view name) {
    for (std::size_t i = name.size(); i-- > 0;)
        if (name[i] == ':' || name[i] == kNsSep) return name.substr(i + 1);
    return name;
}
// The namespace URI of a name delivered with namespace processing, empty when none.
std::string_view namespace_of(std::string_view name);

// A tag's attributes as name/value pairs.
struct Attrs {
    const char** pairs;  // name, value, name, value, ..., null
    // The value of the first attribute whose local name is `local`, or null.
    const char* get(std::string_view local) const;
    // The value of the attribute with this exact (namespaced) name, or null.
    const char* get_exact(std::string_view name) const;
};

class Sink {
public:
    virtual ~Sink() = default;
    virtual void start(std::string_view name, Attrs attrs) = 0;
    virtual void end(std::string_view name) = 0;
    virtual void text(std::string_view piece) = 0;  // text may arrive in several pieces
};

struct Options {
    bool namespaces = false;         // report names as URI kNsSep local
    const char* encoding = nullptr;  // overrides the document's own declaration
};

class Parser {
public:
    explicit Parser(Sink& sink, Options options = {});
    ~Parser();
    Parser(const Parser&) = delete;
    Parser& operator=(const Parser&) = delete;

    // Parses the next chunk; `last` marks the end of the document. False once the parse
    // has ended early, by an error or by stop().
    bool feed(std::string_view chunk, bool last);
    // Ends the parse from inside a handler without counting as an error.
    void stop();
    bool failed() const { return failed_; }
    bool stopped() const { return stopped_; }

    struct Impl;

private:
    std::unique_ptr<Impl> impl_;
    bool failed_ = false;
    bool stopped_ = false;
};

// Parses a whole document held in memory; false when it is not well-formed or refused.
bool parse(std::string_view doc, Sink& sink, Options options = {});

}  // namespace hj::intake::xml
