#include "dashboards/ops/sheet.hpp"

#include "core/format.hpp"
#include "core/text.hpp"

namespace hj::dash::ops {

namespace {
// Zero without the sign a tiny negative share would carry into the text.
std::string unsigned_zero(std::string s) { return s == "-0" || s == "-0.0" ? s.substr(1) : s; }
}  // namespace

std::size_t header_row_of(const intake::FieldMapping& m) {
    return m.header_row < 0 ? 0 : static_cast<std::size_t>(m.header_row);
}

std::string trimmed(const Cell& c) { return is_text(c) ? text::trim(text_of(c)) : text::trim(cell_text(c)); }

std::string_view trimmed_view(const Cell& c, std::string& scratch) {
    std::string_view s;
    if (is_text(c)) {
        s = text_of(c);
    } else {
        scratch = cell_text(c);
        s = scratch;
    }
    std::size_t i = 0, begin = s.size(), end = 0;
    while (i < s.size()) {
        const std::size_t at = i;
        if (!text::is_space(text::next_cp(s, i))) {
            if (begin == s.size()) begin = at;
            end = i;
        }
    }
    return begin < end ? s.substr(begin, end - begin) : std::string_view();
}

std::string whole_pct(double part, double whole) {
    return whole == 0 ? "0" : unsigned_zero(fixed(part / whole * 100, 0));
}

std::string pct1(double part, double whole) {
    return whole == 0 ? "0" : unsigned_zero(fixed(part / whole * 100, 1));
}

}  // namespace hj::dash::ops
