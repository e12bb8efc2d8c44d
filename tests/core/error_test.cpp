/*
 * Checks the three renderings of a caught failure. failure_line gives the demangled type and
 * message; failure_trace gives an hj::Error's frames under a Traceback header and ends with that
 * line; failure_message gives the text alone. The test also covers the fixed fallbacks for a
 * non-exception throw and a null pointer.
 */
#include "core/error.hpp"

#include <gtest/gtest.h>

#include <stdexcept>

namespace {

// noinline keeps raise_own a frame of its own, so the captured trace has an indented frame line.
[[gnu::noinline]] void raise_own() { throw hj::Error("案卷缺少字段「client」"); }

// Returns what f threw, or a null pointer when f returns normally.
std::exception_ptr caught(void (*f)()) {
    try {
        f();
    } catch (...) {
        return std::current_exception();
    }
    return nullptr;
}

TEST(Error, OneLineNamesTheDemangledKindAndMessage) {
    EXPECT_EQ(hj::failure_line(std::out_of_range("索引越界")), "std::out_of_range: 索引越界");
    EXPECT_EQ(hj::failure_line(hj::Error("缺少")), "hj::Error: 缺少");
    // An empty message leaves the type name alone, with no colon.
    EXPECT_EQ(hj::failure_line(std::runtime_error("")), "std::runtime_error");
}

TEST(Error, OwnErrorCarriesFramesAndEndsWithTheOneLine) {
    auto e = caught(raise_own);
    std::string trace = hj::failure_trace(e);
    EXPECT_EQ(trace.rfind("Traceback:\n", 0), 0u) << trace;
    EXPECT_NE(trace.find("\n  "), std::string::npos) << trace;
    std::string last = trace.substr(trace.rfind('\n') + 1);
    EXPECT_EQ(last, "hj::Error: 案卷缺少字段「client」");
    EXPECT_EQ(hj::failure_message(e), "案卷缺少字段「client」");
}

TEST(Error, ForeignFailuresGiveTheLineAloneAndNonExceptionsStillDescribe) {
    auto e = caught([] { throw std::invalid_argument("bad"); });
    EXPECT_EQ(hj::failure_trace(e), "std::invalid_argument: bad");
    auto odd = caught([] { throw 42; });
    EXPECT_EQ(hj::failure_line(odd), "unknown failure");
    EXPECT_EQ(hj::failure_message(odd), "未知错误");
    EXPECT_EQ(hj::failure_trace(std::exception_ptr{}), "");
}

}  // namespace
