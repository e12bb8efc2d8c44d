// The operational dashboard tabs over arbitrary sheets: the input is read as rows (lines)
// of cells (tabs); a cell's first byte picks its kind (# number read from the rest, @
// whole number, ^ date, ! empty), anything else is text. Each sheet is mapped onto every
// operational report type and handed to its generator; payroll also goes through the
// by-month form with the sheet split in two. No generator may crash or hang.
#include <charconv>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "dashboards/generators.hpp"
#include "intake/adapters.hpp"
#include "intake/schemas.hpp"

namespace {

hj::Cell cell_of(std::string_view s) {
    if (s.empty()) return hj::Cell{std::string()};
    std::string_view rest = s.substr(1);
    switch (s[0]) {
        case '#': {
            double v = 0;
            std::from_chars(rest.data(), rest.data() + rest.size(), v);
            return hj::Cell{v};
        }
        case '@': {
            std::int64_t v = 0;
            std::from_chars(rest.data(), rest.data() + rest.size(), v);
            return hj::Cell{v};
        }
        case '^': {
            int n = static_cast<int>(rest.size());
            return hj::Cell{hj::Date{2000 + n % 30, 1 + n % 12, 1 + n % 28}};
        }
        case '!': return hj::Cell{};
        default: return hj::Cell{std::string(s)};
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size > 64 * 1024) return 0;
    std::string_view in(reinterpret_cast<const char*>(data), size);
    hj::Rows rows(1);
    std::size_t start = 0;
    for (std::size_t i = 0; i <= in.size(); ++i) {
        if (i == in.size() || in[i] == '\t' || in[i] == '\n') {
            rows.back().push_back(cell_of(in.substr(start, i - start)));
            if (i < in.size() && in[i] == '\n') rows.emplace_back();
            start = i + 1;
        }
    }
    using namespace hj::dash;
    auto map = [&](const char* type) { return hj::intake::map_schema(rows, *hj::intake::find_schema(type)); };
    ar::section(rows, map("应收账龄"), "某公司");
    inventory::section(rows, map("库存表"), "某公司");
    bank::section(rows, map("银行对账单"), "某公司");
    invoice::section(rows, map("发票明细"), "某公司");
    voucher::section(rows, map("凭证序时簿"), "某公司");
    const hj::intake::FieldMapping pay = map("工资表");
    payroll::section(rows, pay, "某公司");
    const std::size_t half = rows.size() / 2;
    std::span<const hj::Row> all(rows);
    payroll::section_months({{"f·1月", all.first(half), pay}, {"f·2 月", all.subspan(half), pay}, {"汇总", all, pay}}, "某公司");
    return 0;
}
