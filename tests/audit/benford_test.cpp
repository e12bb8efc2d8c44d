#include <gtest/gtest.h>

#include <cmath>

#include "audit/benford.hpp"
#include "workpaper_fixtures.hpp"

using namespace hj;
using namespace hj::testing;

TEST(Benford, FirstTwoDigits) {
    struct Case {
        double in;
        std::optional<int> want;
    };
    const Case cases[] = {
        {1234.5, 12}, {0.05, 50}, {5, 50}, {10, 10}, {99.99, 99}, {0.00123, 12}, {1e-11, std::nullopt},
        {1e-10, std::nullopt},  // "0.0000000001" leaves a single digit
        {1.5e-9, 15},
    };
    for (const auto& c : cases) EXPECT_EQ(audit::first_two_digits(c.in), c.want) << c.in;
}

TEST(Benford, TableAndMadBounds) {
    const auto& t = audit::benford_table();
    double sum = 0;
    for (double e : t) sum += e;
    EXPECT_NEAR(sum, 1.0, 1e-12);
    EXPECT_DOUBLE_EQ(t[0], std::log10(1.1));

    struct Case {
        std::optional<double> mad;
        const char* verdict;
    };
    const Case cases[] = {{std::nullopt, "样本不足(<300)，不出结论"}, {0.006, "接近一致"}, {0.0061, "可接受"},
                          {0.012, "可接受"}, {0.0121, "临界，建议提高抽样"}, {0.015, "临界，建议提高抽样"},
                          {0.0151, "不一致：优先人工抽查"}};
    for (const auto& c : cases) EXPECT_STREQ(audit::benford_verdict(c.mad), c.verdict);

    std::array<long long, 90> all_ten{};
    all_ten[0] = 400;
    double expect = 0;
    for (std::size_t i = 0; i < 90; ++i) expect += std::fabs((i == 0 ? 1.0 : 0.0) - t[i]);
    EXPECT_NEAR(audit::benford_mad(all_ten, 400), expect / 90, 1e-15);
}

namespace {

Record voucher(const char* subject, Cell debit, Cell credit) {
    return rec({{"subject", txt(subject)}, {"debit_amt", debit}, {"credit_amt", credit}});
}

}  // namespace

TEST(WpE08, ThresholdOrderingAndAmounts) {
    Table j;
    // 300 whole thousands: a verdict, share 100 % marked, sorted first.
    for (int i = 0; i < 300; ++i) j.push_back(voucher("其他应付款", amount(1000.0 * (i % 3 + 1)), Cell{}));
    // 299 amounts close to the law: too few pairs.
    for (int i = 0; i < 299; ++i) j.push_back(voucher("管理费用", amount(std::pow(10.0, 1 + (i + 0.5) / 299.0 * 2)), Cell{}));
    // Credit taken when the debit is zero; a negative debit drops the line.
    j.push_back(voucher("银行存款", amount(0), amount(500)));
    j.push_back(voucher("银行存款", amount(-100), amount(100)));
    j.push_back(voucher("", txt("abc"), amount(2000)));
    Panel p = audit::wp_e08(j);
    EXPECT_EQ(p.status, "ok");
    auto rows = body_rows(p.html);
    ASSERT_EQ(rows.size(), 4u);
    EXPECT_EQ(rows[0][0], "其他应付款");
    EXPECT_EQ(rows[0][1], "300");
    EXPECT_EQ(rows[0][3], "不一致：优先人工抽查");
    EXPECT_EQ(rows[0][4], "<span class=\"bad\">100.0%</span>");
    EXPECT_EQ(rows[1][0], "未分类");  // one whole thousand of one: 100 %, no MAD
    EXPECT_EQ(rows[1][2], "—");
    EXPECT_EQ(rows[2][0], "管理费用");  // 0 %, equal to 银行存款 but first seen
    EXPECT_EQ(rows[2][1], "299");
    EXPECT_EQ(rows[2][2], "—");
    EXPECT_EQ(rows[2][3], "样本不足(<300)，不出结论");
    EXPECT_EQ(rows[2][4], "<span class=\"\">0.0%</span>");
    EXPECT_EQ(rows[3][0], "银行存款");
    EXPECT_EQ(rows[3][1], "1");
}

TEST(WpE08, MadOrdersEqualThousandSharesAndCutsAtForty) {
    Table j;
    for (int s = 0; s < 45; ++s)
        for (int i = 0; i < 300; ++i) {
            // Subject s puts its pairs on s + 1 distinct leading values: fewer values, larger MAD.
            double v = 10 + (i % (s + 1)) + 0.5;
            j.push_back(voucher(("科目" + std::to_string(s)).c_str(), amount(v), Cell{}));
        }
    auto rows = body_rows(audit::wp_e08(j).html);
    ASSERT_EQ(rows.size(), 40u);
    EXPECT_EQ(rows[0][0], "科目0");
    double prev = 1;
    for (const auto& r : rows) {
        double mad = std::stod(r[2]);
        EXPECT_LE(mad, prev) << r[0];
        prev = mad;
    }
}
