/*
 * Builds the HTML of five workpaper panels from the case's "baseline" object. Each wp_ function
 * turns named members into table rows through the pct, fmt, fmt0, fixed and esc formatters and the
 * table and note components. baseline_panels appends one shared source note, quoting the case's
 * "source" member, to every panel. Most figures go to the formatters as read; only the two rates
 * that C02 subtracts and the yearly R&D list are type-checked, and they throw with the member's
 * name.
 */
#include "workbench/baseline_panels.hpp"

#include <stdexcept>

#include "core/format.hpp"
#include "core/text.hpp"
#include "workbench/components.hpp"
#include "workbench/members.hpp"

namespace hj::workbench {

namespace {

const Json& member(const Json& b, std::string_view key) { return member_or_null(b, key); }

using Rows = std::vector<std::vector<std::string>>;

std::string three_cols(const char* a, const char* b, const char* c, const Rows& rows) {
    return table({a, {b, "num"}, c}, rows);
}

std::string bad(const std::string& markup) { return "<span class=\"bad\">" + markup + "</span>"; }

// A member that must be a number when present; null counts as present.
double number_or_zero(const Json& b, const char* key) {
    // A non-object baseline or an absent key gives 0. A key holding null fails is_number and
    // throws.
    if (!b.is_object() || !b.contains(key)) return 0;
    const Json& v = b.at(key);
    if (!v.is_number()) throw std::runtime_error(std::string("案卷 baseline 的成员「") + key + "」应为数字");
    return v.get<double>();
}

std::string wp_a02(const Json& b) {
    // The top-supplier share is the first member, in the object's iteration order, whose key ends
    // in 采购占比 and is not the related-party share. When there is none, the lookup of the empty key
    // is shown.
    const Json* top = &member(b, "");
    if (b.is_object())
        for (const auto& [key, value] : b.items())
            if (key != "关联方采购占比" && text::ends_with(key, "采购占比")) {
                top = &value;
                break;
            }
    return three_cols("项目", "金额 / 占比", "说明",
                      {{"关联方采购占比", pct(member(b, "关联方采购占比")), "门槛 30%"},
                       {"第一大供应商占比", pct(*top), "单一供应商 &gt;30% 视为议价能力丧失"},
                       {"独立第三方采购", fmt(member(b, "独立第三方采购")), "唯一可用的市场价格基准"},
                       {"采购发票行数", fmt0(member(b, "采购发票行数")), "证据级明细"}});
}

std::string wp_a03(const Json& b) {
    return three_cols("项目", "占比", "说明",
                      {{"关联方销售占比", pct(member(b, "关联方销售占比")), ""},
                       {"销售发票行数", fmt0(member(b, "销售发票行数")), ""}});
}

std::string wp_c02(const Json& b) {
    // These two are read strictly because they are subtracted for the 加工后剩余 row: spread 0.08 and
    // cost 0.05 give 0.03 before pct. Their own rows still show the raw members.
    double spread = number_or_zero(b, "买卖价差率");
    double cost = number_or_zero(b, "加工成本率");
    const Json& gap = member(b, "毛利率缺口");
    return three_cols("项目", "数值", "说明",
                      {{"买卖价差率", pct(member(b, "买卖价差率")), "公司靠交易本身赚到的全部"},
                       {"实际加工成本率", pct(member(b, "加工成本率")), "人工 + 制造费用"},
                       {"加工后剩余", pct(spread - cost), ""},
                       {"期间费用率", pct(member(b, "期间费用率")), "盈亏平衡所需毛利率"},
                       {"<b>结构性缺口</b>", "<b class=\"bad\">-" + pct(gap) + "</b>", "负数即结构上不可能盈利"},
                       {"累计主营亏损", bad(fmt(member(b, "累计主营亏损"))), "应等于 缺口 × 收入"}}) +
           note("<b>自洽性检验</b>：用发票和成本表独立测算出的结构性缺口 × 收入，应当等于账面累计主营亏损。"
                "两者一致，说明亏损的解释是完备的——不是费用、不是财务成本、不是营业外，就是毛利率不够。");
}

std::string wp_d02(const Json& b) {
    const Json& years = member(b, "研发费用率逐年");
    // Anything other than null or an array throws; an empty list shows the notice instead of a
    // table.
    if (!years.is_null() && !years.is_array())
        throw std::runtime_error("案卷 baseline 的成员「研发费用率逐年」应为 [年度, 研发费用率, 法定门槛] 的列表");
    std::string h;
    if (years.empty()) {
        h = note("案卷未提供逐年研发费用率（baseline.研发费用率逐年）。");
    } else {
        Rows rows;
        for (const Json& t : years) {
            // Each element must be exactly [year, rate, threshold] with numeric rate and
            // threshold; the year is only escaped and shown.
            if (!t.is_array() || t.size() != 3 || !t[1].is_number() || !t[2].is_number())
                throw std::runtime_error("案卷 baseline 的成员「研发费用率逐年」的元素应为 [年度, 研发费用率, 法定门槛]：" + t.dump());
            double rate = t[1].get<double>(), threshold = t[2].get<double>();
            // Rates are fractions, and the difference is shown in percentage points. Rate 0.043
            // against threshold 0.04 gives diff 0.003, shown as "+0.30 pt" and judged 紧贴. Rate
            // 0.038 gives "-0.20 pt", keeps its own minus sign, is judged 已跌破, and both rate and
            // difference are marked bad.
            double diff = rate - threshold;
            std::string d = fixed(diff * 100, 2);
            if (d[0] != '-') d = "+" + d;
            d += " pt";
            // Checked in order: below the threshold, then less than one point above it, else no
            // judgement.
            std::string judge = diff < 0      ? "<span class=\"gb g-todo\">已跌破</span>"
                                : diff < 0.01 ? "<span class=\"gb g-dir\">紧贴</span>"
                                              : "";
            bool below = diff < 0;
            rows.push_back({esc(t[0]), below ? bad(pct(rate)) : pct(rate), pct(threshold), below ? bad(d) : d, judge});
        }
        h = table({"年度", {"研发费用率", "num"}, {"法定门槛", "num"}, {"超出", "num"}, "判断"}, rows);
    }
    return h + note("若比例随收入增长<b>单调下移并始终贴着门槛线</b>，需警惕按门槛倒算——真实研发投入很少呈现这种形态。"
                    "国科发火〔2016〕32 号第十一条：收入 ≤5000 万取 5%，5000 万~2 亿取 4%。");
}

// The transfer-out rate is always marked bad and the verdict row is fixed text, whatever the
// figures are.
std::string wp_g01(const Json& b) {
    return three_cols("项目", "数值", "说明",
                      {{"期间进项税额转出", fmt(member(b, "进项税额转出")), ""},
                       {"转出率", bad(pct(member(b, "进项税额转出率"))), "正常应低于 1%"},
                       {"判断", "异常", "通常对应上游被认定为异常凭证、已抵扣进项被要求转出"}}) +
           note("须调取对应的税务事项通知书，并核查上游企业当前工商与税务状态。这是虚开发票链条最常见的落地痕迹。");
}

}  // namespace

std::vector<std::pair<std::string, std::string>> baseline_panels(const Json& c) {
    // The source note is built once and appended to all five panels; the source name is escaped
    // before it goes into the markup.
    const Json& b = member(c, "baseline");
    std::string source = note("数据来源：《" + esc(member(c, "source")) +
                              "》，非本工具计算。导入原始文件后由引擎重算并与此比对，对不上即口径有异。");
    return {{"WP-A02", wp_a02(b) + source},
            {"WP-A03", wp_a03(b) + source},
            {"WP-C02", wp_c02(b) + source},
            {"WP-D02", wp_d02(b) + source},
            {"WP-G01", wp_g01(b) + source}};
}

}  // namespace hj::workbench
