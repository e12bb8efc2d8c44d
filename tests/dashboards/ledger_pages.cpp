// Writes the ledger tabs with page scripts (cash-flow forecast, profit-and-loss statement)
// into a folder, for the browser tests: ledger_pages DIR.
#include <fstream>
#include <iostream>

#include "core/value.hpp"
#include "dashboards/ledger/cashflow.hpp"
#include "dashboards/ledger/pnl.hpp"
#include "dashboards/ui.hpp"
#include "intake/adapters.hpp"
#include "intake/schemas.hpp"

namespace {

void write(const std::string& path, const std::string& text) {
    std::ofstream f(path, std::ios::binary);
    f << text;
}

}  // namespace

int main(int argc, char** argv) {
    using namespace hj;
    if (argc < 2) {
        std::cerr << "usage: ledger_pages DIR\n";
        return 2;
    }
    const std::string dir = argv[1];

    dash::cashflow::Prefill p;
    p.cash = 123.5;
    p.source = dash::cashflow::CashSource::bank;
    p.sal = 8;
    p.receipts[0] = 20;
    p.payables[0] = p.payables[1] = p.payables[2] = 3.3;
    p.months = dash::cashflow::months_from(2025, 6);
    write(dir + "/cashflow.html", dash::ui::page("示例公司", dash::cashflow::body(p, "示例公司")));
    // A statement without a balance column and nothing else: every figure 0.
    dash::cashflow::Prefill none;
    none.statement = dash::cashflow::Statement::without_balance;
    none.months = p.months;
    write(dir + "/cashflow_zero.html", dash::ui::page("示例公司", dash::cashflow::body(none, "示例公司")));

    // Revenue 1000.0 and cost 800.0 万元 with no extra columns.
    Rows sales = {{Cell(std::string("客户")), Cell(std::string("销售金额")), Cell(std::string("成本金额"))},
                  {Cell(std::string("甲公司")), Cell(6000000.0), Cell(5000000.0)},
                  {Cell(std::string("乙公司")), Cell(4000000.0), Cell(3000000.0)}};
    const intake::FieldMapping m = intake::map_schema(sales, *intake::find_schema("销售明细"));
    write(dir + "/pnl.html", dash::pnl::build(sales, m, "示例公司"));
    return 0;
}
