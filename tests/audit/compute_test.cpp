#include <gtest/gtest.h>

#include "audit/invoices.hpp"
#include "audit/pipeline.hpp"
#include "audit/values.hpp"

namespace hj::audit {
namespace {

Record inv(const char* buyer, const char* seller, Cell amount, const char* date = "2023-04-01",
           const char* product = "钢材") {
    Record r;
    r.set("buyer", std::string(buyer));
    r.set("seller", std::string(seller));
    r.set("amount", std::move(amount));
    r.set("date", std::string(date));
    r.set("product", std::string(product));
    return r;
}

Dataset invoices(std::vector<Record> recs) {
    Dataset ds;
    ds.table_for("发票明细") = std::move(recs);
    return ds;
}

std::vector<std::string> ids(const Panels& p) {
    std::vector<std::string> out;
    for (const auto& [id, _] : p) out.push_back(id);
    return out;
}

const Json kCase = Json::parse(R"({"client":"本企业有限公司","client_aliases":["本企业"],
    "related_parties":[{"name":"上海某丰新材料有限公司"}]})");

TEST(Compute, EmptyDatasetGivesOnlyK07) {
    auto [panels, metrics] = compute(Dataset{}, kCase);
    ASSERT_EQ(ids(panels), (std::vector<std::string>{"WP-K07"}));
    EXPECT_EQ(panels[0].second.status, "缺数据");
    EXPECT_NE(panels[0].second.html.find("银行对账单/流水（R-14）<br>· 供应商主数据变更记录与银行账号变更日志（R-26）"),
              std::string::npos);
    EXPECT_TRUE(metrics.empty());
    Dataset bank;
    bank.table_for("银行对账单").resize(1);
    auto [p2, m2] = compute(bank, kCase);
    EXPECT_EQ(p2[0].second.html.find("R-14"), std::string::npos);
}

TEST(Compute, ClientIsRequired) {
    try {
        compute(Dataset{}, Json::parse(R"({"client_aliases":["x"]})"));
        FAIL();
    } catch (const std::runtime_error& e) {
        EXPECT_NE(std::string(e.what()).find("client"), std::string::npos);
    }
}

TEST(Compute, SplitWithOrphansAndAliasBlanks) {
    Dataset ds = invoices({
        inv("本企业有限公司", "甲公司", std::string("100")),
        inv("乙公司", " 本企业有限公司", std::string("50")),
        inv("本企业", "本企业二厂", std::string("1")),  // both sides: orphan
        inv("丙公司", "丁公司", std::string("1")),      // neither: orphan
    });
    InvoiceSplit s = split_invoices(ds, client_names(Json::parse(R"({"client":"x","client_aliases":["本 企业"]})")));
    EXPECT_EQ(s.purchases.size(), 1u);
    EXPECT_EQ(s.sales.size(), 1u);
    EXPECT_EQ(s.orphans, 2);
    EXPECT_EQ(client_names(Json::parse(R"({"client":" 某某 公司"})")), (std::vector<std::string>{"某某公司"}));
    // An empty alias list leaves no client name: every line is an orphan.
    auto [panels, metrics] = compute(ds, Json::parse(R"({"client":"本企业","client_aliases":[]})"));
    EXPECT_EQ(ids(panels), (std::vector<std::string>{"WP-K07"}));
}

TEST(Compute, PurchasesOnlyConcentrationAndMetrics) {
    std::vector<Record> recs = {
        inv("本企业", "上海某丰新材料有限公司", std::string("300"), "2023-01-01", "铜材"),  // no timing twins
        inv("本企业", "上海某丰包装制品有限公司", std::string("200")),  // candidate
        inv("本企业", "甲乙公司", std::string("100")),
        inv("本企业", "甲乙有限公司", std::string("100")),             // same key, longer name
        inv("本企业", "丙公司", std::string("")),                      // unreadable: skipped
        inv("本企业", "丁公司", std::int64_t{0}),                      // zero: skipped
        inv("本企业", "戊公司", std::string("(100)")),                 // credit counts
        inv("本企业", "己公司", std::string("200")),                   // ties keep first appearance
        inv("本企业本企业", "本企业", std::string("1")),               // orphan
    };
    auto [panels, metrics] = compute(invoices(recs), kCase);
    EXPECT_EQ(ids(panels), (std::vector<std::string>{"WP-A01", "WP-A02", "WP-C01", "WP-K02", "WP-K03", "WP-K04",
                                                     "WP-K05", "WP-K07"}));
    EXPECT_EQ(panels[0].second.status, "待核实");
    const Panel& a02 = panels[1].second;
    EXPECT_EQ(a02.status, "ok");
    // Total 800 over 5 groups; related 300 (candidate excluded).
    EXPECT_DOUBLE_EQ(metrics["关联方采购占比"].get<double>(), 300.0 / 800);
    EXPECT_DOUBLE_EQ(metrics["独立第三方采购"].get<double>(), 500);
    EXPECT_EQ(metrics["采购发票行数"], 8);
    EXPECT_DOUBLE_EQ(metrics["最大供应商占比"].get<double>(), 300.0 / 800);
    EXPECT_EQ(metrics["关联方候选家数"], 1);
    EXPECT_DOUBLE_EQ(metrics["关联方候选金额"].get<double>(), 200);
    EXPECT_DOUBLE_EQ(metrics["采购总额"].get<double>(), 800);
    EXPECT_FALSE(metrics.contains("关联方销售占比"));
    const std::string& h = a02.html;
    EXPECT_NE(h.find("共 5 家供应商（按工商口径归一）· 采购总额 800.00 · 关联方占 <b>37.50%</b> · 另有 1 "
                     "行买卖双方均非本企业，已排除<br><b>「候选·未计入」"),
              std::string::npos);
    EXPECT_NE(h.find("候选·未计入"), std::string::npos);
    // Row order: 300, then the three 200s in first-appearance order, then -100.
    std::size_t a = h.find("上海某丰新材料有限公司"), b = h.find("上海某丰包装制品有限公司"), c = h.find("甲乙有限公司"),
                d = h.find("己公司"), e = h.find("戊公司");
    EXPECT_TRUE(a < b && b < c && c < d && d < e) << h;
    EXPECT_EQ(h.find("甲乙公司<"), std::string::npos);  // shown under the longer name
    // Metrics: driver figures, then the panels' own, in panel order.
    std::vector<std::string> order;
    for (const auto& [k, _] : metrics.items()) order.push_back(k);
    order.resize(8);  // the control tests' metrics follow
    EXPECT_EQ(order, (std::vector<std::string>{"关联方采购占比", "独立第三方采购", "采购发票行数", "最大供应商占比",
                                               "关联方候选家数", "关联方候选金额", "采购总额", "关联方采购"}));
}

TEST(Compute, SalesSideAndTopTwelveCut) {
    std::vector<Record> recs;
    for (int i = 0; i < 15; ++i)
        recs.push_back(inv(("客户" + std::to_string(i) + "有限公司").c_str(), "本企业", Cell{std::int64_t{100 + i}}));
    auto [panels, metrics] = compute(invoices(recs), kCase);
    EXPECT_EQ(ids(panels), (std::vector<std::string>{"WP-A01", "WP-A03", "WP-K07"}));
    EXPECT_EQ(panels[0].second.status, "ok");
    const std::string& h = panels[1].second.html;
    EXPECT_NE(h.find("客户14有限公司"), std::string::npos);
    EXPECT_NE(h.find("客户3有限公司"), std::string::npos);
    EXPECT_EQ(h.find("客户2有限公司"), std::string::npos);
    EXPECT_NE(h.find("共 15 家客户（按工商口径归一）· 销售总额 1,605.00 · 关联方占 <b>0.00%</b>"), std::string::npos);
    EXPECT_EQ(metrics["销售发票行数"], 15);
    EXPECT_EQ(metrics["关联方销售占比"], 0.0);
}

TEST(Compute, AllAmountsEmpty) {
    auto [panels, metrics] = compute(invoices({inv("本企业", "甲公司", std::string("—"))}), kCase);
    EXPECT_NE(panels[1].second.html.find("共 0 家供应商（按工商口径归一）· 采购总额 0.00 · 关联方占 <b>0.00%</b>"),
              std::string::npos);
    EXPECT_EQ(metrics["关联方采购占比"], 0.0);
    EXPECT_EQ(metrics["独立第三方采购"], 0.0);
    EXPECT_FALSE(metrics.contains("最大供应商占比"));
}

TEST(Compute, KeyAndQuarter) {
    EXPECT_EQ(key(std::string("甲乙有限公司")), "甲乙");
    EXPECT_EQ(key(std::string(" ★ x")), "★x");  // empty matching key: the name without blanks
    EXPECT_EQ(key(Cell{}), "");
    EXPECT_EQ(q(Date{2023, 4, 1}), "2023Q2");
    EXPECT_EQ(q(Date{2023, 12, 31}), "2023Q4");
    EXPECT_EQ(q(std::nullopt), "");
}

TEST(Compute, SameInputTwiceSameResult) {
    Dataset ds = invoices({inv("本企业", "甲公司", std::string("100")), inv("乙公司", "本企业", std::string("7"))});
    auto r1 = compute(ds, kCase);
    auto r2 = compute(ds, kCase);
    EXPECT_EQ(r1.second.dump(), r2.second.dump());
    ASSERT_EQ(r1.first.size(), r2.first.size());
    for (std::size_t i = 0; i < r1.first.size(); ++i) EXPECT_EQ(r1.first[i].second.html, r2.first[i].second.html);
}

}  // namespace
}  // namespace hj::audit
