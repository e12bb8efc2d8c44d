/*
 * Checks the financial-statement reader. classify decides from a sheet's name or first rows
 * whether it is an income (is), balance (bs) or cash-flow (cf) statement. parse_balance and
 * parse_flat pull item names and amounts from below the header row. health merges all read sheets
 * into per-statement items, conclusions and key figures, which body renders. The builders make
 * sheets shaped like exported statements, with a title row above the header and padded column
 * titles, so the header search is exercised.
 */
#include <gtest/gtest.h>

#include "dashboards/ledger/finstmt.hpp"
#include "ledger_sheet.hpp"

namespace hj::dash::finstmt {
namespace {

using namespace hj::ledger_sheet;
using Pairs = std::vector<std::pair<const char*, double>>;

// A two-half balance sheet: assets on the left, liabilities on the right.
Sheet balance_sheet(const Pairs& assets, const Pairs& liabilities = {}) {
    // Assets fill columns 0 to 3 and liabilities columns 4 to 7 of the same row, so the parser
    // must read both halves. The year-start columns hold 1.0 and 2.0, so reading the wrong column
    // would show.
    Sheet s{"资产负债表", rows({{"资产负债表"},
                                {"资        产", "行次", "期末余额", "年初余额", "负债和所有者权益", "行次", "期末余额",
                                 "年初余额"}})};
    for (std::size_t i = 0; i < std::max(assets.size(), liabilities.size()); ++i) {
        Row r;
        r.resize(8);
        if (i < assets.size()) {
            r.set(0, Text(assets[i].first));
            r.set(1, std::int64_t(i + 1));
            r.set(2, assets[i].second);
            r.set(3, 1.0);
        }
        if (i < liabilities.size()) {
            r.set(4, Text(liabilities[i].first));
            r.set(5, std::int64_t(i + 40));
            r.set(6, liabilities[i].second);
            r.set(7, 2.0);
        }
        s.rows.push_back(r);
    }
    return s;
}

// An income or cash-flow statement: 项目 | 行次 | 本年累计金额 | 本月金额.
Sheet flat(const char* title, const Pairs& items) {
    // The header sits on the third row, under the title and the company line.
    Sheet s{title, rows({{title}, {"编制单位：示例公司"}, {"项        目", "行次", "本年累计金额", "本月金额"}})};
    int n = 1;
    // The month column is a twelfth of the year figure, which makes parse_flat's comparison values
    // easy to check.
    for (auto [name, v] : items) s.rows.push_back(row({name, n++, v, v / 12}));
    return s;
}

TEST(Finstmt, ClassifiesByNameAndFirstRows) {
    struct Case {
        const char* name;
        Rows rows;
        std::optional<std::string> want;
    } cases[] = {
        {"损益表", {}, "is"},
        {"Sheet1", rows({{"利润表"}}), "is"},
        {"Sheet1", rows({{"资产负债表（含利润分配）"}}), "bs"},
        {"利润及资产负债", {}, "bs"},
        {"Sheet1", rows({{_, _, _, _}, {"x", "现金流量表"}}), "cf"},
        {"Sheet1", rows({{_, _, _, _, "现金流量表"}}), std::nullopt},  // fifth cell not looked at
        {"明细", rows({{"客户", "金额"}}), std::nullopt},
    };
    // A name with both 利润 and 资产负债 classifies as bs. The title row decides when the name says
    // nothing, and a title beyond the fourth cell is not seen.
    for (const Case& c : cases) EXPECT_EQ(classify(c.rows, c.name), c.want) << c.name;
}

TEST(Finstmt, BalanceSheetReadsBothHalvesUnderATitleRow) {
    Sheet s = balance_sheet({{"（一）货币资金", 500000}, {"应收账款", 300000}, {"资产总计", 2000000}},
                            {{"短期借款", 100000}, {"负债合计", 1200000}});
    // The header is found on row 1, below the title. Numbering such as （一） is stripped, and items
    // come from the left half first, then the right half.
    Balance b = parse_balance(s.rows);
    EXPECT_EQ(b.header, 1);
    std::vector<std::pair<std::string, double>> want = {
        {"货币资金", 500000}, {"应收账款", 300000}, {"资产总计", 2000000}, {"短期借款", 100000}, {"负债合计", 1200000}};
    EXPECT_EQ(b.items.items(), want);
}

TEST(Finstmt, FlatStatementItemsLoseTheirNumberingButKeepTheirVerbs) {
    Sheet s = flat("利润表", {{"一、营业收入", 1000}, {"减：营业成本", 800}, {"四、净利润", 90}});
    s.rows.push_back(row({"一、营业收入", 7, 5}));  // a repeated name: the first one counts
    s.rows.push_back(row({"（二）其他", 8, _}));     // no amount: not collected
    // Leading ordinals such as 一、 and 四、 are dropped but the 减： prefix stays, so a lookup must
    // include it.
    Flat f = parse_flat(s.rows);
    EXPECT_EQ(f.header, 2);
    std::vector<std::pair<std::string, double>> cur = {{"营业收入", 1000}, {"减：营业成本", 800}, {"净利润", 90}};
    EXPECT_EQ(f.current.items(), cur);
    EXPECT_DOUBLE_EQ(f.comparison.get({"营业收入"}), 1000.0 / 12);
    // get tries each name in turn: 营业成本 alone is absent, and 减：营业成本 holds 800.
    EXPECT_DOUBLE_EQ(f.current.get({"营业成本", "减：营业成本"}), 800);
}

std::vector<std::string> tags(const Health& h) {
    std::vector<std::string> out;
    for (const Conclusion& c : h.conclusions) out.push_back(c.tone + ":" + c.tag);
    return out;
}

TEST(Finstmt, ConclusionsAndTheirBoundaries) {
    // In the case with no 资产总计 or 负债合计, the current totals stand in, giving a debt ratio of
    // 1000000 / 900000, above 0.7.
    struct Case {
        const char* what;
        SheetList sheets;
        std::vector<std::string> want;
    } cases[] = {
        {"profit without cash",
         {flat("利润表", {{"净利润", 1200000}}), flat("现金流量表", {{"经营活动产生的现金流量净额", -300000}})},
         {"bad:账上赚钱，手里没钱"}},
        {"profit with cash",
         {flat("利润表", {{"净利润", 1}}), flat("现金流量表", {{"经营活动现金流量净额", 1}})},
         {"good:利润与现金同向"}},
        {"profit, no cash-flow statement", {flat("利润表", {{"净利润", 1}})}, {}},
        {"loss", {flat("利润表", {{"净利润", -5}})}, {"bad:本期亏损"}},
        {"current ratio 0.90", {balance_sheet({{"流动资产合计", 900000}, {"资产总计", 1e7}}, {{"流动负债合计", 1e6}, {"负债合计", 1e6}})},
         {"bad:短期还债有压力"}},
        {"current ratio 1.00", {balance_sheet({{"流动资产合计", 1e6}, {"资产总计", 1e7}}, {{"流动负债合计", 1e6}, {"负债合计", 1e6}})},
         {"warn:短期偿债偏紧"}},
        {"current ratio 1.50", {balance_sheet({{"流动资产合计", 1.5e6}, {"资产总计", 1e7}}, {{"流动负债合计", 1e6}, {"负债合计", 1e6}})},
         {"good:短期偿债安全"}},
        {"totals found inside 流动资产合计 / 流动负债合计",
         {balance_sheet({{"流动资产合计", 900000}}, {{"流动负债合计", 1000000}})},
         {"bad:短期还债有压力", "bad:负债率偏高"}},
        {"debt ratio exactly 0.7", {balance_sheet({{"资产总计", 100}}, {{"负债合计", 70}})}, {"warn:负债率中等偏高"}},
        {"debt ratio 0.71", {balance_sheet({{"资产总计", 100}}, {{"负债合计", 71}})}, {"bad:负债率偏高"}},
        {"debt ratio exactly 0.5", {balance_sheet({{"资产总计", 100}}, {{"负债合计", 50}})}, {}},
        {"receivables 41 %", {balance_sheet({{"应收账款", 41}, {"资产总计", 100}})}, {"warn:钱大多压在应收上"}},
        {"receivables exactly 40 %", {balance_sheet({{"应收账款", 40}, {"资产总计", 100}})}, {}},
        {"margin 4.9 %", {flat("利润表", {{"营业收入", 1000}, {"营业成本", 951}})}, {"bad:毛利极薄"}},
        {"margin exactly 5 %", {flat("利润表", {{"营业收入", 1000}, {"营业成本", 950}})}, {"warn:毛利偏薄"}},
        {"margin exactly 15 %", {flat("利润表", {{"营业收入", 1000}, {"营业成本", 850}})}, {}},
    };
    // The cases pin the bounds. A current ratio below 1 is bad, exactly 1 is a warning, and 1.5 is
    // good. A debt ratio of 0.5 says nothing, exactly 0.7 warns, and above that is bad.
    // Receivables above 40 % of assets warn. A margin below 5 % is bad, from 5 % a warning, and 15
    // % says nothing. Profit without a cash-flow statement gives no profit-cash verdict.
    for (const Case& c : cases) EXPECT_EQ(tags(health(c.sheets)), c.want) << c.what;
}

TEST(Finstmt, MessagesAndKeyFigures) {
    Health h = health({flat("利润表", {{"一、营业收入", 10000000}, {"减：营业成本", 9000000}, {"四、净利润", 1200000}}),
                       flat("现金流量表", {{"经营活动产生的现金流量净额", -300000}}),
                       balance_sheet({{"货币资金", 80000}, {"流动资产合计", 900000}, {"资产总计", 3000000}},
                                     {{"流动负债合计", 1000000}, {"负债合计", 2400000}})});
    // read lists the statement kinds in the order their sheets came.
    EXPECT_EQ(h.read, (std::vector<std::string>{"利润表", "现金流量表", "资产负债表"}));
    ASSERT_GE(h.conclusions.size(), 3u);
    // Conclusions come in a fixed order: profit against cash, then the current ratio, then the
    // debt ratio. 900000 / 1000000 gives 0.90, and 2400000 / 3000000 gives 80.0 %.
    EXPECT_EQ(h.conclusions[0].message,
              "净利润 120.0 万元，但经营活动现金流是 <b>-30.0 万元</b>（净流出）。钱变成了应收账款或存货，没回到账上。先催收、压库存，别再扩大赊销。");
    EXPECT_EQ(h.conclusions[1].message,
              "流动比率 0.90（流动资产 90.0 万 ÷ 流动负债 100.0 万）。低于 1 意味着一年内到期的债，账上的流动资产不够还，需要安排融资或加快回款。");
    EXPECT_EQ(h.conclusions[2].message, "资产负债率 80.0%（负债 240.0 万 ÷ 资产 300.0 万）。超过 70% 后再融资会变难，利息也会侵蚀利润。");
    std::vector<std::string> figs;
    for (const KeyFigure& k : h.figures) figs.push_back(k.label + "=" + k.value + k.unit + "/" + k.tone);
    // The margin, (10000000 − 9000000) / 10000000 = 10.0 %, is tagged good here; negative
    // operating cash and the two weak ratios are tagged bad.
    EXPECT_EQ(figs, (std::vector<std::string>{"营业收入=1,000.0万元/blue", "毛利率=10.0%/good", "净利润=120.0万元/good",
                                              "经营现金流=-30.0万元/bad", "货币资金=8.0万元/blue", "流动比率=0.90倍/bad",
                                              "资产负债率=80.0%/bad"}));
}

TEST(Finstmt, LaterSheetsReplaceEqualItemsAndNothingReadGivesOnlyTheAlert) {
    Health h = health({flat("利润表", {{"营业收入", 1}}), flat("利润表2", {{"营业收入", 2}})});
    // Both sheets are income statements: the later 营业收入 of 2 replaces the earlier 1, and read
    // names the kind only once.
    EXPECT_EQ(h.is.items().size(), 1u);
    EXPECT_DOUBLE_EQ(h.is.get({"营业收入"}), 2);
    EXPECT_EQ(h.read, std::vector<std::string>{"利润表"});

    // A sheet that classifies but yields no amounts shows only the alert, without the 财务体检
    // section.
    Health none = health({Sheet{"利润表", rows({{"利润表"}, {"说明", "见附件"}})}});
    const std::string html = body(none, "示例公司");
    EXPECT_NE(html.find("没读到科目"), std::string::npos);
    EXPECT_EQ(html.find("财务体检"), std::string::npos);
}

TEST(Finstmt, ColumnsTitledByPeriodReadTheLatestPeriod) {
    Sheet bs{"资产负债表", rows({{"项目", "附注", "2019 年 12 月 31 日 ", "2018 年 12 月 31 日 "},
                                 {"流动资产： ", " ", " ", " "},
                                 {"货币资金 ", " ", 1523366012.45, 1287230115.02},
                                 {"资产总计 ", " ", 4602755477.63, 4100000000.0}})};
    Sheet is{"利润表", rows({{"项目 ", "附注 ", "2018 年度 ", "2019 年度 "},
                             {"一、营业总收入 ", " ", 3120445180.90, 2865330125.44},
                             {"其中：营业收入 ", " ", 3120445180.90, 2865330125.44},
                             {"四、净利润（净亏损以“－”号填列） ", " ", 1000.0, -61733094.54}})};
    // The balance sheet puts its latest period first and the income statement puts it last. In
    // both, the newer year's column is read and the other becomes the comparison. Trailing spaces
    // and the note after 净利润 do not stop the lookups.
    Health h = health({bs, is});
    EXPECT_EQ(h.read, (std::vector<std::string>{"资产负债表", "利润表"}));
    EXPECT_DOUBLE_EQ(h.bs.get({"货币资金"}), 1523366012.45);
    EXPECT_DOUBLE_EQ(h.bs.get({"资产总计"}), 4602755477.63);
    EXPECT_DOUBLE_EQ(h.is.get({"营业收入", "一、营业收入"}), 2865330125.44);
    EXPECT_DOUBLE_EQ(h.is.get({"净利润"}), -61733094.54);
    EXPECT_EQ(parse_flat(is.rows).comparison.get({"营业收入"}), 3120445180.90);
}

TEST(Finstmt, BodyTablesSortByAmountAndEscapeNames) {
    Health h = health({balance_sheet({{"货币资金", 100}, {"存货<A>", -900}, {"预付账款", 0.001}})});
    const std::string html = body(h, "某<公司>");
    // The title is escaped, and 预付账款 at 0.001 does not count as having a balance, which leaves two
    // items.
    EXPECT_NE(html.find("某&lt;公司&gt; · 已读取：资产负债表 · 金额单位万元"), std::string::npos);
    EXPECT_NE(html.find("共 2 个有余额科目，按金额排序"), std::string::npos);
    const std::size_t table = html.find("共 2 个");
    // −900 sorts before 100, so the order goes by the size of the amount regardless of sign.
    EXPECT_LT(html.find("存货&lt;A&gt;", table), html.find("货币资金", table));
    EXPECT_EQ(html.find("存货<A>"), std::string::npos);
}

}  // namespace
}  // namespace hj::dash::finstmt
