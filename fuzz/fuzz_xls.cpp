// The .xls reader on arbitrary bytes. Inputs that are not compound files are also fed
// to the BIFF reader directly, so the fuzzer reaches the record parser without first
// having to build a valid container.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "intake/biff.hpp"
#include "intake/ole2.hpp"
#include "intake/xls_reader.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::string_view bytes(reinterpret_cast<const char*>(data), size);
    if (hj::intake::ole2::has_signature(bytes))
        hj::intake::read_xls_bytes(bytes);
    else
        hj::intake::biff::read_workbook(bytes);
    return 0;
}
