// Compound-file reader on arbitrary bytes: open, list every stream and read the ones
// the workbook and encryption checks ask for.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "intake/ole2.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::string_view bytes(reinterpret_cast<const char*>(data), size);
    auto cf = hj::intake::ole2::open(bytes);
    if (!cf) return 0;
    for (const auto& name : hj::intake::ole2::stream_names(*cf)) hj::intake::ole2::read_stream(*cf, name);
    hj::intake::ole2::read_stream(*cf, "Workbook");
    hj::intake::ole2::read_stream(*cf, "EncryptedPackage");
    return 0;
}
