/*
 * Writes a fixed missing-data note for the supplier change workpaper. The bank statement is listed
 * only when that table has no records; the change logs are listed every time.
 */
#include "audit/wp_k07.hpp"

#include "core/format.hpp"
#include "workbench/components.hpp"

namespace hj::audit {

Panel wp_k07(const Dataset& ds) {
    std::vector<std::string> missing;
    if (ds.n("银行对账单") == 0) missing.push_back("银行对账单/流水（R-14）");
    // No report type carries supplier master-data change logs.
    missing.push_back("供应商主数据变更记录与银行账号变更日志（R-26）");
    std::string list;
    // The body already opens with a bullet, so only later items get a "<br>· " separator; each
    // item is escaped.
    for (const auto& m : missing) list += (list.empty() ? "" : "<br>· ") + esc(m);
    std::string body =
        "<b>本底稿暂无法自动出清单，缺：</b><br>· " + list +
        "<br><br>为什么单列一张：改一个供应商的收款账号，货照收、款进别处，账面上完全看不出来——"
        "这是采购舞弊最常见的落点，也是最容易被内审漏掉的一个。<br>资料到位后本底稿自动出「同一供应商多个收款账号」"
        "与「收款账号为自然人」两张异常清单。";
    return Panel{"缺数据", workbench::note(body), Json::object()};
}

}  // namespace hj::audit
