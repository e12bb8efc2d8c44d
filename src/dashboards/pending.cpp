// Generators that this build does not have yet. Each fails the way any failing generator
// does, so the router leaves its tab out and names it; a tab is never made up. A module
// that provides a generator removes its lines here.
#include "core/error.hpp"
#include "dashboards/generators.hpp"

namespace hj::dash {

namespace {
[[noreturn]] void missing(const char* what) { throw Error(std::string("此版本尚未提供：") + what); }
}  // namespace

Section cashflow::section(const Choices&, std::string_view, const TypeGroups*) { missing("现金流预测"); }
Section kmye::section(RowSpan, std::string_view, std::string_view) { missing("利润与资金"); }
std::string kmye::model_mode(RowSpan, std::string_view, std::string_view) { missing("科目余额表"); }
std::string kmye::build_report(RowSpan, std::string_view, std::string_view) { missing("科目余额表"); }
Section finstmt::section(const SheetList&, std::string_view) { missing("财务报表"); }
Section pnl::section(RowSpan, const FieldMapping&, std::string_view) { missing("利润表"); }

}  // namespace hj::dash
