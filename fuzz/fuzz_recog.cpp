// Recognition over arbitrary sheets: the input is read as rows (lines) of cells (tabs);
// a cell's first byte picks its kind, so texts, figures, dates and nulls all occur.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "intake/adapters.hpp"
#include "intake/mapper.hpp"

namespace {

hj::Cell make_cell(std::string_view s) {
    if (s.empty()) return hj::Cell{};
    std::string rest(s.substr(1));
    switch (s[0]) {
        case '#': return hj::Cell{static_cast<double>(rest.size()) * 1.25 - 3.0};
        case '@': return hj::Cell{static_cast<std::int64_t>(rest.size()) * 7 - 5};
        case '!': return hj::Cell{rest.size() % 2 == 0};
        case '^': {
            int n = static_cast<int>(rest.size());
            return hj::Cell{hj::DateTime{{2000 + n, 1 + n % 12, 1 + n % 28}, {n % 24, 0, 0, 0}}};
        }
        default: return hj::Cell{std::string(s)};
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::string_view in(reinterpret_cast<const char*>(data), size);
    hj::Rows rows(1);
    std::size_t start = 0;
    for (std::size_t i = 0; i <= in.size(); ++i) {
        if (i == in.size() || in[i] == '\t' || in[i] == '\n') {
            rows.back().push_back(make_cell(in.substr(start, i - start)));
            if (i < in.size() && in[i] == '\n') rows.emplace_back();
            start = i + 1;
        }
    }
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
