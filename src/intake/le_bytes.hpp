// Little-endian field reads for the binary formats (compound file, BIFF). Callers check
// the bounds; these only assemble bytes.
#pragma once

#include <cstdint>
#include <cstring>
#include <string_view>

namespace hj::intake::le {

inline std::uint16_t u16(std::string_view b, std::size_t at) {
    return static_cast<std::uint16_t>(static_cast<unsigned char>(b[at]) | static_cast<unsigned char>(b[at + 1]) << 8);
}

inline std::uint32_t u32(std::string_view b, std::size_t at) {
    return static_cast<std::uint32_t>(u16(b, at)) | static_cast<std::uint32_t>(u16(b, at + 2)) << 16;
}

inline double f64(std::string_view b, std::size_t at) {
    std::uint64_t bits = static_cast<std::uint64_t>(u32(b, at)) | static_cast<std::uint64_t>(u32(b, at + 4)) << 32;
    double d;
    std::memcpy(&d, &bits, sizeof d);
    return d;
}

}  // namespace hj::intake::le
