// The operational tabs on realistic client files (tests/fixtures/dashboards/ops, written by
// make_ops_fixtures.py): read by the workbook reader, recognised, then generated, as the
// analysis does.
#include <gtest/gtest.h>

#include <filesystem>

#include "dashboards/ops/bank.hpp"
#include "dashboards/ops/payroll.hpp"
#include "dashboards/ops/voucher.hpp"
#include "intake/adapters.hpp"
#include "intake/router.hpp"

namespace hj::dash {
namespace {

const std::filesystem::path kDir = std::filesystem::path(HJ_TEST_DIR) / "fixtures/dashboards/ops";

struct Loaded {
    SheetList sheets;
    intake::FieldMapping mapping;
};

Loaded load(const char* name, const char* type) {
    Loaded l{intake::read_all_sheets(kDir / name), {}};
    EXPECT_FALSE(l.sheets.empty()) << name;
    if (l.sheets.empty()) return l;
    intake::Detection d = intake::detect_type(l.sheets.front().rows, name);
    EXPECT_EQ(d.type.value_or(""), type) << name;
    l.mapping = d.mapping;
    return l;
}

TEST(OpsFiles, NewestFirstStatementKeepsItsOpeningBalance) {
    Loaded l = load("银行对账单_倒序导出_2024Q2.xlsx", "银行对账单");
    ASSERT_FALSE(l.sheets.empty());
    bank::Statement st = bank::statement_of(l.sheets.front().rows, l.mapping);
    EXPECT_EQ(st.records, 150u);
    EXPECT_NEAR(st.opening, 385000, 0.005);
    EXPECT_NEAR(st.closing, st.opening + st.in - st.out, 0.01);
}

TEST(OpsFiles, TwoLevelPayrollKeepsNumbersOutOfTheSums) {
    Loaded l = load("工资表_两级表头_2024年7月.xlsx", "工资表");
    ASSERT_FALSE(l.sheets.empty());
    std::vector<payroll::Person> people = payroll::people_of(l.sheets.front().rows, l.mapping);
    ASSERT_EQ(people.size(), 24u);
    EXPECT_FALSE(payroll::looks_broken(people));
    // Personal share 8% + 2% + 7% of base pay, employer share 16% + 8% + 7%: the two-level
    // header must put each column on its side, so cost − gross is the employer share.
    for (const payroll::Person& p : people) {
        const double corp = p.cost - p.gross;
        EXPECT_NEAR((p.social - corp) / corp, 17.0 / 31.0, 0.001) << p.name;
    }
}

TEST(OpsFiles, FilledDownJournal) {
    Loaded l = load("凭证序时簿_2024年1-3月.xlsx", "凭证序时簿");
    ASSERT_FALSE(l.sheets.empty());
    voucher::Journal j = voucher::journal_of(l.sheets.front().rows, l.mapping);
    EXPECT_EQ(j.vouchers.size(), 40u);
    EXPECT_EQ(j.unbalanced, std::vector<std::string>{"记-23"});
    EXPECT_EQ(j.preparers.size(), 2u);
}

}  // namespace
}  // namespace hj::dash
