// Recognition over arbitrary sheets: the input is read as rows (lines) of cells (tabs);
// a cell's first byte picks its kind, so texts, figures, dates and nulls all occur.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "fuzz_rows.hpp"
#include "intake/adapters.hpp"
#include "intake/mapper.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::string_view in(reinterpret_cast<const char*>(data), size);
    const hj::Rows rows = hj::fuzz::make_rows(in);
    hj::intake::Detection d = hj::intake::detect_type(rows, in.substr(0, 16));
    for (const hj::intake::Candidate& c : d.candidates) hj::intake::records(rows, c.res);
    for (const hj::Row& r : rows) {
        hj::intake::is_total_row(r);
        for (const hj::Cell& c : r) {
            hj::intake::norm(c);
            hj::intake::celltype(c);
            hj::intake::detail::clean_header(c);
            hj::intake::detail::sub_label(c);
        }
    }
    return 0;
}
