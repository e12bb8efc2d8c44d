/*
 * Tests the trial-balance dashboard through its whole pipeline. num parses amount text,
 * locate_cols and settle_sign find flow, balance, direction and code columns, and extract sums
 * accounts into named Buckets by code and name. diagnose and model classify a sheet as full,
 * balance or partial, build turns Buckets into figures, an income statement and health checks for
 * a mode, and build_report and section render HTML. Sheets come from tb, which mimics an exported
 * trial balance, or from ledger_sheet's rows, and buckets lets build be fed exact inputs.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

#include "dashboards/generators.hpp"
#include "dashboards/ledger/kmye.hpp"
#include "ledger_sheet.hpp"

namespace hj::dash::kmye {
namespace {

using namespace hj::ledger_sheet;

// Each cell defaults to _, which num reads as 0, so a case spells out only the columns it uses.
struct Acct {
    C code;
    C name;
    C dr = _;   // year-to-date debit flow
    C cr = _;   // year-to-date credit flow
    C edr = _;  // period-end debit balance
    C ecr = _;  // period-end credit balance
};

// A trial balance as bookkeeping programs export it: a title, a period line, a one-line
// header, an empty current-period flow and the year-to-date flows.
Rows tb(const std::vector<Acct>& accts) {
    // The header is the third row, below a title and a period line, so extract has to find it
    // below the top. Columns run code, name, opening, current-period flows at 4 and 5,
    // year-to-date flows at 6 and 7, and closing balances at 8 and 9.
    Rows r = rows({{"科目余额表"},
                   {"期间：2025年1期至2025年6期"},
                   {"科目编码", "科目名称", "期初余额借方", "期初余额贷方", "本期发生额借方", "本期发生额贷方",
                    "本年累计发生额借方", "本年累计发生额贷方", "期末余额借方", "期末余额贷方"}});
    for (const Acct& a : accts) {
        // Opening balances and the current-period flows are left empty in every row, so only
        // year-to-date flows and closing balances carry values.
        Row x{a.code.cell, a.name.cell, Cell{}, Cell{}, Cell{}, Cell{}, a.dr.cell, a.cr.cell, a.edr.cell, a.ecr.cell};
        r.push_back(x);
    }
    return r;
}

TEST(KmyeNum, ReadsLedgerAmounts) {
    struct Case {
        C in;
        double want;
    } cases[] = {
        {_, 0},          {"", 0},          {"  ", 0},           {1234, 1234},     {12.5, 12.5},
        {"(1,234.5)", -1234.5},            {"（１２．５）", -12.5},             {"¥1,000元", 1000},
        {"￥ 2 000", 2000},                {"12%", 12},         {"abc", 0},       {"－３", -3},
        {"１２万", 0},   {"1e3", 1000},    {"inf", 0},          {"nan", 0},       {"$5", 5},
    };
    // Cases cover parentheses and a full-width minus as negatives, full-width digits, currency
    // signs, inner spaces and separators, a trailing 元 or %, and exponent notation. Non-numbers,
    // inf, nan and a 万-suffixed figure all read as 0.
    for (const Case& c : cases) EXPECT_DOUBLE_EQ(num(c.in.cell), c.want) << cell_text(c.in.cell);
}

// Year-to-date flows win over the current period, and prior-year, opening and comparison columns
// are skipped. 本月借方 is chosen ahead of 借方金额. A blank or plain 贷方 right after 期末余额借方 is taken as
// the closing credit.
TEST(KmyeColumns, FlowColumnsPreferYearToDateAndSkipBalancesAndComparisons) {
    struct Case {
        std::vector<std::string> header;
        int dr, cr, edr, ecr, code;
    } cases[] = {
        {{"科目编码", "科目名称", "本期发生额借方", "本期发生额贷方", "本年累计发生额借方", "本年累计发生额贷方",
          "期末余额借方", "期末余额贷方"},
         4, 5, 6, 7, 0},
        {{"科目代码", "上年同期借方", "期初余额借方", "借方", "贷方", "期末借方", "期末贷方"}, 3, 4, 5, 6, 0},
        {{"科目编号", "本月借方", "去年贷方", "借方金额", "本月贷方"}, 1, 4, -1, -1, 0},
        {{"名称", "余额"}, -1, -1, -1, -1, -1},
        // The merged 期末余额 without a top cell over its last column.
        {{"科目编码", "科目名称", "本期发生借方", "本期发生贷方", "期末余额借方", " 贷方 "}, 2, 3, 4, 5, 0},
        {{"科目编码", "期末余额借方", "贷"}, -1, 2, 1, 2, 0},
        {{"科目编码", "期末余额借方", "贷方金额"}, -1, 2, 1, -1, 0},
    };
    for (const Case& c : cases) {
        Columns got = locate_cols(c.header);
        EXPECT_EQ(got.dr, c.dr) << c.header[1];
        EXPECT_EQ(got.cr, c.cr) << c.header[1];
        EXPECT_EQ(got.edr, c.edr) << c.header[1];
        EXPECT_EQ(got.ecr, c.ecr) << c.header[1];
        EXPECT_EQ(got.code, c.code) << c.header[1];
    }
}

TEST(KmyeExtract, YearToDateRevenueWhenThePeriodColumnIsEmpty) {
    Rows r = tb({{"1002", "银行存款", _, _, 350000, _},
                 {"6001", "主营业务收入", _, 25870000, _, _},
                 {"6401", "主营业务成本", 20000000, _, _, _}});
    // The period flows are empty, so revenue and cost come from the year-to-date columns and cash
    // from the closing debit.
    Buckets b = extract(r);
    EXPECT_DOUBLE_EQ(b["revenue"], 25870000);
    EXPECT_DOUBLE_EQ(b["cost"], 20000000);
    EXPECT_DOUBLE_EQ(b["cash"], 350000);
    Report rep = build(b, "full");
    EXPECT_EQ(rep.figures[0].label, "营业收入");
    // Figures are shown in 万: 25870000 / 10000 = 2587.0.
    EXPECT_DOUBLE_EQ(rep.figures[0].value, 2587.0);
}

TEST(KmyeExtract, ChartsCodesNamesAndContras) {
    struct Case {
        const char* what;
        std::vector<Acct> accts;
        std::vector<std::pair<const char*, double>> want;
    } cases[] = {
        {"both charts: 6xxx only",
         {{"6001", "主营业务收入", _, 1000, _, _}, {"5001", "主营业务收入", _, 700, _, _}},
         {{"revenue", 1000}}},
        {"5xxx alone is used",
         {{"5101", "主营业务收入", _, 700, _, _}, {"5401", "主营业务成本", 300, _, _, _}},
         {{"revenue", 700}, {"cost", 300}}},
        {"5602 by its name; 6711/6801 by code only; 2221 never",
         {{"5101", "主营业务收入", _, 700, _, _},
          {"5602", "管理费用", 80, _, _, _},
          {"5699", "营业外支出", 9, _, _, _},
          {"2221", "应交所得税", _, 50, _, 50}},
         {{"admin_exp", 80}, {"non_op_out", 0}, {"income_tax", 0}}},
        {"6711 and 6801 by code",
         {{"6001", "收入", _, 1000, _, _}, {"6711", "其他支出", 20, _, _, _}, {"6801", "所得税费用", 30, _, _, _}},
         {{"non_op_out", 20}, {"income_tax", 30}}},
        {"1403 less the contra 1471",
         {{"1403", "原材料", _, _, 100000, _}, {"1471", "存货跌价准备", _, _, _, 20000}},
         {{"inventory", 80000}}},
        {"receivables less their allowance; payables on the credit side",
         {{"1122", "应收账款", _, _, 5000, _}, {"1231", "坏账准备", _, _, _, 500}, {"2202", "应付账款", _, _, _, 900}},
         {{"ar", 4500}, {"ap", 900}}},
        {"an account closing on its other side counts against its bucket",
         {{"1001", "库存现金", _, _, _, "48,463.91"},
          {"1002", "银行存款", _, _, "81,986.80", ""},
          {"2202", "应付账款", _, _, 300, 1000}},
         {{"cash", 81986.80 - 48463.91}, {"ap", 700}}},
        {"a fractional code is no code",
         {{1001.0, "库存现金", _, _, 100, _}, {1002, "银行存款", _, _, 200, _}},
         {{"cash", 200}}},
        {"older small chart keeps 5402 as taxes",
         {{"5101", "主营业务收入", _, 1000, _, _}, {"5402", "营业税金及附加", 40, _, _, _}},
         {{"tax_sur", 40}, {"cost", 0}}},
        {"2013 small chart: 5402/5601/5711/5801",
         {{"5001", "主营业务收入", _, 1000, _, _},
          {"5401", "主营业务成本", 500, _, _, _},
          {"5402", "其他业务成本", 40, _, _, _},
          {"5403", "税金及附加", 12, _, _, _},
          {"5601", "销售费用", 60, _, _, _},
          {"5602", "管理费用", 70, _, _, _},
          {"5711", "营业外支出", 8, _, _, _},
          {"5801", "所得税费用", 30, _, _, _}},
         {{"cost", 540}, {"tax_sur", 12}, {"sell_exp", 60}, {"admin_exp", 70}, {"non_op_out", 8}, {"income_tax", 30}}},
    };
    // Each case checks only its listed buckets. A bucket named there but fed by no account reads
    // as 0, for example non_op_out when 5699 is not taken.
    for (const Case& c : cases) {
        Buckets b = extract(tb(c.accts));
        for (auto [bucket, amount] : c.want) EXPECT_DOUBLE_EQ(b[bucket], amount) << c.what << ": " << bucket;
    }
}

TEST(KmyeExtract, SameCodeRowsUseTheUnindentedParent) {
    Rows r = tb({{"6001", "主营业务收入", _, 1000000, _, _},
                 {"6602", "管理费用", 300000, _, _, _},
                 {"6602", "  办公费", 900000, _, _, _},
                 {"6601", "销售费用", 50000, _, _, _},
                 {"6601", "销售费用", 70000, _, _, _},
                 {"6603", "—利息", 5, _, _, _},
                 {"6603", "＊手续费", 7, _, _, _}});
    // For 6602 only the unindented 管理费用 row counts, and the indented 办公费 is ignored even though it
    // is larger. Both 6603 rows start with a mark, so neither is a parent.
    Buckets b = extract(r);
    EXPECT_DOUBLE_EQ(b["admin_exp"], 300000);
    EXPECT_DOUBLE_EQ(b["sell_exp"], 70000);  // two parents: the larger
    EXPECT_DOUBLE_EQ(b["fin_exp"], 7);       // no parent: the larger of all
}

TEST(KmyeExtract, CreditBalanceUnderAMergedHeadWithoutItsLastTopCell) {
    // 期末余额 spans 借方 | 贷方 but only its first cell is stored.
    Rows r = rows({{"科目编码", "科目名称", "本期发生额", _, "期末余额"},
                   {_, _, "借方", "贷方", "借方", "贷方"},
                   {"1002", "银行存款", 500, 200, 3000, _},
                   {"2202", "应付账款", _, 100, _, 8000},
                   {"2001", "短期借款", _, _, _, 50000},
                   {"6001", "主营业务收入", _, 9000, _, _}});
    // The two header rows are read together. Column 5 has no top cell, yet its 贷方 under 期末余额 still
    // yields ap 8000 from the closing credit.
    Buckets b = extract(r);
    EXPECT_DOUBLE_EQ(b["ap"], 8000);
    EXPECT_DOUBLE_EQ(b["cash"], 3000);
    EXPECT_DOUBLE_EQ(b["revenue"], 9000);
}

TEST(KmyeExtract, ReportingCurrencyBeforeOriginalCurrency) {
    Rows r = rows({{"科目编码", "科目名称", "本年累计贷方(原币)", "本年累计贷方(本位币)", "期末借方(原币)", "期末借方(本位币)"},
                   {"1002", "银行存款", _, _, 1000, 7100},
                   {"6001", "主营业务收入", 500, 3550, _, _}});
    // Where both currencies are given, the 本位币 columns win: cash 7100 rather than 1000, revenue
    // 3550 rather than 500.
    Buckets b = extract(r);
    EXPECT_DOUBLE_EQ(b["cash"], 7100);
    EXPECT_DOUBLE_EQ(b["revenue"], 3550);
}

TEST(KmyeExtract, BalanceSideReadFromTheDirectionColumn) {
    // One amount per period and its side: a cash account on the credit side reduces cash,
    // 平 is zero whatever amount stands beside it.
    const Rows one_line = rows({{"科目编码", "科目名称", "期初方向", "期初余额", "本期借方", "本期贷方", "期末方向", "期末余额"},
                                {"1001", "库存现金", "借", 100, _, _, "贷", "48,463.91"},
                                {"1002", "银行存款", "借", 100, _, _, "借", "81,986.80"},
                                {"1122", "应收账款", "借", 700, _, _, "平", 700},
                                {"1231", "坏账准备", "贷", 50, _, _, "贷", 50},
                                {"2202", "应付账款", "贷", 100, _, _, "借", 300},
                                {"2001", "短期借款", "贷", 100, _, _, "贷", 50000}});
    // 1001's 贷 balance subtracts from cash. 1122 on 平 counts 0 despite its 700, so ar is only the
    // allowance, -50. 2202 on 借 makes ap -300.
    const Buckets b = extract(one_line);
    EXPECT_NEAR(b["cash"], 81986.80 - 48463.91, 1e-6);
    EXPECT_DOUBLE_EQ(b["ar"], -50);
    EXPECT_DOUBLE_EQ(b["ap"], -300);
    ASSERT_EQ(b.negative_cash.size(), 1u);
    EXPECT_EQ(b.negative_cash[0].first, "1001 库存现金");
    EXPECT_TRUE(diagnose(one_line).has_endbal);
    // The loans of the cash-flow forecast are read the same way.
    EXPECT_DOUBLE_EQ(closing_side(one_line[6], locate_cols(one_line[0]), 'c'), 50000);
    // The amount beside the side under a merged 期末余额 whose last top cell is missing;
    // balance columns by side win over a direction.
    const Columns tail = locate_cols(std::vector<std::string>{"科目编码", "期末余额方向", "金额"});
    EXPECT_EQ(tail.edir, 1);
    EXPECT_EQ(tail.eamt, 2);
    const Columns sides = locate_cols(std::vector<std::string>{"科目编码", "期末方向", "期末余额", "期末借方", "期末贷方"});
    // The lone 期末余额 column goes unused for the amount because 期末借方 and 期末贷方 are present.
    EXPECT_EQ(sides.eamt, -1);
    EXPECT_EQ(sides.edr, 3);
}

TEST(KmyeExtract, OneSignedBalanceColumnIsReadAsItsSignsSay) {
    // One 期末余额 column without sides: some ledgers print debit balances positive for
    // every account, others each account's balance positive on its own side. The liability
    // accounts tell which; when they disagree nothing is read, and nothing reads as zero.
    struct Case {
        const char* what;
        std::vector<double> closing;  // 1001, 1002, 1122, 1231, 2202, 2001, 2221
        double cash, ar, ap;
        bool read;
    };
    // Debit-positive case: cash -500 + 70000 = 69500. 1231's -1000 is a credit allowance, leaving
    // ar 39000, and 2202's -30000 is ap 30000. The own-side case prints the same balances with
    // liabilities positive and must read the same.
    const std::vector<Case> cases = {
        {"debit positive", {-500, 70000, 40000, -1000, -30000, -50000, -3000}, 69500, 39000, 30000, true},
        {"own side", {-500, 70000, 40000, 1000, 30000, 50000, 3000}, 69500, 39000, 30000, true},
        {"no credit-side balance", {-500, 70000, 40000, 0, 0, 0, 0}, 69500, 40000, 0, true},
        {"liabilities disagree", {-500, 70000, 40000, 1000, -30000, 50000, -3000}, 0, 0, 0, false},
    };
    const char* codes[] = {"1001", "1002", "1122", "1231", "2202", "2001", "2221"};
    for (const Case& k : cases) {
        SCOPED_TRACE(k.what);
        Rows sheet = rows({{"科目编码", "科目名称", "本期借方", "本期贷方", "期末余额"}});
        for (std::size_t i = 0; i < k.closing.size(); ++i) sheet.push_back(row({codes[i], "科目", _, _, k.closing[i]}));
        const Buckets b = extract(sheet);
        EXPECT_DOUBLE_EQ(b["cash"], k.cash);
        EXPECT_DOUBLE_EQ(b["ar"], k.ar);
        EXPECT_DOUBLE_EQ(b["ap"], k.ap);
        // Once the liabilities' signs conflict, no balance is read. balances_missing is filled,
        // has_endbal is false and no negative cash is listed.
        EXPECT_EQ(b.balances_missing.empty(), k.read);
        EXPECT_EQ(diagnose(sheet).has_endbal, k.read);
        EXPECT_EQ(b.negative_cash.size(), k.read ? 1u : 0u);
        // settle_sign fixes the sign reading of the single balance column from the sheet's rows.
        // closing_side then reads 2001's credit balance with the columns it returns.
        const Columns cols = settle_sign(locate_cols(sheet[0]), sheet, 1);
        EXPECT_DOUBLE_EQ(closing_side(sheet[6], cols, 'c'), k.read && k.closing[5] != 0 ? 50000 : 0);
    }
    // Without any period-end balance the balances are missing, not zero.
    const Buckets none = extract(rows({{"科目编码", "科目名称", "本期借方", "本期贷方"}, {"1002", "银行存款", 10, 5}}));
    // Flows alone leave the balances missing rather than zero.
    EXPECT_FALSE(none.balances_missing.empty());
    const Report r = build(none, "full");
    // The cash figure is NaN instead of 0, and a 期末余额未读出 check is added.
    EXPECT_TRUE(std::isnan(r.figures[3].value));  // 货币资金
    EXPECT_TRUE(std::any_of(r.checks.begin(), r.checks.end(), [](const Conclusion& c) { return c.tag == "期末余额未读出"; }));
}

TEST(KmyeExtract, CodeColumnFoundInTheFirstRowsWhenTheHeaderMissesIt) {
    // Both lines are qualifier rows, so the header is the lower line alone and has no code
    // column; the line above it names 科目编码 and serves instead.
    Rows r = rows({{"科目编码", "借方", "贷方", "本表由财务软件导出请勿修改格式谢谢"},
                   {_, "借方", "贷方", "借方", "贷方"},
                   {"1002", 100, 50, 7000, _},
                   {"6001", _, 9000, _, 9000},
                   {"6401", 6000, _, 6000, _}});
    EXPECT_EQ(diagnose(r).n_top, 0);  // the diagnosis looks at the detected header only
    Buckets b = extract(r);
    // The code column comes from the top line, and the lower line's 借方 and 贷方 supply the flows, so
    // revenue is 6001's 9000 credit and cost 6401's 6000 debit.
    EXPECT_DOUBLE_EQ(b["revenue"], 9000);
    EXPECT_DOUBLE_EQ(b["cost"], 6000);
}

TEST(KmyeModel, ModesAndDiagnosis) {
    // A revenue flow makes the model full. A closing cash balance alone makes it balance, while a
    // lone tax liability balance is only partial.
    EXPECT_EQ(model(tb({{"6001", "主营业务收入", _, 10, _, _}})).mode, "full");
    EXPECT_EQ(model(tb({{"1002", "银行存款", _, _, 10, _}})).mode, "balance");
    EXPECT_EQ(model(tb({{"2221", "应交税费", _, _, _, 10}})).mode, "partial");

    Rows detail = rows({{"日期", "凭证号", "摘要", "借方", "贷方", "余额"},
                        {"2025-01-02", "记-1", "收货款", 100, _, 100},
                        {"2025-01-03", "记-2", "付货款", _, 50, 50}});
    // A voucher-level detail sheet has flows but no top-level account codes, so it is only
    // partial.
    Diagnosis d = diagnose(detail);
    EXPECT_TRUE(d.has_flow);
    EXPECT_EQ(d.n_top, 0);
    EXPECT_EQ(model(detail).mode, "partial");

    // The repeated 1002 is listed once in codes, giving two top-level codes.
    Diagnosis full = diagnose(tb({{"1002", "银行存款", _, _, 10, _}, {"1002", "子户", _, _, 1, _}, {"6001", "收", _, 1, _, _}}));
    EXPECT_TRUE(full.has_endbal);
    EXPECT_EQ(full.codes, (std::vector<std::string>{"1002", "6001"}));
    EXPECT_EQ(full.n_top, 2);
}

// Fills Buckets through add without any sheet, so build can be checked against exact amounts.
Buckets buckets(std::initializer_list<std::pair<const char*, double>> v) {
    Buckets b;
    for (auto [k, x] : v) b.add(k, x);
    return b;
}

TEST(KmyeBuild, IncomeStatementAndTaxEstimate) {
    // In 万: revenue 500 less cost 300 less admin 100 is profit 100. Tax is estimated at 25, giving
    // 25, and the net is 75, across 11 lines.
    Report r = build(buckets({{"revenue", 5000000}, {"cost", 3000000}, {"admin_exp", 1000000}}), "full");
    ASSERT_EQ(r.income.size(), 11u);
    EXPECT_EQ(r.income[2].label, "\u3000毛利");
    EXPECT_EQ(r.income[8].label, "四、利润总额≈");
    EXPECT_DOUBLE_EQ(r.income[8].value, 100.0);
    EXPECT_EQ(r.income[9].label, "减：所得税(25%估)");
    EXPECT_DOUBLE_EQ(r.income[9].value, 25.0);
    EXPECT_EQ(r.income[10].kind, "net");
    EXPECT_DOUBLE_EQ(r.income[10].value, 75.0);

    // A loss of 100 - 110 = -10 gets no estimated tax, so the net stays -10.
    Report loss = build(buckets({{"revenue", 1000000}, {"cost", 1100000}}), "full");
    EXPECT_DOUBLE_EQ(loss.income[9].value, 0.0);
    EXPECT_DOUBLE_EQ(loss.income[10].value, -10.0);
    EXPECT_EQ(loss.figures[1].tone, "bad");

    // A booked income_tax replaces the estimate, so labels lose ≈ and 估. The non-operating income
    // line makes 12 lines, profit is 100 + 2 = 102, tax is 5 and the net is 97.
    Report booked = build(buckets({{"revenue", 1000000}, {"non_op_in", 20000}, {"income_tax", 50000}}), "full");
    std::vector<std::string> labels;
    for (const Line& l : booked.income) labels.push_back(l.label);
    EXPECT_EQ(labels, (std::vector<std::string>{"一、营业收入", "减：营业成本", "\u3000毛利", "减：税金及附加",
                                                "减：销售费用", "减：管理费用", "减：财务费用", "三、营业利润",
                                                "加：营业外收入", "四、利润总额", "减：所得税", "五、净利润"}));
    EXPECT_DOUBLE_EQ(booked.income[10].value, 5.0);
    EXPECT_DOUBLE_EQ(booked.income[11].value, 97.0);
}

TEST(KmyeBuild, HealthCheckTriggersAndMessages) {
    // rev 100.0, cost 90.0 (gm 10.0), expenses 25.0, cash 5.0 < ap 8.0, ar 40.0, inventory 35.0.
    Report r = build(buckets({{"revenue", 1000000},
                              {"cost", 900000},
                              {"admin_exp", 250000},
                              {"cash", 50000},
                              {"ap", 80000},
                              {"ar", 400000},
                              {"inventory", 350000}}),
                     "full");
    std::vector<std::string> tags;
    for (const Conclusion& c : r.checks) tags.push_back(c.tone + ":" + c.tag);
    EXPECT_EQ(tags, (std::vector<std::string>{"warn:毛利偏薄", "warn:费用侵蚀", "bad:现金紧张", "warn:应收压钱",
                                              "warn:库存占款"}));
    EXPECT_EQ(r.checks[0].message, "毛利率只有 10.0%，卖 100 块只赚 10 块，费用一波动就可能由盈转亏。");
    EXPECT_EQ(r.checks[2].message, "货币资金 5.0万 < 应付账款 8.0万，短期偿付有压力，需盯紧回款、排期付款。");
    EXPECT_EQ(r.checks[3].message, "应收账款 40.0万，占营收 40%，钱压在客户手里，加快催收。");

    // 100 less 50 is profit 50, less the estimated 12.5 tax is a net of 37.5 万, 37.5% of revenue.
    // This is the only check raised.
    Report good = build(buckets({{"revenue", 1000000}, {"cost", 500000}, {"cash", 10}}), "full");
    ASSERT_EQ(good.checks.size(), 1u);
    EXPECT_EQ(good.checks[0].message, "净利润 37.5万，净利率 37.5%（会计口径，所得税按25%估）。");

    // Boundaries: gm exactly 15 and ar exactly 30 % raise nothing.
    Report edge = build(buckets({{"revenue", 1000000}, {"cost", 850000}, {"ar", 300000}, {"income_tax", 1}}), "full");
    for (const Conclusion& c : edge.checks) EXPECT_EQ(c.tag, "当期盈利");
}

TEST(KmyeBuild, NegativeCashLeadsTheHealthCheckInEveryMode) {
    // 1001 closes on the credit side at 48463.91, so it is listed as negative cash and reduces the
    // cash total.
    Buckets acc = extract(tb({{"1001", "库存现金", _, _, _, 48463.91},
                              {"1002", "银行存款", _, _, 81986.80, _},
                              {"2202", "应付账款", _, _, _, 10000}}));
    ASSERT_EQ(acc.negative_cash.size(), 1u);
    EXPECT_EQ(acc.negative_cash[0].first, "1001 库存现金");
    for (const char* mode : {"full", "balance"}) {
        Report r = build(acc, mode);
        ASSERT_FALSE(r.checks.empty()) << mode;
        // The negative-cash warning comes first in both modes and names the account. -48463.91
        // prints as -4.8万 and the remaining 33522.89 as 3.4万.
        EXPECT_EQ(r.checks[0].tone + ":" + r.checks[0].tag, "bad:现金为负") << mode;
        EXPECT_EQ(r.checks[0].message,
                  "「1001 库存现金」-4.8万 期末余额在贷方，现金不可能是负数；它已从货币资金中扣除，货币资金合计 3.4万。"
                  "多半是收款没入账、付款记重或记错科目，请先核对这些科目再看其他数字。")
            << mode;
    }
    // Without a named negative account, the message reports only the negative total, -20000 as
    // -2.0万.
    Report all_negative = build(buckets({{"cash", -20000}, {"revenue", 100000}}), "full");
    EXPECT_EQ(all_negative.checks[0].message,
              "货币资金合计为 -2.0万。多半是收款没入账、付款记重或记错科目，请先核对这些科目再看其他数字。");
}

TEST(KmyeBuild, BalanceModeReplacesFiguresStatementAndChecks) {
    // In balance mode a banner is set and the figures become five balance items, with cash 1234567
    // shown as 123.5. The income statement shrinks to a not-computable line, and 数据不完整 is the only
    // check.
    Report r = build(buckets({{"cash", 1234567}, {"ap", 20000}}), "balance");
    EXPECT_TRUE(r.banner);
    std::vector<std::string> labels;
    for (const Figure& f : r.figures) labels.push_back(f.label + "/" + f.tone);
    EXPECT_EQ(labels, (std::vector<std::string>{"货币资金/blue", "应收账款/warn", "应付账款/warn", "存货/blue",
                                                "预付账款/blue"}));
    EXPECT_DOUBLE_EQ(r.figures[0].value, 123.5);
    ASSERT_EQ(r.income.size(), 2u);
    EXPECT_EQ(r.income[1].label, "利润表不可计算");
    ASSERT_EQ(r.checks.size(), 1u);
    EXPECT_EQ(r.checks[0].tag, "数据不完整");
}

}  // namespace
}  // namespace hj::dash::kmye

namespace hj::dash::kmye {
namespace {

using namespace hj::ledger_sheet;

bool has(const std::string& hay, const std::string& needle) { return hay.find(needle) != std::string::npos; }

TEST(KmyePages, FullPageAndItsDashboardTab) {
    Rows r = tb({{"1002", "银行存款", _, _, 50000, _},
                 {"2202", "应付账款", _, _, _, 80000},
                 {"6001", "主营业务收入", _, 1000000, _, _},
                 {"6401", "主营业务成本", 900000, _, _, _}});
    // The company name is HTML-escaped in the footer line. Revenue 100 less cost 90 gives profit
    // 10, the estimated tax is 2.5, and the net is 7.5.
    const std::string page = build_report(r, "示例<公司>", "2025年6月");
    EXPECT_TRUE(has(page, "🔒 由「示例&lt;公司&gt;」科目余额表本地自动生成 · 2025年6月 · 数据不出本机"));
    EXPECT_TRUE(has(page, "<div class=\"alert warn\"><b>🟡 毛利偏薄</b>"));
    EXPECT_TRUE(has(page, "<div class=\"alert bad\"><b>🔴 现金紧张</b>"));
    EXPECT_TRUE(has(page, "<div class=\"card kpi\"><div class=\"lab\">营业收入</div><div class=\"val t-blue\">100.0</div>"));
    EXPECT_TRUE(has(page, "利润表 <small>（会计口径·万元）</small>"));
    EXPECT_TRUE(has(page, "<tr class=\"net\"><td>五、净利润</td><td class=\"num\">7.5</td></tr>"));

    // section returns an embeddable fragment that starts with <style> and sits in a kmyew div,
    // with no page wrapper, header or closing body.
    Section s = section(r, "示例公司");
    EXPECT_EQ(s.label, "利润与资金");
    EXPECT_EQ(s.html.rfind("<style>", 0), 0u);
    EXPECT_TRUE(has(s.html, "<div class=\"kmyew\">"));
    EXPECT_FALSE(has(s.html, "class=\"wrap\""));
    EXPECT_FALSE(has(s.html, "<header"));
    EXPECT_FALSE(has(s.html, "</body>"));
    EXPECT_TRUE(has(s.html, "经营体检结论 · 老板必看"));
    EXPECT_EQ(model_mode(r, "示例公司"), "full");
}

TEST(KmyePages, BalancePageGuidancePageAndPartialTab) {
    // A sheet with only closing balances gets the balance page, with its banner and an
    // incomplete-data check.
    const std::string bal = build_report(tb({{"1002", "银行存款", _, _, 50000, _}}), "示例公司");
    EXPECT_TRUE(has(bal, "<b>🟡 仅期末余额</b> 此表只有期末余额、缺「本期发生额」，<b>无法计算利润表</b>；"));
    EXPECT_TRUE(has(bal, "<b>🟡 数据不完整</b>"));

    struct Case {
        Rows rows;
        const char* reason;
        const char* tab_reason;
    } cases[] = {
        {rows({{"科目编码", "科目名称", "方向", "说明"}, {"1002", "银行存款", "借", "x"}, {"2221", "应交税费", "贷", "y"}}),
         "本表未检测到「期末余额」或「本期发生额」列。", "本表未检测到「期末余额」或「本期发生额」列。"},
        {rows({{"日期", "凭证号", "摘要", "借方", "贷方", "余额"}, {"2025-01-02", "记-1", "收货款", 100, _, 100}}),
         "本表未检测到标准一级科目（如 1002 银行存款、6001 主营业务收入），多为某一往来科目的明细导出。",
         "本表缺少经营分析所需的收入/成本发生额。"},
        {tb({{"2221", "应交税费", _, _, _, 10}}), "本表只有部分科目的期末余额，缺少经营分析所需的收入/成本发生额。",
         "本表缺少经营分析所需的收入/成本发生额。"},
    };
    for (const Case& c : cases) {
        ASSERT_EQ(model_mode(c.rows, "示例公司"), "partial") << c.reason;
        const std::string page = build_report(c.rows, "示例公司", "本期");
        EXPECT_TRUE(has(page, c.reason)) << c.reason;
        EXPECT_TRUE(has(page, "<title>策览 · 需要完整的表</title>"));
        EXPECT_TRUE(has(page, "<b>完整的《发生额及余额表》</b>"));
        Section s = section(c.rows, "示例公司");
        EXPECT_TRUE(has(s.html, "<b>这份科目余额表还差点料</b> " + std::string(c.tab_reason))) << c.reason;
        EXPECT_TRUE(has(s.html, "财务体检"));
        EXPECT_TRUE(has(s.html, "给财务发这句话就行：「麻烦导一份完整的《发生额及余额表》"));
    }
}

}  // namespace
}  // namespace hj::dash::kmye
