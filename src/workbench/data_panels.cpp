/*
 * Turns the regression rows and the load dataset into the card bodies of the flow view, using the
 * note and table components. gate_p1_ok and verify_html read the same rows: a row without a result
 * counts as missing, not as failed. ledger_html lists each ledger entry, the loaded tables and any
 * read errors.
 */
#include "workbench/data_panels.hpp"

#include "core/format.hpp"
#include "workbench/components.hpp"

namespace hj::workbench {

// A row without a result is skipped; one failing row closes the gate, and so does having no row
// with a result.
bool gate_p1_ok(const RegressionRows& rows) {
    bool any = false;
    for (const auto& r : rows) {
        if (!r.result) continue;
        if (!*r.result) return false;
        any = true;
    }
    return any;
}

std::string verify_html(const RegressionRows& rows) {
    if (rows.empty())
        return note("尚未载入数据。载入客户导出文件后，本表会逐项比对工具计算值与案卷已核基线。");
    std::vector<std::vector<std::string>> body;
    // counted holds passed plus failed rows; missing rows are left out of the "passed/counted"
    // ratio and reported on their own.
    std::size_t passed = 0, counted = 0, missing = 0;
    for (const auto& r : rows) {
        std::string computed, badge;
        if (!r.result) {
            ++missing;
            computed = "—";
            badge = "<span class=\"gb g-out\">未算出</span>";
        } else if (*r.result) {
            ++counted, ++passed;
            computed = fmt(r.computed);
            badge = "<span class=\"gb g-ok\">一致</span>";
        } else {
            ++counted;
            computed = "<span class=\"bad\">" + fmt(r.computed) + "</span>";
            badge = "<span class=\"gb g-todo\">不一致</span>";
        }
        // Each row is metric, baseline, computed value and badge, in the order of the four columns
        // below.
        body.push_back({esc(r.metric), fmt(r.baseline), computed, badge});
    }
    return table({"指标", {"案卷基线", "num"}, {"本次计算", "num"}, "结果"}, body) +
           note("已校验 <b>" + std::to_string(passed) + "/" + std::to_string(counted) + "</b> 项一致（另有 " +
                std::to_string(missing) +
                " 项因缺表未算出）。<br><b>这是 P1 → P2 的门禁。</b>对不上说明取数口径被动过，不许往下走——底稿结论不可用。");
}

std::string ledger_html(const Dataset* dataset) {
    if (!dataset || dataset->ledger.empty())
        return note(
            "尚未载入数据。首页点「载入客户数据」选择导出文件，判型引擎会自动识别 9 类财务报表（科目余额表 / 银行流水 / "
            "发票明细 / 销售明细 / 应收账龄 / 库存 / 工资 / 财务报表 / 凭证序时簿）。");
    std::vector<std::vector<std::string>> body;
    for (const auto& e : dataset->ledger) {
        // Only the type "未识别" gets the grey badge; any other type is shown as recognised.
        std::string cls = e.type == "未识别" ? "gb g-out" : "gb g-ok";
        body.push_back({esc(e.file), esc(e.sheet), "<span class=\"" + cls + "\">" + esc(e.type) + "</span>",
                        std::to_string(e.rows), esc(e.conf), esc(e.note)});
    }
    std::string loaded;
    // Tables with no records are left out; if none remain, the note reads "无".
    for (const auto& [type, records] : dataset->tables) {
        if (records.empty()) continue;
        // Entries are separated by an ideographic space.
        if (!loaded.empty()) loaded += "\u3000";
        loaded += "<b>" + esc(type) + "</b> " + std::to_string(records.size()) + " 行";
    }
    std::string h = table({"文件", "Sheet", "判型", {"行数", "num"}, {"置信度", "num"}, "备注"}, body) +
                    note("已装载：" + (loaded.empty() ? std::string("无") : loaded));
    if (!dataset->errors.empty()) {
        std::string errs;
        // Errors are escaped one by one and joined with line breaks, with no break before the
        // first.
        for (std::size_t i = 0; i < dataset->errors.size(); ++i) errs += (i ? "<br>" : "") + esc(dataset->errors[i]);
        h += note("<b>读取异常</b><br>" + errs);
    }
    return h;
}

}  // namespace hj::workbench
