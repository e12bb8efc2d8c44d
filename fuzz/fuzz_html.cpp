// Any bytes as an HTML page of tables: never a crash, a hang or unbounded memory.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "intake/html_reader.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    hj::intake::read_html_bytes(std::string_view(reinterpret_cast<const char*>(data), size));
    return 0;
}
