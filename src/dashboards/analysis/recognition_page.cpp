/*
 * Builds a standalone HTML page for one detection result. The page has a verdict paragraph, chosen
 * from three cases: a recognised type, a statement-like layout that was refused, or no type with
 * candidate types listed. Below it is a table of the matched fields, shown under their display
 * names. Display names come from a fixed lookup table, and the stylesheet is inlined so the page
 * carries its own look. Every text taken from the detection or the label is escaped before it
 * enters the markup.
 */
#include "dashboards/analysis/recognition_page.hpp"

#include <algorithm>
#include <array>
#include <utility>
#include <vector>

#include "core/text.hpp"
#include "dashboards/analysis/names.hpp"
#include "dashboards/ui.hpp"
#include "intake/inspect.hpp"

namespace hj::dash {

namespace {

// Pairs of schema field name and the name users read, searched in order with the first match
// winning. amount and inv_amount both show 金额, so the display column can repeat a name.
constexpr std::array<std::pair<std::string_view, std::string_view>, 35> FIELD_NAMES = {{
    {"date", "日期"},         {"customer", "客户"},     {"buyer", "购买方"},      {"seller", "销方"},
    {"product", "产品/货物"}, {"qty", "数量"},          {"price", "单价"},        {"amount", "金额"},
    {"taxrate", "税率"},      {"tax", "税额"},          {"invoice_no", "发票号"}, {"bank_date", "交易日期"},
    {"debit", "支出"},        {"credit", "收入"},       {"balance", "余额"},      {"counterparty", "对方户名"},
    {"summary", "摘要"},      {"subj_code", "科目编码"}, {"subj_name", "科目名称"}, {"end_bal", "期末余额"},
    {"emp_name", "姓名"},     {"salary", "工资"},       {"social", "社保"},       {"inv_product", "存货"},
    {"inv_qty", "库存数量"},  {"inv_amount", "金额"},   {"item", "报表项目"},     {"voucher_no", "凭证号"},
    {"subject", "科目"},      {"debit_amt", "借方"},    {"credit_amt", "贷方"},   {"cost_amount", "成本"},
    {"sale_amount", "销售额"}, {"sale_price", "销售单价"}, {"cost_price", "成本单价"},
}};

// Stylesheet embedded in the page head; the prefers-color-scheme block overrides backgrounds and
// text colours for dark mode.
constexpr std::string_view kStyle =
    "*{box-sizing:border-box}body{margin:0;font:14px/1.6 \"Microsoft YaHei\",\"Noto Sans CJK SC\",\"Noto Sans SC\","
    "\"WenQuanYi Micro Hei\",\"Source Han Sans SC\",sans-serif;background:#f4f6fa;color:#1d2633}"
    ".hd{background:linear-gradient(135deg,#1f3864,#2e5496);color:#fff;padding:22px 28px}"
    ".hd h1{margin:0 0 6px;font-size:22px}.hd .sub{opacity:.85;font-size:13px}"
    ".wrap{max-width:960px;margin:20px auto;padding:0 16px}"
    ".card{background:#fff;border-radius:12px;padding:16px 20px;margin-bottom:16px;box-shadow:0 1px 3px rgba(0,0,0,.08)}"
    ".card h2{font-size:16px;margin:0 0 10px}table{border-collapse:collapse;width:100%;font-size:13px}"
    "th{background:#1f3864;color:#fff;text-align:left;padding:7px 10px}td{padding:7px 10px;border-bottom:1px solid #e5e9f0}"
    ".foot{color:#667085;font-size:13px;margin-top:10px}"
    "@media (prefers-color-scheme:dark){body{background:#11161f;color:#e4e8ef}.card{background:#1a2130}"
    "td{border-color:#2a3345}.foot{color:#9aa4b5}}";

}  // namespace

// Linear scan over the 35 pairs; an unknown field comes back unchanged, e.g. "foo" gives "foo".
std::string field_display_name(std::string_view field) {
    for (const auto& [name, shown] : FIELD_NAMES)
        if (name == field) return std::string(shown);
    return std::string(field);
}

std::string recognition_page(const intake::Detection& detection, std::string_view label) {
    std::string verdict;
    // A recognised type is tested first, so the refusal and candidate texts appear only when
    // detection.type is empty.
    if (detection.type) {
        verdict = "<p>已识别为「<b>" + esc_text(*detection.type) + "</b>」类型。</p>";
    } else if (intake::refused_as_statement(detection)) {
        verdict = "<p>这张表排得像财务报表（项目 + 金额列），但表里没有资产负债表、利润表或现金流量表的项目，"
                  "像是申报表或空白表样，所以不当作财务报表读。</p>";
    } else {
        // Only candidates with at least one signature hit are listed. They are sorted by raw type
        // name before escaping, so entities cannot change the order, and an empty list shows a
        // dash.
        std::vector<std::string> candidates;
        for (const auto& c : detection.candidates)
            if (c.sig_hit >= 1) candidates.push_back(c.type);
        std::sort(candidates.begin(), candidates.end());
        for (auto& c : candidates) c = esc_text(c);
        verdict = "<p>未能确定报表类型（可能是多层表头/透视表，正在完善）。</p><p>候选类型：" +
                  (candidates.empty() ? std::string("—") : text::join(candidates, "、")) + "</p>";
    }
    // One table row per mapped field, in the mapping's own iteration order; header and level come
    // straight from the matched column.
    std::string rows;
    for (const auto& [field, col] : detection.mapping.mapping)
        rows += "<tr><td>" + esc_text(field_display_name(field)) + "</td><td>" + esc_text(col.header) + "</td><td>" +
                esc_text(col.level) + "</td></tr>";
    // The label is cut to 40 characters by text::head before escaping, so an escaped entity is
    // never split by the cut.
    return std::string("<!DOCTYPE html><html lang=\"zh-CN\"><head><meta charset=\"utf-8\">"
                       "<meta name=\"viewport\" content=\"width=device-width,initial-scale=1\">"
                       "<title>策览 · 识别结果</title><style>") +
           std::string(kStyle) + "</style></head><body><div class=\"hd\"><h1>策览 · 识别结果</h1><div class=\"sub\">🔒 " +
           esc_text(text::head(label, 40)) + " · 本地识别，数据不出本机</div></div><div class=\"wrap\"><div class=\"card\">" +
           verdict + "</div><div class=\"card\"><h2>已认出的字段</h2><table><thead><tr><th>标准字段</th><th>你表里的列名</th>"
           "<th>置信度</th></tr></thead><tbody>" + rows +
           "</tbody></table><p class=\"foot\">该类型的完整报告正在陆续支持；科目余额表已可直接出「利润表+资金链+体检结论」。</p>"
           "</div></div></body></html>";
}

}  // namespace hj::dash
