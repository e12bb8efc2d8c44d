// The ledger reports over arbitrary sheets: a trial balance, statements, a sales ledger
// and a bank statement made of the same rows must give a page, never a crash or a hang.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "dashboards/generators.hpp"
#include "dashboards/ledger/cashflow.hpp"
#include "dashboards/ledger/finstmt.hpp"
#include "dashboards/ledger/kmye.hpp"
#include "dashboards/ledger/pnl.hpp"
#include "rows_from_text.hpp"
#include "intake/schemas.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace hj;
    std::string_view in(reinterpret_cast<const char*>(data), size);
    const Rows rows = fuzz::rows_from_text(in);

    dash::kmye::build_report(rows, "示例", "本期");
    dash::kmye::section(rows, "示例");

    dash::finstmt::section({Sheet{"资产负债表", rows}, Sheet{"利润表", rows}}, "示例");

    const intake::FieldMapping sales = intake::map_schema(rows, *intake::find_schema("销售明细"));
    dash::pnl::section(rows, sales, "示例");

    dash::Choices best;
    for (const char* type : {"科目余额表", "银行对账单", "应收账龄", "工资表"})
        best.push_back({type, "Sheet1", rows, intake::map_schema(rows, *intake::find_schema(type)), 1});
    dash::cashflow::section(best, "示例", nullptr);
    return 0;
}
