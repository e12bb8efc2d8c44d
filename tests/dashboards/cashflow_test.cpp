/*
 * Checks the cash-flow dashboard's prefill: cash from bank statements or a trial balance, payables
 * and loans, receipts planned from receivables aging, monthly payroll, and the rendered page. Each
 * test fills a Load the way the intake router would, mapping each sheet through its intake schema.
 * It then calls the module's readers directly or through prefill, which takes both the best sheet
 * per type and the full per-type groups. Amounts go in as yuan and are checked in 万 with one
 * decimal, so 880000 becomes 88.0.
 */
#include <gtest/gtest.h>

#include <deque>

#include "dashboards/ledger/cashflow.hpp"
#include "intake/adapters.hpp"
#include "intake/schemas.hpp"
#include "ledger_sheet.hpp"

namespace hj::dash::cashflow {
namespace {

using namespace hj::ledger_sheet;

// A load as the router hands it over: sheets recognised by their real headers.
struct Load {
    // A deque, so that each emplace_back leaves earlier rows where they are; a vector could
    // reallocate and leave earlier choices pointing at freed rows.
    std::deque<Rows> store;  // the choices' rows point in here
    Choices best;
    TypeGroups groups;

    // Only the first sheet added for a type becomes its best choice; every sheet, the first
    // included, joins that type's group in the order added. The type must be one find_schema
    // knows, since its result is dereferenced.
    void add(const std::string& type, const std::string& sheet, Rows rows) {
        const Rows& r = store.emplace_back(std::move(rows));
        FieldMapping m = intake::map_schema(r, *intake::find_schema(type));
        if (!find_choice(best, type)) best.push_back(Choice{type, sheet, r, m, 1});
        auto g = std::find_if(groups.begin(), groups.end(), [&](const TypeGroup& x) { return x.type == type; });
        if (g == groups.end()) g = groups.insert(groups.end(), TypeGroup{type, {}});
        g->sheets.push_back(GroupSheet{sheet, r, m});
    }
    // The year and month are fixed at 2025 and 6, so every test reads against the same window.
    Prefill prefill() const { return cashflow::prefill(best, &groups, 2025, 6); }
};

Rows bank(std::initializer_list<std::initializer_list<C>> lines) {
    Rows r = rows({{"交易日期", "摘要", "收入", "支出", "余额", "对方户名"}});
    for (auto& l : lines) r.push_back(row(l));
    return r;
}

TEST(CashflowBank, LatestTransactionAcrossStatementsWhateverTheirOrder) {
    Load load;
    // July exported newest first, with two transactions on its last day; June oldest first.
    load.add("银行对账单", "7月", bank({{"2025-07-31", "付款", _, 100, 880000, "乙"},
                                        {"2025-07-31", "收款", 500, _, 880100, "甲"},
                                        {"2025-07-02", "收款", 1000, _, 879600, "甲"}}));
    load.add("银行对账单", "6月", bank({{"2025-06-01", "收款", 1000, _, 870000, "甲"},
                                        {"2025-06-30", "付款", _, 400, 878600, "乙"}}));
    // 880000 is the balance on the top 07-31 row of the newest-first July sheet; the June sheet,
    // though oldest first and added later, holds only earlier dates and does not win.
    EXPECT_DOUBLE_EQ(bank_cash(load.best, &load.groups), 880000);
    Prefill p = load.prefill();
    // 88.0 is 880000 yuan shown in 万: 880000 / 10000.
    EXPECT_DOUBLE_EQ(p.cash, 88.0);
    EXPECT_EQ(p.source, CashSource::bank);
    EXPECT_NE(body(p, "示例").find("预填 <b>88.0</b> 万（银行流水期末）"), std::string::npos);
}

TEST(CashflowBank, TheBestSheetAloneWithoutGroupsAndNothingWithoutBalances) {
    Load load;
    // The second row has no balance, so the first row's 5000 stands; with no group list, only the
    // best sheet is read.
    load.add("银行对账单", "流水", bank({{"2025-06-01", "收款", 1000, _, 5000, "甲"}, {"2025-06-02", "收款", 1, _, _, "甲"}}));
    EXPECT_DOUBLE_EQ(bank_cash(load.best, nullptr), 5000);  // the last balance that is filled

    Load nobal;
    nobal.add("银行对账单", "流水", rows({{"交易日期", "摘要", "收入", "支出", "对方户名"}, {"2025-06-01", "收款", 1000, _, "甲"}}));
    // Without a 余额 column there is no balance to read, and the result is 0.
    EXPECT_DOUBLE_EQ(bank_cash(nobal.best, &nobal.groups), 0);
}

Rows trial_balance(std::initializer_list<std::initializer_list<C>> accts) {
    Rows r = rows({{"科目编码", "科目名称", "本期发生额借方", "本期发生额贷方", "期末余额借方", "期末余额贷方"}});
    for (auto& a : accts) r.push_back(row(a));
    return r;
}

TEST(CashflowPrefill, TrialBalanceCashPayablesAndLoans) {
    Load load;
    load.add("科目余额表", "余额表", trial_balance({{"1002", "银行存款", 10, 5, 1234567, _},
                                                    {"2202", "应付账款", _, 5, _, 100000},
                                                    {"2001", "短期借款", _, _, _, 500000},
                                                    {"2501", "长期借款", _, _, _, 1000000}}));
    Prefill p = load.prefill();
    EXPECT_EQ(p.source, CashSource::trial_balance);
    // The debit balance of 银行存款, 1234567 yuan, is 123.4567 万, shown rounded as 123.5.
    EXPECT_DOUBLE_EQ(p.cash, 123.5);
    EXPECT_DOUBLE_EQ(p.ap, 10.0);
    // 10.0 万 of 应付账款 spread evenly over three months is 3.33 a month, shown as 3.3.
    EXPECT_DOUBLE_EQ(p.payables[0], 3.3);
    EXPECT_DOUBLE_EQ(p.payables[2], 3.3);
    // Short- and long-term loans add up: 500000 + 1000000 yuan is 150.0 万.
    EXPECT_DOUBLE_EQ(p.loan, 150.0);
    const std::string html = body(p, "示例");
    EXPECT_NE(html.find("id=\"c_cash\" value=\"123.5\""), std::string::npos);
    EXPECT_NE(html.find("现金/银行存款 预填 <b>123.5</b> 万（科目余额货币资金）"), std::string::npos);
    EXPECT_NE(html.find("银行贷款存量 <b>150.0</b> 万 → 偿还计划请按到期日手填"), std::string::npos);
    EXPECT_NE(html.find("应付账款 <b>10.0</b> 万 → 已按 3 个月均摊，请按真实付款排期改"), std::string::npos);
    EXPECT_NE(html.find("id=\"p2\" value=\"3.3\""), std::string::npos);
    // Once cash is found, the warning asking for cash must not appear.
    EXPECT_EQ(html.find("请先填「现金/银行存款」"), std::string::npos);
}

TEST(CashflowPrefill, NothingToGoOn) {
    Load load;
    Prefill p = load.prefill();
    EXPECT_DOUBLE_EQ(p.cash, 0);
    const std::string html = body(p, "示例");
    EXPECT_NE(html.find("请先填「现金/银行存款」"), std::string::npos);
    EXPECT_NE(html.find("预填 <b>0.0</b> 万（未取到，请手填）"), std::string::npos);
    EXPECT_NE(html.find("id=\"c_cash\" value=\"0.0\""), std::string::npos);
    // Every other input is still rendered with a zero value, so the form is complete even with
    // nothing loaded.
    for (const char* id : {"c_accept", "f1", "l3", "cr_total", "cr_used", "r1", "e3"})
        EXPECT_NE(html.find("id=\"" + std::string(id) + "\" value=\"0.0\""), std::string::npos) << id;
}

TEST(CashflowPrefill, ReceiptsPlanFromAging) {
    struct Case {
        double bal, over;
        double r1, r2, r3;
    } cases[] = {
        {1000000, 400000, 72.0, 16.0, 12.0},
        {1000000, 0, 100.0, 0.0, 0.0},
        {1000000, 1500000, 45.0, 60.0, 45.0},  // overdue above the balance: nothing current
    };
    // The expected splits follow one pattern: the current part (balance less overdue, not below
    // zero) lands in the first month, and the overdue amount spreads 30/40/30. For 100万 with 40万
    // overdue: 60 + 12 = 72, then 16, then 12; with 150万 overdue, 45, 60, 45.
    for (const Case& c : cases) {
        Load load;
        load.add("应收账龄", "账龄", rows({{"客户名称", "应收余额", "超期金额", "信用额度"}, {"甲公司", c.bal, c.over, 0}}));
        Prefill p = load.prefill();
        EXPECT_DOUBLE_EQ(p.receipts[0], c.r1) << c.over;
        EXPECT_DOUBLE_EQ(p.receipts[1], c.r2) << c.over;
        EXPECT_DOUBLE_EQ(p.receipts[2], c.r3) << c.over;
    }
    Load load;
    load.add("应收账龄", "账龄", rows({{"客户名称", "应收余额", "超期金额", "信用额度"}, {"甲公司", 1000000, 400000, 0}}));
    EXPECT_NE(body(load.prefill(), "示例").find("应收账款 <b>100.0</b> 万（其中超期 40.0 万）→ 回款已按账龄粗分"),
              std::string::npos);
}

Rows payroll(double pay) {
    return rows({{"姓名", "部门", "应发工资", "实发工资"}, {"张三", "销售", pay, pay * 0.8}, {"李四", "行政", pay, pay * 0.8}});
}

TEST(CashflowPrefill, PayrollOfTheLatestMonth) {
    Load load;
    load.add("工资表", "工资·7月", payroll(20000));
    load.add("工资表", "工资·6月", payroll(10000));
    // Both sheets share the 工资表 type; the July one was added first, so it is also the best choice.
    EXPECT_GT(salary_month(load.best, &load.groups), 0);
    Prefill p = load.prefill();
    Load june;
    june.add("工资表", "工资·6月", payroll(10000));
    // July pays 20000 a head against June's 10000, so its monthly cost is exactly twice June's.
    EXPECT_DOUBLE_EQ(p.sal, 2 * june.prefill().sal);  // July's cost, not June's
    EXPECT_NE(body(p, "示例").find("万/月 → 已填入固定费用"), std::string::npos);
}

TEST(CashflowPrefill, PayrollOfTheLatestBlockOfOneSheet) {
    // One sheet of monthly blocks, each under its own date and header row: July's cost only.
    Load load;
    // Each block starts with a number row and its own header. The expected 12000 is the second
    // block's 应发工资, neither the first block's nor the sum of both.
    load.add("工资表", "2025", rows({{"工资表"}, {45833}, {"姓名", "基本工资", "应发工资"}, {"张三", 9000, 10000},
                                      {}, {45863}, {"姓名", "基本工资", "应发工资"}, {"张三", 9000, 12000}}));
    EXPECT_DOUBLE_EQ(salary_month(load.best, &load.groups), 12000);
}

TEST(CashflowPage, MonthsRollOverTheYear) {
    // Starting in November, the three months run into the next year, so the third is 2026-01.
    std::vector<Month> m = months_from(2025, 11);
    ASSERT_EQ(m.size(), 3u);
    EXPECT_EQ(m[0].label + m[0].key, "11月2025-11");
    EXPECT_EQ(m[2].label + m[2].key, "1月2026-01");
    Prefill p;
    p.months = m;
    // The table header shows the key with a two-digit year, and the title is HTML-escaped.
    EXPECT_NE(body(p, "示例<b>").find("<th>1月<span class=\"cfm\">·</span>26-01</th>"), std::string::npos);
    EXPECT_NE(body(p, "示例<b>").find("示例&lt;b&gt; · 未来 3 个月滚动"), std::string::npos);
}

}  // namespace
}  // namespace hj::dash::cashflow
