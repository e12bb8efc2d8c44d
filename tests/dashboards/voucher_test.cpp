/*
 * Tests the voucher journal check: subject classes read from account codes or names, journals
 * built from sheet rows, per-voucher and overall balance, and the HTML section that reports
 * outsized vouchers, single preparers, ledgers and missing columns. Every sheet starts with a
 * header row. journal_of groups the rows into vouchers, and section renders findings from the same
 * rows and mapping plus a company name.
 */
#include <gtest/gtest.h>

#include "dashboards/ops/voucher.hpp"
#include "ops_sheet.hpp"

namespace hj::dash {
namespace {

using testing::count_of;
using testing::mapping;
using C = Cell;

const Row kHead{C{"日期"}, C{"凭证号"}, C{"摘要"}, C{"科目"}, C{"借方金额"}, C{"贷方金额"}, C{"制单人"}};
// Only the subject is mapped: the other columns are found by their header words.
const intake::FieldMapping kMap = mapping(0, {{"subject", 3}});

// A name after a code is cut at its first dash (22210101 … → 应交税费). A bare code maps by its digits
// (66010203 → 销售费用), and 1601 固定资产 gives 资产. A three-digit code stays part of the name, full-width
// digits still count as a code, and an empty part before the dash gives 其他.
TEST(VoucherClasses, ByCodeDigitOrName) {
    const std::pair<const char*, const char*> cases[] = {
        {"22210101 应交税费-应交增值税-进项税额", "应交税费"},
        {"1601 固定资产", "资产"},
        {"6602.01 管理费用-办公费", "管理费用"},
        {"66010203", "销售费用"},
        {"其他应付款", "其他应付款"},
        {"其他应付款 - 张三", "其他应付款"},
        {"7001 特殊科目-明细", "特殊科目"},
        {"123 短码", "123 短码"},
        {"-明细", "其他"},
        {"１００２ 银行存款", "银行存款"},
    };
    for (const auto& [subject, cls] : cases) EXPECT_EQ(voucher::subject_class(subject), cls) << subject;
}

// Blank date, number and preparer cells carry down from the row above, so rows 2–3 join 记-1. The
// row without a subject and the 本月合计 total row are not entries, which leaves 3 + 2 + 2 = 7.
TEST(VoucherJournal, FillDownGroupsAndBalances) {
    Rows rows{kHead,
              {C{"2024-01-05"}, C{"记-1"}, C{"买料"}, C{"1403 原材料"}, C{100.0}, C{}, C{"张三"}},
              {C{}, C{}, C{}, C{"22210101 应交税费-应交增值税-进项税额"}, C{13.0}, C{}, C{}},
              {C{}, C{}, C{}, C{"1002 银行存款"}, C{}, C{113.0}, C{}},
              {C{"2024-02-01"}, C{"记-2"}, C{}, C{"6602 管理费用"}, C{100.0}, C{}, C{}},
              {C{}, C{}, C{}, C{}, C{5.0}, C{}, C{}},           // no subject: skipped
              {C{}, C{}, C{}, C{"1001 库存现金"}, C{}, C{100.005}, C{}},
              {C{"2024-02-03"}, C{"记-3"}, C{}, C{"6602 管理费用"}, C{100.0}, C{}, C{"李四"}},
              {C{}, C{}, C{}, C{"1001 库存现金"}, C{}, C{100.02}, C{}},
              {C{}, C{}, C{"本月合计"}, C{}, C{313.0}, C{313.025}, C{}}};
    voucher::Journal j = voucher::journal_of(rows, kMap);
    ASSERT_TRUE(j.missing.empty());
    EXPECT_EQ(j.entries, 7u);
    ASSERT_EQ(j.vouchers.size(), 3u);
    // 记-1 has 100 + 13 = 113 in debits against 113 in credits.
    EXPECT_DOUBLE_EQ(j.vouchers[0].dr, 113);
    EXPECT_DOUBLE_EQ(j.vouchers[0].cr, 113);
    EXPECT_EQ(j.vouchers[1].by, "张三");  // the preparer carries down too
    // 记-2 differs by 0.005 and passes, while 记-3 differs by 0.02 and is listed.
    EXPECT_EQ(j.unbalanced, std::vector<std::string>{"记-3"});
    ASSERT_EQ(j.months.size(), 2u);
    EXPECT_EQ(j.months[0].name, "2024-01");
    ASSERT_EQ(j.preparers.size(), 2u);
    // The 5 matches 张三's entries: three in 记-1 and two in 记-2.
    EXPECT_DOUBLE_EQ(j.preparers[0].amount, 5);

    Section s = voucher::section(rows, kMap, "某公司");
    EXPECT_EQ(s.label, "账务体检");
    EXPECT_NE(s.html.find("1 张凭证单张不平"), std::string::npos);
    EXPECT_NE(s.html.find("凭证号：记-3。单张凭证借贷必须相等，不平通常是漏行或串行。"), std::string::npos);
    EXPECT_NE(s.html.find("借贷各 0.0 万元，完全相等。"), std::string::npos);  // differ by 0.025
    EXPECT_NE(s.html.find("某公司 · 3 张凭证 · 金额单位万元"), std::string::npos);
}

// Each pair makes a two-line voucher 记-n dated 2024-03-01: a 管理费用 debit line carrying the
// preparer, then a 银行存款 credit line whose blank preparer carries down.
Rows journal(std::initializer_list<std::pair<double, double>> vouchers, const char* by = "王会计") {
    Rows rows{kHead};
    int n = 0;
    for (const auto& [dr, cr] : vouchers) {
        const std::string no = "记-" + std::to_string(++n);
        rows.push_back({C{"2024-03-01"}, C{no}, C{}, C{"6602 管理费用"}, C{dr}, C{}, C{by}});
        rows.push_back({C{}, C{}, C{}, C{"1002 银行存款"}, C{}, C{cr}, C{}});
    }
    return rows;
}

TEST(VoucherJournal, OverallBalanceTolerance) {
    // A total gap of 0.8 still counts as balanced, but 1.5 does not.
    const std::tuple<double, bool> cases[] = {{0.8, true}, {1.5, false}};
    for (const auto& [gap, balanced] : cases) {
        Section s = voucher::section(journal({{1000, 1000 + gap}}), kMap, "x");
        EXPECT_EQ(s.html.find("借贷总额平衡") != std::string::npos, balanced) << gap;
        EXPECT_EQ(s.html.find("借贷总额不平") != std::string::npos, !balanced) << gap;
    }
}

TEST(VoucherJournal, LargeVoucherAndSinglePreparer) {
    Rows ten = journal({{1000000, 1000000}, {100, 100}, {100, 100}, {100, 100}, {100, 100},
                        {100, 100}, {100, 100}, {100, 100}, {100, 100}, {100, 100}});
    Section s = voucher::section(ten, kMap, "x");
    // The median of nine 100s and one 1,000,000 is 100, which shows as 0.0 万, and 1,000,000 / 100
    // = 10000.
    EXPECT_NE(s.html.find("最大一张 100.0 万，是中位数（0.0 万）的 10000 倍。建议单独核对这几张的原始单据。"), std::string::npos);
    // All 20 lines come from the one preparer that the helper sets.
    EXPECT_NE(s.html.find("王会计 一人制单 20 行。缺少复核环节，建议至少做到制单与审核分离。"), std::string::npos);

    Rows nine = journal({{1000000, 1000000}, {100, 100}, {100, 100}, {100, 100}, {100, 100},
                         {100, 100}, {100, 100}, {100, 100}, {100, 100}});
    // The same shape with only nine vouchers raises no large-voucher finding.
    EXPECT_EQ(voucher::section(nine, kMap, "x").html.find("存在异常大额凭证"), std::string::npos);
}

TEST(VoucherJournal, LedgerAndMissingColumns) {
    Rows ledger{{C{"日期"}, C{"凭证号"}, C{"科目"}, C{"借方"}, C{"贷方"}, C{"方向"}, C{"余额"}},
                {C{"2024-01-01"}, C{"记-1"}, C{"1002 银行存款"}, C{500.0}, C{}, C{"借"}, C{500.0}}};
    // Direction and balance headers mark the sheet as a subject ledger, so no per-voucher balance
    // finding appears.
    Section s = voucher::section(ledger, kMap, "x");
    EXPECT_NE(s.html.find("本表是科目明细账"), std::string::npos);
    EXPECT_EQ(s.html.find("单张不平"), std::string::npos);

    Rows no_credit{{C{"日期"}, C{"科目"}, C{"借方"}}, {C{"2024-01-01"}, C{"1002"}, C{1.0}}};
    // With no credit column and an empty mapping, the section names the missing columns instead of
    // checking.
    Section m = voucher::section(no_credit, mapping(0, {}), "x");
    EXPECT_NE(m.html.find("这份序时簿缺少「科目」或「借贷金额」列，暂时无法体检。"), std::string::npos);
    // When every amount is zero, the section gives the no-amount message, and the no-entries text
    // appears exactly once.
    Rows zero{{C{"科目"}, C{"借方"}, C{"贷方"}}, {C{"1002"}, C{0.0}, C{0.0}}};
    EXPECT_NE(voucher::section(zero, mapping(0, {}), "x").html.find("这份序时簿里没有带金额的行。"), std::string::npos);
    EXPECT_EQ(count_of(voucher::section(zero, mapping(0, {}), "x").html, "没读到分录"), 1u);
}

}  // namespace
}  // namespace hj::dash
