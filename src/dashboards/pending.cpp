// Generators that this build does not have yet. Each fails the way any failing generator
// does, so the router leaves its tab out and names it; a tab is never made up. A module
// that provides a generator removes its lines here.
#include "core/error.hpp"
#include "dashboards/generators.hpp"

namespace hj::dash {

namespace {
[[noreturn]] void missing(const char* what) { throw Error(std::string("此版本尚未提供：") + what); }
}  // namespace

Section overview::section(const Choices&, const PurchaseSheets&, std::string_view) { missing("总览"); }
std::vector<ui::Kpi> overview::metrics(const Choices&, const PurchaseSheets&) { missing("总览指标"); }
Section invoice::section(RowSpan, const FieldMapping&, std::string_view) { missing("发票明细"); }
Section voucher::section(RowSpan, const FieldMapping&, std::string_view) { missing("凭证序时簿"); }

}  // namespace hj::dash
