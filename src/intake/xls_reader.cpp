#include "intake/xls_reader.hpp"

#include <string>

#include "intake/biff.hpp"
#include "intake/file_bytes.hpp"
#include "intake/ole2.hpp"

namespace hj::intake {

SheetList read_xls(const std::filesystem::path& path) {
    auto bytes = read_file(path);
    if (!bytes) return {};
    return read_xls_bytes(*bytes);
}

SheetList read_xls_bytes(std::string_view bytes) {
    auto cf = ole2::open(bytes);
    if (!cf) return {};
    auto stream = ole2::read_workbook_stream(*cf);
    if (!stream) return {};
    return biff::read_workbook(*stream);
}

}  // namespace hj::intake
