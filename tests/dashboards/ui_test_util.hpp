// Small helpers shared by the dashboard design-system tests.
#pragma once

#include <string>

namespace hj::dash::test {

// Non-overlapping occurrences of needle in hay.
inline std::size_t count(const std::string& hay, const std::string& needle) {
    std::size_t n = 0;
    for (auto p = hay.find(needle); p != std::string::npos; p = hay.find(needle, p + needle.size())) ++n;
    return n;
}

}  // namespace hj::dash::test
