// The trade tabs the way an owner meets them: realistic trading-company workbooks (written
// by tests/fixtures/dashboards/make_trade_fixtures.py) through the reader, recognition and
// router into one report page and its summary file.
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include "analysis_fixtures.hpp"
#include "core/json.hpp"
#include "dashboards/analysis/analysis.hpp"

namespace hj {
namespace {

const std::filesystem::path FIXTURES = std::filesystem::path(HJ_TEST_DIR) / "fixtures" / "dashboards";

std::string slurp(const std::filesystem::path& p) {
    std::ifstream in(p, std::ios::binary);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

class TradeFiles : public test::TempDirTest {
protected:
    // The report and its summary for the named fixture files.
    std::pair<std::string, Json> analyze(const std::vector<std::string>& names) {
        std::vector<std::filesystem::path> paths;
        for (const auto& n : names) paths.push_back(FIXTURES / n);
        const auto result = dash::analyze_many(paths, [](const std::string&) {}, work);
        EXPECT_TRUE(result.report);
        if (!result.report) return {};
        std::filesystem::path summary = *result.report;
        summary.replace_extension(".summary.json");
        return {slurp(*result.report), Json::parse(slurp(summary))};
    }
};

std::vector<std::string> tabs_of(const Json& summary) {
    std::vector<std::string> out;
    for (const auto& t : summary["tabs"]) out.push_back(t.get<std::string>());
    return out;
}

bool has_tab(const Json& summary, const std::string& tab) {
    for (const auto& t : tabs_of(summary))
        if (t == tab) return true;
    return false;
}

TEST_F(TradeFiles, TradingCompanyFilesGiveTheTradeTabsAndTheSummaryKeyFigures) {
    const auto [html, summary] =
        analyze({"毛利台账_有毛利列.xlsx", "进口采购台账.xlsx", "内贸采购台账.xlsx", "应收账龄.xlsx", "库存表.xlsx"});
    const auto tabs = tabs_of(summary);
    ASSERT_GE(tabs.size(), 4u);
    EXPECT_EQ(tabs[0], "总览驾驶舱");
    // The trade tabs in the router's order, wherever the other generators put theirs.
    std::vector<std::string> trade;
    for (const auto& t : tabs)
        if (t == "总览驾驶舱" || t == "盈利分析" || t == "客户" || t == "采购/汇率") trade.push_back(t);
    EXPECT_EQ(trade, (std::vector<std::string>{"总览驾驶舱", "盈利分析", "客户", "采购/汇率"}));

    // Numbers stay numbers for the margin figures; amounts are the page's 万元 texts.
    std::vector<std::string> labels;
    for (const auto& k : summary["kpi"]) {
        const std::string label = k["label"].get<std::string>();
        labels.push_back(label);
        const bool number = label == "会计毛利" || label == "毛利率" || label == "亏损单占比";
        EXPECT_EQ(k["value"].is_number(), number) << label;
    }
    EXPECT_EQ(labels, (std::vector<std::string>{"营业收入", "营业成本", "会计毛利", "毛利率", "亏损单占比", "应收超期",
                                                "21天以上超期", "库存占款", "库存60天+", "外贸未锁汇"}));

    // The company that buys, sells and owes at once, and the contract detail's rankings.
    EXPECT_NE(html.find("关联方专项 · 三向绑定"), std::string::npos);
    EXPECT_NE(html.find("★华东贸易有限公司"), std::string::npos);
    EXPECT_NE(html.find("部门销售额 TOP12"), std::string::npos);
    EXPECT_NE(html.find("华东销售部"), std::string::npos);
    EXPECT_NE(html.find("汇率敞口（外贸）"), std::string::npos);
}

TEST_F(TradeFiles, LedgerWithoutGrossColumnAndPlainListMakeProfitAndCustomerTabs) {
    for (const char* file : {"销售明细_无毛利列.xlsx", "销售清单.xlsx"}) {
        const auto [html, summary] = analyze({file});
        EXPECT_TRUE(has_tab(summary, "盈利分析")) << file;
        EXPECT_TRUE(has_tab(summary, "客户")) << file;
        EXPECT_FALSE(has_tab(summary, "总览驾驶舱")) << file;  // one business area only
        EXPECT_NE(html.find("月度销售 / 毛利率趋势"), std::string::npos) << file;
        EXPECT_NE(html.find("客户集中度（帕累托 ABC）"), std::string::npos) << file;
    }
}

}  // namespace
}  // namespace hj
