// Worksheet XML through the scanner and through the full parser: where the scanner
// accepts a part it must give exactly the parser's rows, for any chunking.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "intake/xlsx_reader.hpp"

namespace {

std::string shown(const hj::Rows& rows) {
    std::string out;
    for (const auto& r : rows) {
        for (const auto& c : r) out += std::string(hj::cell_kind(c)) + ":" + hj::cell_text(c) + '\x1f';
        out += '\x1e';
    }
    return out;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using hj::intake::detail::SheetPath;
    if (size == 0) return 0;
    std::size_t chunk = 1 + data[0] % 61;  // the first byte picks where chunks split
    std::string_view xml(reinterpret_cast<const char*>(data) + 1, size - 1);
    auto want = hj::intake::detail::read_sheet_xml(xml, SheetPath::parser, 1u << 20);
    auto got = hj::intake::detail::read_sheet_xml(xml, SheetPath::scanner_only, chunk);
    if (got.refused) return 0;
    if (got.rows.has_value() != want.rows.has_value()) std::abort();
    if (want.rows && shown(*got.rows) != shown(*want.rows)) std::abort();
    return 0;
}
