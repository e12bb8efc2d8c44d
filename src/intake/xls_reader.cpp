#include "intake/xls_reader.hpp"

#include <fstream>
#include <string>

#include "intake/biff.hpp"
#include "intake/ole2.hpp"

namespace hj::intake {

SheetList read_xls(const std::filesystem::path& path) {
    std::error_code ec;
    auto size = std::filesystem::file_size(path, ec);
    if (ec) return {};
    std::ifstream in(path, std::ios::binary);
    if (!in) return {};
    std::string bytes(static_cast<std::size_t>(size), '\0');
    in.read(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    bytes.resize(static_cast<std::size_t>(in.gcount()));
    return read_xls_bytes(bytes);
}

SheetList read_xls_bytes(std::string_view bytes) {
    auto cf = ole2::open(bytes);
    if (!cf) return {};
    // BIFF8 names its stream "Workbook", BIFF5/7 "Book".
    auto stream = ole2::read_stream(*cf, "Workbook");
    if (!stream) stream = ole2::read_stream(*cf, "Book");
    if (!stream) return {};
    return biff::read_workbook(*stream);
}

}  // namespace hj::intake
