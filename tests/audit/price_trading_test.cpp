/*
 * Checks the related-party price workpaper wp_c01, the two-way trading workpaper wp_c03 and their
 * helpers median and spec_text. wp_c01 pools third-party purchase lines by normalised
 * specification and quarter, takes the median price as benchmark and measures each related-party
 * line against it. Candidate parties are kept out of the pool and only counted. wp_c03 totals
 * purchases by seller and sales by buyer per year and gives each party its share on both sides and
 * a verdict. Results are read from the rendered HTML rows and the metrics map, so column order and
 * number formats are part of what is tested.
 */
#include <gtest/gtest.h>

#include "audit/price_trading.hpp"
#include "workpaper_fixtures.hpp"

using namespace hj;
using namespace hj::testing;

namespace {

// Builds one purchase line without an amount field, so wp_c01 orders it by price × quantity.
Record buy(const char* seller, const char* product, double price, double qty, Cell when, const char* no = "N1") {
    return rec({{"seller", txt(seller)}, {"product", txt(product)}, {"price", amount(price)}, {"qty", amount(qty)},
                {"date", when}, {"invoice_no", txt(no)}});
}

// 关联甲 is a confirmed related party and 候选丙 a candidate. Sellers not listed act as third parties,
// as the pool counts below show.
const std::map<std::string, std::string> kStatus = {{"关联甲", "confirmed"}, {"候选丙", "candidate"}};

}  // namespace

// Input is unsorted. An even count averages the two middle values, so {4,1,3,2} gives (2+3)/2 =
// 2.5.
TEST(Median, OddEvenSingle) {
    EXPECT_DOUBLE_EQ(audit::median({20, 10, 12}), 12);
    EXPECT_DOUBLE_EQ(audit::median({12, 10}), 11);
    EXPECT_DOUBLE_EQ(audit::median({7}), 7);
    EXPECT_DOUBLE_EQ(audit::median({4, 1, 3, 2}), 2.5);
}

TEST(SpecText, WhiteSpaceAndCaseOnly) {
    EXPECT_EQ(audit::spec_text("ab 12"), audit::spec_text("AB12"));
    // Spaces are removed, including the full-width U+3000, and letters are upper-cased, full-width
    // ones too, without changing their width. The hyphen stays, so AB-12 and AB12 remain different
    // specifications.
    EXPECT_EQ(audit::spec_text("ａｂ\u300012"), "ＡＢ12");
    EXPECT_NE(audit::spec_text("AB-12"), audit::spec_text("AB12"));
}

TEST(WpC01, ComparesRelatedPricesWithThirdPartyMedian) {
    // A, a and " A " share one specification, so the first-quarter benchmark for A is the median
    // of 10, 12 and 20, which is 12. B has only 10 and 12, giving 11 from two prices, marked WEAK,
    // while three prices give OK. R1 pays 13.2 against 12, 10.00% over, so 1.2 × 100 = 120. R4 in
    // April falls in the second quarter, which has no third-party price. The lines without a
    // product, date or price are not among the 4 related rows counted.
    Table lines = {
        buy("第三方乙", "A", 10, 1, day(2023, 1, 5)),
        buy("第三方乙", "a", 12, 1, day(2023, 2, 5)),
        buy("第三方丁", " A ", 20, 1, day(2023, 3, 5)),
        buy("第三方乙", "B", 10, 1, day(2023, 1, 5)),
        buy("第三方乙", "B", 12, 1, day(2023, 1, 6)),
        buy("关联甲", "A", 12.5, 10, day(2023, 2, 1), "R2"),   // 125: below the marking bound
        buy("关联甲", "A", 13.2, 100, day(2023, 3, 1), "R1"),  // 1320: listed first
        buy("关联甲", "B", 10, 5, day(2023, 1, 9), "R3"),      // benchmark 11 from two prices: WEAK
        buy("关联甲", "A", 13, 1, day(2023, 4, 1), "R4"),      // 2023Q2: no benchmark
        buy("候选丙", "A", 99, 1, day(2023, 1, 1)),            // held out, not in the pool
        buy("关联甲", "", 13, 1, day(2023, 1, 1)),             // no specification: skipped
        buy("关联甲", "A", 13, 1, Cell{}),                     // no date: skipped
        buy("关联甲", "A", 0, 1, day(2023, 1, 1)),             // no price: skipped
    };
    Panel p = audit::wp_c01(ptrs(lines), lookup(kStatus));
    EXPECT_EQ(p.status, "ok");
    // Rows run by line amount, largest first: R1 1320, R2 125, R3 50.
    std::vector<std::vector<std::string>> want = {
        {"<span class=\"mono\">R1</span>", "2023-03-01", "关联甲", "A", "100.00", "13.20", "12.00",
         "<span class=\"bad\">10.00%</span>", "<span class=\"bad\">120.00</span>", "OK"},
        {"<span class=\"mono\">R2</span>", "2023-02-01", "关联甲", "A", "10.00", "12.50", "12.00",
         "<span class=\"\">4.17%</span>", "<span class=\"bad\">5.00</span>", "OK"},
        {"<span class=\"mono\">R3</span>", "2023-01-09", "关联甲", "B", "5.00", "10.00", "11.00",
         "<span class=\"\">-9.09%</span>", "<span class=\"\">-5.00</span>", "WEAK"},
    };
    EXPECT_EQ(table_diff(body_rows(p.html), want), "");
    // The total of 120 is R1 alone. R2's 5.00 excess is shown but not added, and R3's −5.00 is not
    // netted against it.
    EXPECT_NEAR(p.metrics["C01多付金额"].get<double>(), 120.0, 1e-9);
    EXPECT_EQ(p.metrics["C01匹配行数"], 3);
    EXPECT_EQ(p.metrics["C01无基准行数"], 1);
    // One line is held: the candidate 候选丙.
    EXPECT_EQ(p.metrics["C01悬置行数"], 1);
    EXPECT_NE(p.html.find("第三方样本 <b>5</b> 行 / 关联方 <b>4</b> 行；其中 <b>3</b> 行匹配到同规格同期基准，<b>1</b> 行无基准"),
              std::string::npos);
    EXPECT_NE(p.html.find("多付 <b class=\"bad\">120.00</b>。\u3000另有 <b>1</b> 行来自 WP-A01 的待核实候选"), std::string::npos);
    EXPECT_EQ(p.html.find("表内只列金额最大的 60 行"), std::string::npos);
}

TEST(WpC01, CandidateChangesNeitherBenchmarkNorFigures) {
    Table base = {buy("第三方乙", "A", 10, 1, day(2023, 1, 5)), buy("关联甲", "A", 11, 1, day(2023, 1, 9))};
    Table with_candidate = base;
    with_candidate.push_back(buy("候选丙", "A", 1000, 1, day(2023, 1, 5)));
    Panel a = audit::wp_c01(ptrs(base), lookup(kStatus));
    Panel b = audit::wp_c01(ptrs(with_candidate), lookup(kStatus));
    // A candidate at 1000 would move the A median if it joined the pool. Identical rows show it
    // stays out, and only the held count changes.
    EXPECT_EQ(body_rows(a.html), body_rows(b.html));
    EXPECT_EQ(a.metrics["C01悬置行数"], 0);
    EXPECT_EQ(b.metrics["C01悬置行数"], 1);
    // With no held lines, the sentence about candidates is left out.
    EXPECT_EQ(a.html.find("另有 <b>"), std::string::npos);
}

TEST(WpC01, NoThirdPartyPoolMeansMissingData) {
    // Without any third-party line there is nothing to benchmark, so no metrics are produced.
    Panel p = audit::wp_c01(ptrs({buy("关联甲", "A", 11, 1, day(2023, 1, 9))}), lookup(kStatus));
    EXPECT_EQ(p.status, "缺数据");
    EXPECT_TRUE(p.metrics.empty());
    EXPECT_NE(p.html.find("<b>无独立第三方采购样本</b>，本底稿无法定量。"), std::string::npos);
}

TEST(WpC01, PoolWithoutRelatedLinesGivesZeroCounts) {
    // A pool with no related lines is also 缺数据, but unlike the case above, the metrics exist with
    // zero counts and a zero total.
    Panel p = audit::wp_c01(ptrs({buy("第三方乙", "A", 10, 1, day(2023, 1, 5))}), lookup(kStatus));
    EXPECT_EQ(p.status, "缺数据");
    EXPECT_TRUE(body_rows(p.html).empty());
    EXPECT_EQ(p.metrics["C01匹配行数"], 0);
    EXPECT_EQ(p.metrics["C01多付金额"], 0.0);
}

TEST(WpC01, ListsSixtyLargestButTotalsCoverAll) {
    Table lines = {buy("第三方乙", "A", 10, 1, day(2023, 1, 5))};
    // 65 related lines at 11 against a benchmark of 10, with quantities 1 to 65.
    for (int i = 1; i <= 65; ++i) lines.push_back(buy("关联甲", "A", 11, i, day(2023, 1, 9)));
    Panel p = audit::wp_c01(ptrs(lines), lookup(kStatus));
    auto rows = body_rows(p.html);
    ASSERT_EQ(rows.size(), 60u);
    EXPECT_EQ(rows.front()[4], "65.00");  // amount 11 × 65 is the largest
    EXPECT_EQ(p.metrics["C01匹配行数"], 65);
    // The table is cut to 60 rows, but the total still covers every line: 1 + 2 + … + 65 = 2145.
    EXPECT_DOUBLE_EQ(p.metrics["C01多付金额"].get<double>(), 65 * 66 / 2.0);
    EXPECT_NE(p.html.find("\u3000表内只列金额最大的 60 行，完整清单请导出底稿包。"), std::string::npos);
}

// The ordering key is the amount field when it is positive, otherwise price × quantity. SMALL uses
// 5, BIG falls back to 11 × 10 = 110, and ZERO's 0 falls back to 11 × 2 = 22.
TEST(WpC01, AmountFallsBackToPriceTimesQuantityForOrdering) {
    Table lines = {buy("第三方乙", "A", 10, 1, day(2023, 1, 5))};
    Record small = buy("关联甲", "A", 11, 1, day(2023, 1, 9), "SMALL");
    small.set("amount", amount(5));
    Record big = buy("关联甲", "A", 11, 10, day(2023, 1, 9), "BIG");  // no amount: 110
    Record zero = buy("关联甲", "A", 11, 2, day(2023, 1, 9), "ZERO");
    zero.set("amount", amount(0));  // zero amount: 22
    lines.insert(lines.end(), {small, zero, big});
    auto rows = body_rows(audit::wp_c01(ptrs(lines), lookup(kStatus)).html);
    ASSERT_EQ(rows.size(), 3u);
    EXPECT_EQ(rows[0][0], "<span class=\"mono\">BIG</span>");
    EXPECT_EQ(rows[1][0], "<span class=\"mono\">ZERO</span>");
    EXPECT_EQ(rows[2][0], "<span class=\"mono\">SMALL</span>");
}

namespace {

// One trade dated in the middle of the given year. party_field is seller for purchases and buyer
// for sales.
Record trade(const char* party_field, const char* name, double amt, int year) {
    return rec({{party_field, txt(name)}, {"amount", amount(amt)}, {"date", day(year, 6, 1)}});
}

}  // namespace

TEST(WpC03, VerdictThresholds) {
    struct Case {
        double p_share, s_share;
        const char* verdict;
    };
    const Case cases[] = {
        {0.60, 0.55, "<span class=\"gb g-todo\">高度对倒</span>"},
        {0.40, 0.35, "<span class=\"gb g-dir\">显著对倒</span>"},
        {0.60, 0.45, "<span class=\"gb g-dir\">显著对倒</span>"},
        {0.40, 0.20, "双向往来"},
        {0.50, 0.50, "<span class=\"gb g-dir\">显著对倒</span>"},  // "above", not "at"
        {0.30, 0.90, "双向往来"},
        {0.40, 0.00, "单向"},
    };
    // Each case gives 某甲 p_share of a 100 purchase total and s_share of a 100 sales total, with
    // the rest going to another party. 0.50 on both sides is only 显著. 0.30 against 0.90 stays
    // 双向往来, so one large share alone does not raise the verdict. With no sales to 某甲 the verdict
    // is 单向.
    for (const auto& c : cases) {
        Table buys = {trade("seller", "某甲", c.p_share * 100, 2022), trade("seller", "别家", 100 - c.p_share * 100, 2022)};
        Table sells;
        sells.push_back(trade("buyer", "别家乙", 100 - c.s_share * 100, 2022));
        if (c.s_share > 0) sells.push_back(trade("buyer", "某甲", c.s_share * 100, 2022));
        // Column 1 holds the display name and column 7 the verdict.
        auto rows = body_rows(audit::wp_c03(ptrs(buys), ptrs(sells), lookup()).html);
        bool found = false;
        for (const auto& r : rows)
            if (r[1] == "某甲") {
                found = true;
                EXPECT_EQ(r[7], c.verdict) << c.p_share << "/" << c.s_share;
            }
        EXPECT_TRUE(found);
    }
}

TEST(WpC03, RowsAndOrder) {
    Table buys = {
        trade("seller", "某甲", 600, 2022),
        trade("seller", "乙方", 400, 2022),
        trade("seller", "某甲(简称)", 100, 2021),  // same key as 某甲
        trade("seller", "退货", -50, 2021),        // negative counts
        rec({{"seller", txt("无日期")}, {"amount", amount(5)}}),
    };
    Table sells = {trade("buyer", "某甲", 550, 2022), trade("buyer", "丙方", 450, 2022), trade("buyer", "丁方", 400, 2022)};
    // In 2021 the purchase total is 100 − 50 = 50, because the negative return counts, so 某甲(简称)
    // holds 200.00%. 2021 sales total zero and show 0.00%. The dateless line belongs to no year
    // and is absent. In 2022 purchases total 1000 and sales 1400, so 550 / 1400 = 39.29%. The net
    // column is purchases minus sales.
    Panel p = audit::wp_c03(ptrs(buys), ptrs(sells), lookup());
    EXPECT_EQ(p.status, "ok");
    // wp_c03 produces no metrics.
    EXPECT_TRUE(p.metrics.empty());
    std::vector<std::vector<std::string>> want = {
        // 2021: 退货 has P + S ≤ 0 and is left out; one display name (the longer) serves all years.
        {"2021", "某甲(简称)", "100.00", "200.00%", "0.00", "0.00%", "100.00", "单向"},
        // 2022: by the larger amount descending; 丁方 and 乙方 tie at 400 and go by name.
        {"2022", "某甲(简称)", "600.00", "60.00%", "550.00", "39.29%", "50.00", "<span class=\"gb g-dir\">显著对倒</span>"},
        {"2022", "丙方", "0.00", "0.00%", "450.00", "32.14%", "-450.00", "单向"},
        {"2022", "丁方", "0.00", "0.00%", "400.00", "28.57%", "-400.00", "单向"},
        {"2022", "乙方", "400.00", "40.00%", "0.00", "0.00%", "400.00", "单向"},
    };
    EXPECT_EQ(table_diff(body_rows(p.html), want), "");
}

TEST(WpC03, CutsAtEightyRowsAcrossYears) {
    Table buys;
    for (int y = 2020; y <= 2022; ++y)
        for (int i = 0; i < 30; ++i) buys.push_back(trade("seller", ("供应商" + std::to_string(i)).c_str(), 100 + i, y));
    // 90 rows, 30 per year with no sales, are cut to 80 in year order. 2020 and 2021 are complete
    // and 2022 keeps only 20. Within a year rows run by amount, so row 30 is 2021's largest, 129.
    auto rows = body_rows(audit::wp_c03(ptrs(buys), ptrs({}), lookup()).html);
    ASSERT_EQ(rows.size(), 80u);
    EXPECT_EQ(rows.front()[0], "2020");
    EXPECT_EQ(rows.back()[0], "2022");
    EXPECT_EQ(rows[30][1], "供应商29");  // 2021 starts with its largest
}
