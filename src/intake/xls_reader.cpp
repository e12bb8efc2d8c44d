/*
 * Reads a binary workbook by opening the bytes as a compound file, taking its workbook stream and
 * turning the BIFF records into sheets. Any failed step gives an empty list.
 */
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
    // A local budget, so any refusal recorded here goes unseen by the caller.
    Budget budget;
    return read_xls_bytes(bytes, budget);
}

SheetList read_xls_bytes(std::string_view bytes, Budget& budget) {
    auto cf = ole2::open(bytes);
    if (!cf) return {};
    auto stream = ole2::read_workbook_stream(*cf);
    if (!stream) return {};
    std::optional<std::string> stopped_at;
    SheetList sheets = biff::read_workbook(*stream, &stopped_at);
    // The sheets read before the stop are still returned; the caller learns of the stop only
    // through the budget.
    if (stopped_at) budget.refuse(Limit::stream, *stopped_at);
    return sheets;
}

}  // namespace hj::intake
