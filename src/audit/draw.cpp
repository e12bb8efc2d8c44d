#include "audit/draw.hpp"

namespace hj::audit {

std::uint32_t Draw::below(std::uint32_t n) {
    // Accept only outputs under the largest multiple of n that fits in 2^32, so every
    // residue is equally likely.
    const std::uint64_t span = std::uint64_t{1} << 32;
    const std::uint64_t limit = span - span % n;
    for (;;) {
        std::uint64_t x = gen_();
        if (x < limit) return static_cast<std::uint32_t>(x % n);
    }
}

}  // namespace hj::audit
