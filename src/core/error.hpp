// The project's own failure type and the text forms of a failure that the crash log and
// the self-test print: the one-line description (kind and message) and the trace.
#pragma once

#include <exception>
#include <stdexcept>
#include <string>

namespace hj {

// A failure that remembers where it was raised: the call stack is captured when the
// object is built, so the crash log can show the road to the failure after the stack
// has unwound. Throw it (or a subclass) wherever an operation cannot proceed.
class Error : public std::runtime_error {
public:
    explicit Error(const std::string& message);
    // The captured frames, one per line, innermost first; empty where the platform has none.
    const std::string& frames() const noexcept { return frames_; }

private:
    std::string frames_;
};

// The demangled type name of a failure ("hj::Error", "std::out_of_range").
std::string failure_kind(const std::exception& e);
// "kind: message", or the kind alone when the message is empty.
std::string failure_line(const std::exception& e);
// The trace for the crash log: "Traceback:" and the captured frames when there are any,
// then the one-line description as the last line.
std::string failure_trace(const std::exception& e);

// The same for a failure held as an exception pointer (anything thrown, not only
// std::exception); null gives "".
std::string failure_line(const std::exception_ptr& e);
std::string failure_trace(const std::exception_ptr& e);
// The message alone, as the bridge answers it to the page.
std::string failure_message(const std::exception_ptr& e);

}  // namespace hj
