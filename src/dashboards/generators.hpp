// The report generators as the analysis router calls them: one tab each (label and
// body), pure functions of what the router hands over. A generator that cannot make its
// tab throws; the router leaves the tab out and names it in the page's notice.
#pragma once

#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "core/value.hpp"
#include "dashboards/section.hpp"
#include "dashboards/ui.hpp"
#include "intake/adapters.hpp"

namespace hj::dash {

using intake::FieldMapping;
using RowSpan = std::span<const Row>;

namespace overview {  // 总览驾驶舱
Section section(const Choices& best, const PurchaseSheets& purchases, std::string_view company);
// The key figures the summary file keeps; areas without data are skipped.
std::vector<ui::Kpi> metrics(const Choices& best, const PurchaseSheets& purchases);
}  // namespace overview

namespace cashflow {  // 现金流预测
Section section(const Choices& best, std::string_view company, const TypeGroups* groups);
}

namespace kmye {  // 利润与资金, and the whole-page account-balance report
Section section(RowSpan rows, std::string_view company, std::string_view period = "本期");
// "partial", "balance" or "full": what the trial balance is good for.
std::string model_mode(RowSpan rows, std::string_view company, std::string_view period = "本期");
std::string build_report(RowSpan rows, std::string_view company, std::string_view period = "本期");
}  // namespace kmye

namespace finstmt {  // 财务体检
Section section(const SheetList& sheets, std::string_view company);
}

namespace pnl {  // 利润表
Section section(RowSpan rows, const FieldMapping& res, std::string_view company);
}

namespace sales {  // 盈利分析
Section section(RowSpan rows, const FieldMapping& res, std::string_view company,
                std::optional<RowSpan> detail = std::nullopt);
}

namespace customer {  // 客户
Section section(RowSpan rows, const FieldMapping& res, std::string_view company);
}

namespace purchase {  // 采购/汇率
Section section(const PurchaseSheets& sheets, std::string_view company, const std::vector<std::string>& customers);
}

namespace ar {  // 应收坏账
Section section(RowSpan rows, const FieldMapping& res, std::string_view company);
}

namespace inventory {  // 库存库龄
Section section(RowSpan rows, const FieldMapping& res, std::string_view company);
}

namespace bank {  // 资金链
Section section(RowSpan rows, const FieldMapping& res, std::string_view company);
}

namespace payroll {  // 人力成本
Section section(RowSpan rows, const FieldMapping& res, std::string_view company);
Section section_months(const std::vector<GroupSheet>& items, std::string_view company);
}  // namespace payroll

namespace invoice {  // 收入(发票) / 采购(发票)
Section section(RowSpan rows, const FieldMapping& res, std::string_view company);
}

namespace voucher {  // 账务体检
Section section(RowSpan rows, const FieldMapping& res, std::string_view company);
}

}  // namespace hj::dash
