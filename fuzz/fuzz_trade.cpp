// The trade reports over arbitrary sheets (see rows_from_text.hpp): the purchase-ledger
// column search, the contract-detail reading, and every trade tab on the sheet mapped as
// a sales ledger, a receivables list and an inventory list.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "dashboards/generators.hpp"
#include "dashboards/trade/purchase.hpp"
#include "dashboards/trade/sales.hpp"
#include "intake/adapters.hpp"
#include "rows_from_text.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace hj;
    const std::string_view in(reinterpret_cast<const char*>(data), size);
    const Rows rows = fuzz::rows_from_text(in);
    const dash::PurchaseSheets purchases = {{"采购", rows}};
    dash::purchase::section(purchases, "某公司", {"某某贸易有限公司", "（）", ""});
    dash::sales::parse_detail(rows);

    auto mapped = [&](const char* type) { return intake::map_schema(rows, *intake::find_schema(type)); };
    const intake::FieldMapping sales = mapped("销售明细");
    dash::sales::section(rows, sales, "某公司", std::optional<dash::RowSpan>(rows));
    dash::customer::section(rows, sales, "某公司");
    const dash::Choices best = {{"销售明细", "s", rows, sales, 0},
                                {"应收账龄", "a", rows, mapped("应收账龄"), 0},
                                {"库存表", "i", rows, mapped("库存表"), 0}};
    dash::overview::section(best, purchases, "某公司");
    dash::overview::metrics(best, {});
    return 0;
}
