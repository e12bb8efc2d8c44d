/*
 * Runs the whole workpaper computation on one dataset built by full_load and checks the panel
 * order, metrics that must agree with the built figures, and how the K04 sample is drawn. It also
 * checks the settings load_sample_settings reads from the shipped spec. The dataset holds twelve
 * months of invoices on both sides of trade with the case's related party, plus a balance sheet, a
 * journal and receivables.
 */
#include <gtest/gtest.h>

#include "audit/pipeline.hpp"
#include "audit/sampling.hpp"
#include "workpaper_fixtures.hpp"

using namespace hj;
using namespace hj::testing;

namespace {

const Json kCase = Json::parse(R"({"client":"本企业有限公司","period":"2023年度",
    "related_parties":[{"name":"上海某丰新材料有限公司"}]})");

// amount is price times qty, dated the 10th of the given month of 2023.
Record invoice(const char* buyer, const char* seller, double price, double qty, int month, const char* product = "铜材") {
    return rec({{"buyer", txt(buyer)}, {"seller", txt(seller)}, {"price", amount(price)}, {"qty", amount(qty)},
                {"amount", amount(price * qty)}, {"date", day(2023, month, 10)}, {"product", txt(product)}});
}

// Both sides of trade, a balance sheet, a journal with input VAT and receivables.
Dataset full_load() {
    Dataset ds;
    Table& inv = ds.table_for("发票明细");
    // Each month adds three purchases by the client and one sale to the related party, 48 invoices
    // in all.
    for (int m = 1; m <= 12; ++m) {
        inv.push_back(invoice("本企业有限公司", "上海某丰新材料有限公司", 12, 100 + m, m));
        inv.push_back(invoice("本企业有限公司", "北京某某科技有限公司", 10, 50 + m, m));
        inv.push_back(invoice("本企业有限公司", "上海某丰包装制品有限公司", 11, 10, m));  // candidate
        inv.push_back(invoice("上海某丰新材料有限公司", "本企业有限公司", 15, 90, m));
    }
    // The current subtotals 40 and 10 sit beside the totals 100 = 30 + 70, so the sheet balances
    // exactly when the totals are read.
    ds.table_for("财务报表") = {rec({{"item", txt("流动资产合计")}, {"end_bal", amount(40)}}),
                                rec({{"item", txt("资产总计")}, {"end_bal", amount(100)}}),
                                rec({{"item", txt("流动负债合计")}, {"end_bal", amount(10)}}),
                                rec({{"item", txt("负债合计")}, {"end_bal", amount(30)}}),
                                rec({{"item", txt("所有者权益（或股东权益）合计")}, {"end_bal", amount(70)}})};
    // A transfer-out of 20 against input tax of 1000 gives the 0.02 rate checked below.
    ds.table_for("凭证序时簿") = {rec({{"subject", txt("进项税额")}, {"debit_amt", amount(1000)}}),
                                  rec({{"subject", txt("进项税额转出")}, {"credit_amt", amount(20)}})};
    // The related receivable of 300 out of 400 in all gives the 0.75 share.
    ds.table_for("应收账龄") = {rec({{"customer", txt("上海某丰新材料有限公司")}, {"balance", amount(300)}}),
                                rec({{"customer", txt("上海某丰包装制品有限公司")}, {"balance", amount(100)}})};
    return ds;
}

std::vector<std::string> ids(const Panels& p) {
    std::vector<std::string> out;
    for (const auto& [id, _] : p) out.push_back(id);
    return out;
}

}  // namespace

TEST(Workpapers, AllPanelsInOrderWithAgreeingCounts) {
    auto [panels, metrics] = audit::compute(full_load(), kCase);
    EXPECT_EQ(ids(panels), (std::vector<std::string>{"WP-A01", "WP-A02", "WP-A03", "WP-C01", "WP-C03", "WP-E03", "WP-E08",
                                                     "WP-G01", "WP-E05", "WP-K02", "WP-K03", "WP-K04", "WP-K05", "WP-K07"}));
    EXPECT_EQ(find_panel(panels, "WP-C01")->status, "ok");
    EXPECT_EQ(metrics["C01匹配行数"], 12);
    EXPECT_EQ(metrics["C01悬置行数"], 12);
    EXPECT_EQ(metrics["资产负债表不平金额"], 0.0);  // the current subtotals are not taken for totals
    EXPECT_DOUBLE_EQ(metrics["进项税额转出率"].get<double>(), 0.02);
    EXPECT_DOUBLE_EQ(metrics["应收关联方占比"].get<double>(), 0.75);
    // The 36 batches match the 36 purchase lines, three suppliers over twelve months, which is
    // also why K03 counts 3 suppliers.
    EXPECT_EQ(metrics["K04批次总体数"], 36);
    // The three sampling panels must report the same number of sampled batches.
    EXPECT_EQ(metrics["K04样本批次数"], metrics["K02样本批次数"]);
    EXPECT_EQ(metrics["K04样本批次数"], metrics["K05样本批次数"]);
    EXPECT_EQ(metrics["K03供应商家数"], 3);
    // With the shipped 1 % ratio the 24 related and third-party batches are all checked;
    // the 12 small candidate batches form the one drawn stratum, taken whole.
    EXPECT_NE(find_panel(panels, "WP-K04")->html.find("全查 <b>24</b> 个；其余按对手方性质分层随机抽 <b>12</b> 个"),
              std::string::npos);
    EXPECT_EQ(metrics["K04样本批次数"], 36);
    EXPECT_EQ(metrics["K04关联方样本批次数"], 12);
    EXPECT_EQ(metrics["K04第三方样本批次数"], 12);
}

TEST(Workpapers, SameLoadSameSampleOtherPeriodOtherDraw) {
    Dataset ds = full_load();
    // Each call recomputes from the same load, so equal HTML shows the draw depends only on the
    // load and the case, and changing just the period gives another draw.
    auto k04 = [&](const Json& c) { return find_panel(audit::compute(ds, c).first, "WP-K04")->html; };
    EXPECT_EQ(k04(kCase), k04(kCase));
    Json other = kCase;
    other["period"] = "2024年度";
    EXPECT_NE(k04(kCase), k04(other));
}

TEST(Workpapers, ShippedSpecSettings) {
    audit::SampleSettings s = audit::load_sample_settings();
    // These values come from the shipped spec, so editing that spec changes what this test
    // expects.
    EXPECT_EQ(s.n_target, 25);
    EXPECT_EQ(s.quote_at, 500000);
    EXPECT_EQ(s.full_ratio, 0.01);
    EXPECT_FALSE(s.full_amount.has_value());
    EXPECT_EQ(s.warn_at, 40);
    EXPECT_EQ(s.tolerable_rate, 0.05);
}
