// Any bytes as an .xlsx package: never a crash, a hang or unbounded memory.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "intake/xlsx_reader.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    hj::intake::ReadLimits limits;
    limits.max_cells = 1'000'000;
    limits.max_text_bytes = 64u << 20;
    hj::intake::read_xlsx_bytes(std::string_view(reinterpret_cast<const char*>(data), size), {}, limits);
    return 0;
}
