/*
 * Checks the statement workpapers. wp_e03 tests that total assets equal liabilities plus owners'
 * equity. wp_g01 computes the input VAT transfer-out rate from the journal or, failing that, the
 * trial balance. wp_e05 gives the related-party share of receivables. Each reads rows keyed by
 * field name and returns a Panel, optional for wp_g01, whose status, metrics and HTML rows are
 * compared as exact text.
 */
#include <gtest/gtest.h>

#include "audit/statements.hpp"
#include "workpaper_fixtures.hpp"

using namespace hj;
using namespace hj::testing;

namespace {

Record item(const char* caption, Cell bal) { return rec({{"item", txt(caption)}, {"end_bal", bal}}); }

// Three grand-total rows: assets, liabilities, equity.
Table sheet(double assets, double liabilities, double equity) {
    return {item("资产总计", amount(assets)), item("负债合计", amount(liabilities)), item("所有者权益合计", amount(equity))};
}

}  // namespace

TEST(WpE03, BalancedWithinOneYuan) {
    // 1,000,000.50 against 600,000 + 400,000 leaves 0.50. Under one yuan the sheet shows as
    // balanced and the difference is not marked.
    Panel p = audit::wp_e03(sheet(1000000.50, 600000, 400000));
    EXPECT_EQ(p.status, "ok");
    EXPECT_DOUBLE_EQ(p.metrics["资产负债表不平金额"].get<double>(), 0.5);
    std::vector<std::vector<std::string>> want = {
        {"资产总计", "1,000,000.50"}, {"负债合计 + 所有者权益合计", "1,000,000.00"}, {"<b>差额</b>", "<b class=\"\">0.50</b>"}};
    EXPECT_EQ(table_diff(body_rows(p.html), want), "");
    EXPECT_NE(p.html.find(">平</div>"), std::string::npos);
}

TEST(WpE03, UnbalancedIsStillOk) {
    // A 2.50 gap is marked and explained, but status stays ok: an imbalance is a finding, not
    // missing data.
    Panel p = audit::wp_e03(sheet(1000000.50, 600000, 399998));
    EXPECT_EQ(p.status, "ok");
    EXPECT_DOUBLE_EQ(p.metrics["资产负债表不平金额"].get<double>(), 2.5);
    EXPECT_NE(p.html.find("<b class=\"bad\">2.50</b>"), std::string::npos);
    EXPECT_NE(p.html.find("<b class=\"bad\">不平 2.50</b>。请逐科目核对借贷方向"), std::string::npos);
}

TEST(WpE03, MissingTotalMeansMissingData) {
    // An equity balance that is not a number counts as not found.
    Table t = {item("资产总计", amount(10)), item("负债合计", amount(10)), item("所有者权益合计", txt("—"))};
    Panel p = audit::wp_e03(t);
    EXPECT_EQ(p.status, "缺数据");
    EXPECT_TRUE(p.metrics.empty());
    EXPECT_NE(p.html.find("未在财务报表中找到「资产总计 / 负债合计 / 所有者权益合计」三行。"), std::string::npos);
}

// A standard balance sheet lists the current subtotals first; they contain "资产合计"
// and "负债合计" but are not the grand totals.
TEST(WpE03, StandardBalanceSheetWithCurrentSubtotalsFirst) {
    Table t = {
        item("货币资金", amount(100000)),
        item("流动资产合计", amount(300000)),
        item("非流动资产合计", amount(700000)),
        item("资产总计", amount(1000000)),
        item("短期借款", amount(50000)),
        item("流动负债合计", amount(200000)),
        item("非流动负债合计", amount(100000)),
        item("  负债合计", amount(300000)),
        item("实收资本（或股本）", amount(500000)),
        item("所有者权益(或股东权益)合计", amount(700000)),
        item("负债和所有者权益（或股东权益）总计", amount(1000000)),
    };
    // Picking a subtotal would break the result: taking 流动负债合计 (200000) for liabilities would give
    // 900000 against 1000000. The leading spaces and the bracketed equity wording must still
    // match.
    Panel p = audit::wp_e03(t);
    EXPECT_EQ(p.status, "ok");
    EXPECT_DOUBLE_EQ(p.metrics["资产负债表不平金额"].get<double>(), 0);
    // Row 1, column 1 is liabilities plus equity: 300000 + 700000.
    EXPECT_EQ(body_rows(p.html)[1][1], "1,000,000.00");
}

TEST(WpE03, ContainmentStillFindsDecoratedCaptions) {
    Table t = {
        item("流动资产合计", amount(1)),
        item("资产总计：", amount(900)),
        item("流动负债合计", amount(1)),
        item("其中：负债合计", txt("n/a")),  // unreadable balance: the search goes on
        item("负债合计（万元口径）", amount(400)),
        item("所有者权益 (或股东权益) 合计", amount(500)),
    };
    // Captions match despite a trailing colon, a prefix, a suffix note and inner spaces. The
    // unreadable row is passed over, so 900 = 400 + 500.
    Panel p = audit::wp_e03(t);
    EXPECT_EQ(p.status, "ok");
    EXPECT_DOUBLE_EQ(p.metrics["资产负债表不平金额"].get<double>(), 0);
}

TEST(WpG01, SourcesRateAndFlag) {
    auto journal = [](const char* subject, double debit, double credit) {
        return rec({{"subject", txt(subject)}, {"debit_amt", amount(debit)}, {"credit_amt", amount(credit)}});
    };
    auto tb = [](const char* subject, double debit, double credit) {
        return rec({{"subj_name", txt(subject)}, {"debit_amt", amount(debit)}, {"credit_amt", amount(credit)}});
    };
    struct Case {
        Table journal, trial;
        const char* input;
        const char* out;
        const char* rate;
        const char* source;
        bool flagged;
    };
    // Journal rows use subject and trial-balance rows use subj_name. Input VAT comes from debits
    // and transfers out from credits, and transfer-out subjects also contain 进项税额, so the two must
    // be kept apart. Case 3 uses the journal whenever it has input VAT, ignoring the trial
    // balance's 9. Case 4 falls back to the trial balance when the journal has none. 2.00% is
    // flagged and 0.50% is not.
    const Case cases[] = {
        {{journal("应交税费-应交增值税(进项税额)", 100000, 0), journal("应交税费-应交增值税(进项税额转出)", 0, 2000)}, {},
         "100,000.00", "2,000.00", "2.00%", "取自凭证序时簿", true},
        {{journal("进项税额", 100000, 0), journal("进项税额转出", 0, 500)}, {}, "100,000.00", "500.00", "0.50%",
         "取自凭证序时簿", false},
        {{journal("进项税额", 100000, 0), journal("管理费用", 7, 0)}, {tb("进项税额转出", 0, 9)}, "100,000.00", "0.00",
         "0.00%", "取自凭证序时簿", false},
        {{journal("管理费用", 7, 0)}, {tb("进项税额", 5000, 0), tb("进项税额转出", 0, 100)}, "5,000.00", "100.00", "2.00%",
         "取自科目余额表", true},
    };
    for (const auto& c : cases) {
        Dataset ds;
        if (!c.journal.empty()) ds.table_for("凭证序时簿") = c.journal;
        if (!c.trial.empty()) ds.table_for("科目余额表") = c.trial;
        auto p = audit::wp_g01(ds);
        ASSERT_TRUE(p.has_value()) << c.source;
        std::vector<std::vector<std::string>> want = {
            {"进项税额", c.input, c.source},
            {"进项税额转出", c.out, ""},
            {"<b>转出率</b>", std::string("<b class=\"") + (c.flagged ? "bad" : "") + "\">" + c.rate + "</b>", "正常应低于 1%"}};
        EXPECT_EQ(table_diff(body_rows(p->html), want), "") << c.rate;
        // The normal-range sentence appears only when the rate is not flagged.
        EXPECT_EQ(p->html.find("在正常区间。") == std::string::npos, c.flagged);
        EXPECT_TRUE(p->metrics.contains("进项税额转出率"));
    }
}

TEST(WpG01, NoInputVatNoPanel) {
    Dataset ds;
    ds.table_for("凭证序时簿").push_back(rec({{"subject", txt("进项税额转出")}, {"credit_amt", amount(100)}}));
    // Without input VAT there is no base for the rate, so no panel is returned, also for an empty
    // Dataset.
    EXPECT_FALSE(audit::wp_g01(ds).has_value());
    EXPECT_FALSE(audit::wp_g01(Dataset{}).has_value());
}

TEST(WpE05, RelatedShareWithCandidatesAsThirdParties) {
    Table t = {
        rec({{"customer", txt("第三方乙")}, {"balance", amount(300)}, {"overdue", amount(50)}}),
        rec({{"customer", txt("关联甲")}, {"balance", amount(600)}, {"overdue", txt("n/a")}}),
        rec({{"customer", txt("候选丙")}, {"balance", amount(100)}}),
        rec({{"customer", txt("关联甲")}, {"balance", amount(0)}}),  // zero: skipped
        rec({{"customer", txt("红字")}, {"balance", amount(-100)}}),
    };
    // Candidates count as third parties. The zero balance is skipped and the negative one kept, so
    // the total is 300 + 600 + 100 − 100 = 900 and the related share is 600 / 900 = 66.67%. A
    // missing or unreadable overdue value shows 0.00. Rows run from the largest balance down, so
    // 关联甲 comes first although it is listed later.
    Panel p = audit::wp_e05(t, lookup({{"关联甲", "confirmed"}, {"候选丙", "candidate"}}));
    EXPECT_EQ(p.status, "ok");
    EXPECT_DOUBLE_EQ(p.metrics["应收关联方占比"].get<double>(), 600.0 / 900.0);
    std::vector<std::vector<std::string>> want = {
        {"关联甲", "600.00", "0.00", "<span class=\"gb g-todo\">关联方</span>"},
        {"第三方乙", "300.00", "50.00", "<span class=\"gb g-ok\">第三方</span>"},
        {"候选丙", "100.00", "0.00", "<span class=\"gb g-ok\">第三方</span>"},
        {"红字", "-100.00", "0.00", "<span class=\"gb g-ok\">第三方</span>"},
    };
    EXPECT_EQ(table_diff(body_rows(p.html), want), "");
    EXPECT_NE(p.html.find("应收合计 900.00 · 关联方占 <b>66.67%</b>。"), std::string::npos);
}

TEST(WpE05, ZeroTotalGivesZeroShare) {
    Panel p = audit::wp_e05({rec({{"customer", txt("甲")}, {"balance", amount(100)}}),
                             rec({{"customer", txt("乙")}, {"balance", amount(-100)}})},
                            lookup());
    // Balances of 100 and −100 total zero, and the share is reported as 0 instead of dividing by
    // zero.
    EXPECT_EQ(p.metrics["应收关联方占比"], 0.0);
}
