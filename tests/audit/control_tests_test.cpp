#include <gtest/gtest.h>

#include "audit/control_tests.hpp"
#include "audit/wp_k07.hpp"
#include "workpaper_fixtures.hpp"

using namespace hj;
using namespace hj::testing;

namespace {

const Json& kCase = seed_case();

audit::PartyLookup related(const std::string& name) { return lookup({{name, "confirmed"}}); }

}  // namespace

TEST(WpK04, RowsNumberedWithProductsBadgesAndLabels) {
    Table t;
    for (int i = 0; i < 12; ++i) t.push_back(purchase("供应商" + std::to_string(i), 1000 * (i + 1), 2023, 1));
    t.push_back(purchase("供应商11", 1, 2023, 1, "C料"));
    t.push_back(purchase("供应商11", 1, 2023, 1, "A料"));
    t.push_back(purchase("供应商11", 1, 2023, 1, "B料"));
    audit::SampleSettings st;
    st.quote_at = 10000;
    audit::Sample s = audit::purchase_sample(t, related("供应商11"), kCase, st);
    Panel p = audit::wp_k04(s);
    EXPECT_EQ(p.status, "待核实");
    auto rows = body_rows(p.html);
    ASSERT_EQ(rows.size(), 12u);
    EXPECT_EQ(table_diff({rows[0]}, {{"<span class=\"mono\">01</span>", "供应商11", "<span class=\"mono\">2023-01</span>", "4",
                                      "12,003.00", "A料、B料…", "<span class=\"gb g-todo\">应有比价</span>",
                                      "<span class=\"bad\">关联方</span>", "", ""}}),
              "");
    EXPECT_EQ(rows[1][6], "<span class=\"gb g-todo\">应有比价</span>");  // 11,000
    EXPECT_EQ(rows[2][6], "<span class=\"gb g-todo\">应有比价</span>");  // 10,000: at the amount
    EXPECT_EQ(rows[3][6], "<span class=\"gb g-out\">档下</span>");      // 9,000
    EXPECT_EQ(rows[11][0], "<span class=\"mono\">12</span>");
    EXPECT_EQ(rows[11][5], "钢材");
    EXPECT_EQ(rows[11][7], "<span class=\"\">第三方</span>");
    EXPECT_NE(p.html.find("总体中达到应比价档（≥ 10,000.00 元）的共 <b>3</b> 个批次 / <b>33,003.00</b> 元"), std::string::npos);
    EXPECT_EQ(p.metrics["K04批次总体数"], 12);
    EXPECT_EQ(p.metrics["K04样本批次数"], 12);
    EXPECT_EQ(p.metrics["K04应比价总体批次数"], 3);
    EXPECT_EQ(p.metrics["K04关联方样本批次数"], 1);
    EXPECT_EQ(p.metrics["K04第三方样本批次数"], 11);
    EXPECT_DOUBLE_EQ(p.metrics["K04样本金额覆盖率"].get<double>(), 1.0);
}

TEST(WpK04, WithoutQuoteAmountEveryBatchIsBelow) {
    audit::Sample s = audit::purchase_sample({purchase("甲", 900000, 2023, 1)}, lookup(), kCase, audit::SampleSettings{});
    Panel p = audit::wp_k04(s);
    EXPECT_EQ(body_rows(p.html)[0][6], "<span class=\"gb g-out\">档下</span>");
    EXPECT_NE(p.html.find("总体中达到应比价档（≥  元）的共 <b>0</b> 个批次 / <b>0.00</b> 元"), std::string::npos);
}

TEST(ControlTests, CountsAgreeAndEmptySampleWorks) {
    Table t;
    for (int i = 0; i < 30; ++i) t.push_back(purchase("供应商" + std::to_string(i), 100 + i, 2023, 1 + i % 12));
    t.push_back(rec({{"amount", amount(5)}}));  // no seller, no date
    for (const Table& lines : {t, Table{}}) {
        audit::Sample s = audit::purchase_sample(lines, lookup(), kCase, audit::SampleSettings{});
        Panel k02 = audit::wp_k02(s, 0.05), k04 = audit::wp_k04(s), k05 = audit::wp_k05(s);
        EXPECT_EQ(k04.metrics["K04样本批次数"], k02.metrics["K02样本批次数"]);
        EXPECT_EQ(k04.metrics["K04样本批次数"], k05.metrics["K05样本批次数"]);
        EXPECT_EQ(k04.metrics["K04样本批次数"], lines.empty() ? 0 : 25);
        for (const Panel* p : {&k02, &k04, &k05}) {
            EXPECT_EQ(p->status, "待核实");
            EXPECT_NE(p->html.find("<b>抽样单元</b>"), std::string::npos);
        }
        if (lines.empty()) {
            EXPECT_TRUE(k04.metrics["K04样本金额覆盖率"].is_null());
        }
    }
}

TEST(WpK02, AttributesAndTolerableRate) {
    audit::Sample s;
    Panel p = audit::wp_k02(s, 0.05);
    auto rows = body_rows(p.html);
    ASSERT_EQ(rows.size(), 4u);
    EXPECT_EQ(rows[2][1], "审批日期 ≤ 采购订单日期 ≤ 入库日期");
    EXPECT_NE(p.html.find("超过 audit_spec 的可容忍偏差率 <b>5.00%</b> 即判"), std::string::npos);
    EXPECT_NE(p.html.find("<br><b>与 WP-K04 同一批样本</b>——一次调档"), std::string::npos);
    EXPECT_NE(audit::wp_k02(s, std::nullopt).html.find("可容忍偏差率 <b></b> 即判"), std::string::npos);
    EXPECT_NE(audit::wp_k02(s, 0.0).html.find("可容忍偏差率 <b>0.00%</b> 即判"), std::string::npos);
}

TEST(WpK05, Attributes) {
    Panel p = audit::wp_k05(audit::Sample{});
    auto rows = body_rows(p.html);
    ASSERT_EQ(rows.size(), 4u);
    EXPECT_EQ(rows[3][0], "差异后续处理");
    EXPECT_NE(p.html.find("<b>注意区分「缺单」与「不一致」。</b>"), std::string::npos);
}

TEST(WpK03, SuppliersWithDatesAndCut) {
    Table t;
    for (int i = 0; i < 85; ++i) t.push_back(purchase("供应商" + std::to_string(i), 100 + i, 2023, 1));
    t.push_back(purchase("供应商84(简称)", 1, 2022, 12));
    t.push_back(rec({{"seller", txt("供应商84")}, {"amount", txt("n/a")}, {"date", day(2024, 2, 1)}}));
    t.push_back(rec({{"seller", txt("  ")}, {"amount", amount(1e9)}}));  // no seller name: left out
    Panel p = audit::wp_k03(t, related("供应商84(简称)"));
    EXPECT_EQ(p.status, "待核实");
    EXPECT_EQ(p.metrics["K03供应商家数"], 85);
    auto rows = body_rows(p.html);
    ASSERT_EQ(rows.size(), 80u);
    EXPECT_EQ(table_diff({rows[0]}, {{"供应商84(简称)", "<span class=\"bad\">关联方</span>", "2022-12-15", "2024-02-01", "3",
                                      "185.00", "", ""}}),
              "");
    EXPECT_EQ(rows[1][1], "<span class=\"\">第三方</span>");
    EXPECT_NE(p.html.find("发票对手方共 <b>85</b> 家，表内只列金额最大的 80 家，完整清单请导出底稿包。"), std::string::npos);
    EXPECT_NE(audit::wp_k03({purchase("甲", 1, 2023, 1)}, lookup()).html.find("发票对手方共 <b>1</b> 家。<br>"), std::string::npos);
}

TEST(WpK07, BankStatementChangesTheMissingList) {
    Dataset without;
    Panel a = audit::wp_k07(without);
    EXPECT_EQ(a.status, "缺数据");
    EXPECT_TRUE(a.metrics.empty());
    EXPECT_NE(a.html.find("缺：</b><br>· 银行对账单/流水（R-14）<br>· 供应商主数据变更记录与银行账号变更日志（R-26）<br><br>为什么单列一张"),
              std::string::npos);
    Dataset with;
    with.table_for("银行对账单").push_back(rec({{"amount", amount(1)}}));
    Panel b = audit::wp_k07(with);
    EXPECT_NE(b.html.find("缺：</b><br>· 供应商主数据变更记录与银行账号变更日志（R-26）<br><br>"), std::string::npos);
    EXPECT_EQ(b.html.find("R-14"), std::string::npos);
}
