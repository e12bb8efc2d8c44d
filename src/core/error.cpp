/*
 * Captures a readable call stack when an Error is built and turns any failure into its kind,
 * message or trace text, including throws that are not std::exception. Exception pointers are
 * rethrown to learn which case applies.
 */
#include "core/error.hpp"

#include <cxxabi.h>

#include <cstdlib>
#include <memory>
#include <typeinfo>

#if defined(__GLIBC__)
#include <execinfo.h>
#endif

namespace hj {

namespace {

std::string demangle(const char* name) {
    int status = 0;
    // The demangler allocates with malloc, so std::free releases it. On any failure the mangled
    // name comes back unchanged.
    std::unique_ptr<char, void (*)(void*)> out(abi::__cxa_demangle(name, nullptr, nullptr, &status), std::free);
    return status == 0 && out ? std::string(out.get()) : std::string(name);
}

// "binary(mangled+0x1f) [0x...]" -> "binary(demangled+0x1f) [0x...]".
std::string readable_frame(const std::string& raw) {
    auto open = raw.find('(');
    auto plus = raw.find('+', open == std::string::npos ? 0 : open);
    // A line with no parentheses, no "+", or nothing between "(" and "+" is returned as it is.
    if (open == std::string::npos || plus == std::string::npos || plus == open + 1) return raw;
    std::string mangled = raw.substr(open + 1, plus - open - 1);
    return raw.substr(0, open + 1) + demangle(mangled.c_str()) + raw.substr(plus);
}

std::string capture_frames() {
    std::string out;
#if defined(__GLIBC__)
    void* addrs[48];
    // Takes at most 48 frames. backtrace_symbols returns one malloc'd block holding all the
    // strings, and it is freed here once. On platforms without glibc the text stays empty.
    int n = ::backtrace(addrs, 48);
    std::unique_ptr<char*, void (*)(void*)> syms(::backtrace_symbols(addrs, n), std::free);
    if (!syms) return out;
    // Frame 0 is this function and frame 1 the constructor; the raiser starts at 2.
    for (int i = 2; i < n; ++i) {
        out += "  ";
        out += readable_frame(syms.get()[i]);
        out += '\n';
    }
#endif
    return out;
}

template <class F>
auto with_failure(const std::exception_ptr& e, F&& on_std, std::string other) -> std::string {
    if (!e) return "";
    // Rethrowing is the only way to inspect an exception_ptr. A std::exception goes to on_std;
    // anything else gives the fixed fallback text.
    try {
        std::rethrow_exception(e);
    } catch (const std::exception& x) {
        return on_std(x);
    } catch (...) {
        return other;
    }
}

}  // namespace

// frames_ is filled here, before any unwinding, so the stack still reaches the code that threw.
Error::Error(const std::string& message) : std::runtime_error(message), frames_(capture_frames()) {}

std::string failure_kind(const std::exception& e) { return demangle(typeid(e).name()); }

std::string failure_line(const std::exception& e) {
    std::string msg = e.what();
    return msg.empty() ? failure_kind(e) : failure_kind(e) + ": " + msg;
}

std::string failure_trace(const std::exception& e) {
    std::string out;
    // Only an Error carries frames. Any other exception, or an Error whose capture found nothing,
    // yields just the one line.
    if (const auto* own = dynamic_cast<const Error*>(&e); own && !own->frames().empty())
        out = "Traceback:\n" + own->frames();
    return out + failure_line(e);
}

std::string failure_line(const std::exception_ptr& e) {
    return with_failure(e, [](const std::exception& x) { return failure_line(x); }, "unknown failure");
}

std::string failure_trace(const std::exception_ptr& e) {
    return with_failure(e, [](const std::exception& x) { return failure_trace(x); }, "unknown failure");
}

std::string failure_message(const std::exception_ptr& e) {
    return with_failure(e, [](const std::exception& x) { return std::string(x.what()); }, "未知错误");
}

}  // namespace hj
