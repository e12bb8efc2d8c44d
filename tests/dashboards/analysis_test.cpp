// The analysis router's choices before any generator runs (merging, the latest month,
// purchase sheets, the notes), the pages it writes without generators, and hostile names.
#include <gtest/gtest.h>

#include <regex>

#include "analysis_fixtures.hpp"
#include "dashboards/analysis/analysis.hpp"
#include "dashboards/analysis/names.hpp"
#include "dashboards/analysis/plan.hpp"
#include "dashboards/analysis/recognition_page.hpp"
#include "dashboards/analysis/report_files.hpp"
#include "dashboards/analysis/report_name.hpp"
#include "intake/encryption.hpp"
#include "intake/zip_archive.hpp"

namespace {

using namespace hj;
using namespace hj::test;
using dash::detail::Plan;

// Collects every progress line the code under test emits, so a test can look for one exact line
// with has(). fn() captures this, so the Logged must outlive any call that still logs through the
// returned function.
struct Logged {
    std::vector<std::string> lines;
    dash::ProgressLog fn() {
        return [this](const std::string& s) { lines.push_back(s); };
    }
    bool has(const std::string& line) const { return std::find(lines.begin(), lines.end(), line) != lines.end(); }
};

// Runs only the planning step, on views of the sheets, with label in place of a file name. No
// generator runs and nothing is written to disk.
Plan plan(const SheetList& sheets, Logged& log, const char* label = "a.xlsx") {
    return dash::detail::plan_sheets(dash::detail::views_of(sheets), label, log.fn());
}

// choice_at returns SIZE_MAX for a type that was not recognised. The EXPECT then fails with the
// type named, and best.at throws instead of reading out of range.
const dash::Choice& choice(const Plan& p, const char* type) {
    std::size_t c = p.choice_at(type);
    EXPECT_NE(c, SIZE_MAX) << type;
    return p.best.at(c);
}

// Two sheets hold identical rows and a third holds another stretch. The merged choice has 1
// header, 3 rows and 4 rows, 8 in all, so the duplicate's rows go in once. The log still counts 3
// sheets, and the note lists all three names in sheet order. Passing true to multi_sheet_note asks
// for the merged wording, which carries the "good" alert class.
TEST(AnalysisPlan, SameStatementTwiceIsMergedOnceAndStillNamedInTheNote) {
    Rows first = bank_rows(3, 1000), other = bank_rows(4, 7000);
    SheetList sheets{{"流水", first}, {"流水 (副本)", first}, {"二月流水", other}};
    Logged log;
    Plan p = plan(sheets, log);
    const dash::Choice& bank = choice(p, "银行对账单");
    EXPECT_EQ(bank.rows.size(), 1u + 3 + 4);  // header, the statement once, the other stretch
    EXPECT_TRUE(p.merged.count("银行对账单"));
    EXPECT_TRUE(log.has("银行对账单：3 张表合并分析")) << testing::PrintToString(log.lines);
    std::string note = dash::detail::multi_sheet_note(p, "银行对账单", true);
    EXPECT_NE(note.find("alert good"), std::string::npos);
    EXPECT_NE(note.find("已合并 3 张表"), std::string::npos);
    EXPECT_NE(note.find("流水、流水 (副本)、二月流水"), std::string::npos);
}

// invoice_rows gives a different layout for each argument, so these three sheets cannot be joined.
// The plan picks 12月 over 2月 and 1月, so month numbers are compared as numbers and not by sheet
// order or as text. With false, the note is a warning that names the sheets left out.
TEST(AnalysisPlan, MonthSheetsOfDifferentLayoutsUseTheLatestMonth) {
    SheetList sheets{{"1月", invoice_rows(0)}, {"12月", invoice_rows(1)}, {"2月", invoice_rows(2)}};
    Logged log;
    Plan p = plan(sheets, log);
    EXPECT_FALSE(p.merged.count("发票明细"));
    EXPECT_EQ(choice(p, "发票明细").sheet, "12月");
    EXPECT_TRUE(log.has("发票明细：3 张表，只用「12月」")) << testing::PrintToString(log.lines);
    std::string note = dash::detail::multi_sheet_note(p, "发票明细", false);
    EXPECT_NE(note.find("alert warn"), std::string::npos);
    EXPECT_NE(note.find("这一类有 3 张表，本板块只用了「12月」"), std::string::npos);
    EXPECT_NE(note.find("这几张表的列结构不一致，接不到一起，所以没有合并。想看其他几张，请单独导入：1月、2月"),
              std::string::npos);
}

TEST(AnalysisPlan, SheetsWithoutMonthsKeepTheBestScore) {
    // The middle sheet maps the most fields; a month-less sheet never wins by coming last.
    SheetList sheets{{"甲", invoice_rows(2)}, {"乙", invoice_rows(1)}, {"丙", invoice_rows(0)}};
    // This Logged is reused for the second plan below, so its lines pile up. Only the first plan's
    // line is checked here.
    Logged log;
    Plan p = plan(sheets, log);
    EXPECT_EQ(choice(p, "发票明细").sheet, "乙");
    EXPECT_TRUE(log.has("发票明细：3 张表，只用「乙」"));
    // A snapshot type is never added up, even with one layout; the note says why.
    Rows stock{{T("品名"), T("数量"), T("金额")}, {T("钢板"), N(3), N(300)}, {T("铝材"), N(2), N(80)}};
    // Both stock sheets share one layout, so nothing blocks a merge. Still, the later year-month
    // is kept alone, and the note gives the snapshot reason instead of the layout reason.
    SheetList two{{"库存 2025年06月", stock}, {"库存 2025年05月", stock}};
    Plan q = plan(two, log, "库存.xlsx");
    EXPECT_EQ(choice(q, "库存表").sheet, "库存 2025年06月");
    EXPECT_NE(dash::detail::multi_sheet_note(q, "库存表", false).find("这类是某个时点的余额"), std::string::npos);
}

TEST(AnalysisPlan, APurchaseNameAloneDoesNotMakeAPurchaseSheet) {
    Rows supplier_notes{{T("供应商"), T("备注")}, {T("丙厂"), T("按月结")}};
    Rows purchase_list{{T("物料"), T("数量"), T("单价"), T("金额")}, {T("螺丝"), N(10), N(0.5), N(5)}};
    SheetList sheets{{"采购流水", bank_rows(3)}, {"采购备忘", supplier_notes}, {"采购台账", purchase_list},
                     {"杂项", supplier_notes}, {"空表", {}}};
    Logged log;
    Plan p = plan(sheets, log);
    // One purchase word in its header: recognised by its content, not taken by its name.
    EXPECT_EQ(choice(p, "银行对账单").sheet, "采购流水");
    // Five sheets go in. The first is taken as a bank statement, two are set apart as purchases
    // and one is unused. The empty sheet is counted in neither list and is left out of non_empty,
    // which is 4. 杂项 has the same rows as 采购备忘 but no purchase word in its name, so it lands in
    // unused.
    ASSERT_EQ(p.purchases.size(), 2u);
    EXPECT_EQ(p.purchases[0].name, "采购备忘");  // nothing recognised, so its name decides
    EXPECT_EQ(p.purchases[1].name, "采购台账");  // its name and two purchase words
    EXPECT_EQ(p.unused, std::vector<std::string>{"杂项"});
    EXPECT_EQ(p.non_empty, 4u);
    EXPECT_TRUE(log.has("识别到 1 类：银行对账单"));
    EXPECT_TRUE(log.has("未能识别 1 张表：杂项"));
}

// One bank sheet plus 9 junk sheets whose names are markup: 10 in all, 1 analysed and 9 unused.
// The notice must print those names and the two failed tab names as escaped text only.
TEST(AnalysisPlan, NoticeNamesUnusedSheetsAndFailedTabsAsTextOnly) {
    SheetList sheets{{"流水", bank_rows(2)}};
    Rows junk{{T("x"), T("y")}, {T("1"), T("2")}};
    for (int i = 0; i < 9; ++i) sheets.push_back({"<img src=x onerror=alert(" + std::to_string(i) + ")>", junk});
    Logged log;
    Plan p = plan(sheets, log);
    std::string warning = dash::mixed_company_warning({"甲有限公司_流水.xlsx", "乙有限公司_流水.xlsx"});
    std::string html = dash::detail::notice(p, {"现金流预测", "<b>资金链</b>"}, warning);
    // rfind with a start of 0 can only match at index 0, so this is a starts-with check.
    EXPECT_EQ(html.rfind(warning, 0), 0u) << "the warning comes first";
    EXPECT_NE(html.find("有 9 张表没用上"), std::string::npos);
    EXPECT_NE(html.find("本次导入共 10 张表，认出并分析了 1 张；没认出来的："), std::string::npos);
    EXPECT_NE(html.find("&lt;img src=x onerror等。若其中"), std::string::npos) << html;  // 8 names cut to 18, then 等
    EXPECT_NE(html.find("2 个板块没能生成"), std::string::npos);
    EXPECT_NE(html.find("现金流预测、&lt;b&gt;资金链&lt;/b&gt;。这是软件的问题"), std::string::npos);
    EXPECT_EQ(html.find("<img"), std::string::npos);
}

// Nothing is recognised, so analyze_sheets writes the recognition page under a fixed name in work
// and leaves label empty. Both the sheet name and the file label are markup, and the page must
// show them escaped.
TEST_F(TempDirTest, UnrecognisedSheetsGiveTheRecognitionPageWithEscapedText) {
    SheetList sheets{{"<script>x()</script>", {{T("<b>名称</b>"), T("说明")}, {T("<i>甲</i>"), T("乙")}}}};
    Logged log;
    auto r = dash::analyze_sheets(sheets, "某公司", work, "<img src=1>.xlsx", log.fn());
    ASSERT_TRUE(r.report);
    EXPECT_EQ(*r.report, work / "策览_识别结果.html");
    EXPECT_FALSE(r.label);
    EXPECT_TRUE(log.has("未能识别"));
    EXPECT_TRUE(log.has("✅ 已生成识别结果页"));
    std::string page = slurp(*r.report);
    EXPECT_NE(page.find("🔒 &lt;img src=1&gt;.xlsx · 本地识别，数据不出本机"), std::string::npos);
    EXPECT_NE(page.find("未能确定报表类型（可能是多层表头/透视表，正在完善）。"), std::string::npos);
    EXPECT_EQ(page.find("<img"), std::string::npos);
    EXPECT_EQ(page.find("<script>x"), std::string::npos);
    EXPECT_NE(page.find("_appbar"), std::string::npos) << "finished with the home bar";
    // Nothing but the page and its summary (which names its source, so that a later run on
    // other files does not replace it) is left in the folder: no temporary file.
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(work), {}), 2);
    // summary_path gives the summary beside the report. Its sources hold the label string exactly
    // as passed, markup included.
    EXPECT_EQ(Json::parse(slurp(dash::summary_path(*r.report)))["sources"], Json::array({"<img src=1>.xlsx"}));
}

// detect_type on invoice rows yields a type. Each row of the page's field table shows the column
// header, the field's display name and, for some fields, a confidence word.
TEST(RecognitionPage, ShowsFieldDisplayNames) {
    SheetList sheets{{"Sheet1", invoice_rows(0)}};
    auto d = intake::detect_type(sheets[0].rows, "x");
    ASSERT_TRUE(d.type);
    std::string page = dash::recognition_page(d, "x");
    EXPECT_NE(page.find("已识别为「<b>发票明细</b>」类型。"), std::string::npos);
    EXPECT_NE(page.find("<td>发票号</td><td>发票号码</td>"), std::string::npos);
    EXPECT_NE(page.find("<td>购买方</td><td>购买方名称</td><td>high</td>"), std::string::npos);
}

// An empty workbook and this small CSV both end up as skip lines, and the empty path in the middle
// adds no line that is checked. With no readable sheet there is no report, and an empty list of
// files gives none either.
TEST_F(TempDirTest, NothingReadableFromSeveralFilesGivesNoReport) {
    spit(work / "a.xlsx", "");
    spit(work / "b.csv", "x,y\n1,2\n");
    Logged log;
    auto r = dash::analyze_many({work / "a.xlsx", "", work / "b.csv"}, log.fn());
    EXPECT_FALSE(r.report);
    EXPECT_FALSE(r.label);
    EXPECT_TRUE(log.has("（跳过 a.xlsx：读不出内容）"));
    EXPECT_TRUE(log.has("（跳过 b.csv：读不出内容）"));
    EXPECT_FALSE(dash::analyze_many({}, log.fn()).report);
}

// Sheets taken from several files are named by file stem, a dot separator and a table number, as
// the unrecognised y·表1 shows.
TEST_F(TempDirTest, SeveralFilesPrefixTheirSheetsAndSayWhatWasRead) {
    spit(work / "x.xls", html_table({{"交易日期", "摘要", "收入金额", "支出金额", "余额", "对方户名"},
                                     {"2024-01-02", "货款", "100", "0", "900", "甲"}}));
    spit(work / "y.xls", html_table({{"名称", "说明"}, {"甲", "乙"}}));
    Logged log;
    auto r = dash::analyze_many({work / "x.xls", work / "y.xls"}, log.fn());
    ASSERT_TRUE(r.report);
    EXPECT_TRUE(log.has("已读 x.xls（1 个表）"));
    EXPECT_TRUE(log.has("共 2 个文件、2 张表，开始判型…"));
    EXPECT_TRUE(log.has("未能识别 1 张表：y·表1")) << testing::PrintToString(log.lines);
}

// The fixture puts a data row after a run of blank rows, and the reader stops after 500 blank
// rows. That leaves header plus two records read and 1 row missed. Both the single-file and the
// several-file paths must log this line in parentheses after the file name, and put a red alert in
// the page.
TEST_F(TempDirTest, RowsTheReaderLeftOutAreNamedInTheProgressAndTheReport) {
    const std::vector<std::vector<std::string>> bank = {{"交易日期", "摘要", "收入金额", "支出金额", "余额", "对方户名"},
                                                        {"2024-01-02", "货款", "100", "0", "900", "甲"},
                                                        {"2024-01-05", "房租", "0", "50", "850", "乙"}};
    spit(work / "流水.xls", ssml_with_a_row_below_a_blank_run("流水", bank));
    spit(work / "全.xls", html_table(bank));
    const std::string line = "工作表「流水」读入 3 行；连续 500 行空白之后的 1 行数据未读入";
    for (bool several : {false, true}) {
        Logged log;
        auto r = several ? dash::analyze_many({work / "流水.xls", work / "全.xls"}, log.fn())
                         : dash::analyze(work / "流水.xls", log.fn());
        ASSERT_TRUE(r.report) << testing::PrintToString(log.lines);
        EXPECT_TRUE(log.has("（流水.xls：" + line + "）")) << testing::PrintToString(log.lines);
        std::string page = slurp(*r.report);
        EXPECT_NE(page.find("alert bad\"><b>流水.xls 有数据没有读入</b>"), std::string::npos);
        EXPECT_NE(page.find(line + "。本报告的数字不含这些行。"), std::string::npos);
    }
    // a file read whole says nothing of the kind
    Logged log;
    auto whole = dash::analyze(work / "全.xls", log.fn());
    ASSERT_TRUE(whole.report);
    EXPECT_EQ(slurp(*whole.report).find("有数据没有读入"), std::string::npos);
}

// The pages below need at least one working generator; the bank statement's tabs serve.
TEST_F(TempDirTest, AProtectedFileIsRefusedAloneAndSkippedWithItsCauseAmongOthers) {
    // A zip holding only EncryptionInfo and EncryptedPackage entries. The intake refuses it with
    // kPasswordCause, as the assertions below show.
    auto locked = intake::zip::write({{"EncryptionInfo", "x"}, {"EncryptedPackage", "y"}});
    ASSERT_TRUE(locked);
    spit(work / "甲公司_工资.xlsx", *locked);
    spit(work / "乙公司_流水.xls", html_table({{"交易日期", "摘要", "收入金额", "支出金额", "余额", "对方户名"},
                                              {"2024-01-02", "货款", "100", "0", "900", "甲"}}));
    Logged log;
    // Alone, the protected file makes analyze throw, and what() must be exactly kPasswordCause.
    // Reaching ADD_FAILURE means nothing was thrown.
    try {
        dash::analyze(work / "甲公司_工资.xlsx", log.fn());
        ADD_FAILURE() << "a protected file alone gives no page";
    } catch (const std::exception& e) {
        EXPECT_EQ(e.what(), std::string(intake::kPasswordCause));
    }

    auto r = dash::analyze_many({work / "甲公司_工资.xlsx", work / "乙公司_流水.xls"}, log.fn());
    ASSERT_TRUE(r.report);
    EXPECT_TRUE(log.has("（跳过 甲公司_工资.xlsx：" + std::string(intake::kPasswordCause) + "）"));
    // The file that was skipped names neither the report nor its sources, and the page says why it is missing.
    EXPECT_EQ(r.report->filename(), "策览_乙公司_流水_2024-01.html");
    EXPECT_NE(slurp(*r.report).find("甲公司_工资.xlsx：" + std::string(intake::kPasswordCause)), std::string::npos);
    // Only the readable file is listed in sources, so the skipped one cannot steer a later
    // replace.
    Json summary = Json::parse(slurp(dash::summary_path(*r.report)));
    EXPECT_EQ(summary["sources"], Json::array({(work / "乙公司_流水.xls").string()}));
}

// The first file's counterparty cell is entity-encoded, so it reads as the text "<b>甲" and must
// come out escaped. The second file gets an extra table with an escaped img tag as its header.
// That gives it 2 tables, and the second goes unused as 乙有限公司_流水·表2.
TEST_F(TempDirTest, FilesOfTwoCompaniesOpenWithTheRedWarningAndHostileNamesStayText) {
    const std::vector<std::vector<std::string>> bank = {{"交易日期", "摘要", "收入金额", "支出金额", "余额", "对方户名"},
                                                        {"2024-01-02", "货款", "100", "0", "900", "&lt;b&gt;甲"},
                                                        {"2024-01-05", "房租", "0", "50", "850", "乙"}};
    spit(work / "甲有限公司_流水.xls", html_table(bank));
    std::string two = html_table(bank);
    two.insert(two.find("</body>"), "<table><tr><td>&lt;img src=x&gt;</td></tr><tr><td>1</td></tr></table>");
    spit(work / "乙有限公司_流水.xls", two);
    Logged log;
    auto r = dash::analyze_many({work / "甲有限公司_流水.xls", work / "乙有限公司_流水.xls"}, log.fn());
    ASSERT_TRUE(r.report) << testing::PrintToString(log.lines);
    EXPECT_EQ(r.report->parent_path(), work);
    // The report takes the first file's stem plus the month of the records, not the second
    // company's name.
    EXPECT_EQ(r.report->filename(), "策览_甲有限公司_流水_2024-01.html");
    EXPECT_EQ(*r.label, "银行对账单");
    std::string page = slurp(*r.report);
    std::size_t first_tab = page.find("<section");
    std::size_t warning = page.find("alert bad\"><b>这些文件像是不同公司的");
    ASSERT_NE(warning, std::string::npos);
    EXPECT_LT(first_tab, warning);
    // The search for the next section starts after the first. If there is no second section, find
    // returns npos, which is larger than warning, so the check also passes with a single tab.
    EXPECT_EQ(page.find("<section", first_tab + 1) > warning, true) << "the warning opens the first tab";
    EXPECT_NE(page.find("有 1 张表没用上"), std::string::npos);
    EXPECT_EQ(page.find("<img src=x"), std::string::npos);
    EXPECT_EQ(page.find("<b>甲"), std::string::npos);
    EXPECT_TRUE(log.has("银行对账单：2 张表合并分析"));

    Json summary = Json::parse(slurp(dash::summary_path(*r.report)));
    std::vector<std::string> keys;
    // The key order is compared, so the order in which the summary is written is part of what this
    // test fixes.
    for (const auto& [k, v] : summary.items()) keys.push_back(k);
    EXPECT_EQ(keys, (std::vector<std::string>{"report", "company", "tabs", "types", "unused", "kpi", "at", "sources",
                                              "figures", "basis"}));
    // Each statement's figures name their own file, not the other company's.
    EXPECT_EQ(summary["basis"]["资金链"][0]["file"], "甲有限公司_流水.xls");
    EXPECT_EQ(summary["sources"], Json::array({(work / "甲有限公司_流水.xls").string(), (work / "乙有限公司_流水.xls").string()}));
    EXPECT_EQ(summary["report"], r.report->string());
    EXPECT_EQ(summary["types"], Json::array({"银行对账单"}));
    EXPECT_EQ(summary["unused"], Json::array({"乙有限公司_流水·表2"}));
    // at is a timestamp to the minute: four-digit year, then month, day, hour and minute in two
    // digits each.
    EXPECT_TRUE(std::regex_match(summary["at"].get<std::string>(), std::regex(R"(\d{4}-\d\d-\d\d \d\d:\d\d)")));
}

// The company name holds ../ runs, slashes, a quote and a bracket. The report must still land
// directly in work, with the separators turned into underscores in the file name. label_text does
// not appear in that name.
TEST_F(TempDirTest, CompanyNameNeverSteersWhereTheReportGoes) {
    dash::SheetListSource src;
    src.list = {{"流水", bank_rows(3)}};
    src.company_name = "../../x/上海XX/分公司\"<b>";
    src.folder = work;
    src.label_text = "库";
    Logged log;
    auto r = dash::analyze_source(src, log.fn());
    ASSERT_TRUE(r.report);
    EXPECT_EQ(r.report->parent_path(), work);
    EXPECT_EQ(r.report->filename(), "策览__.._x_上海XX_分_2024-01.html");
    EXPECT_TRUE(log.has("读取数据（本地，不出本机）…"));
    std::string page = slurp(*r.report);
    EXPECT_NE(page.find("由「../../x/上海XX/分公司b」"), std::string::npos) << "quote and brackets dropped";
}

// The label file name has no period, so the report is named by company alone. With only asset and
// capital accounts, the summary lists just the cash-flow forecast tab.
TEST_F(TempDirTest, APartialTrialBalanceAloneMakesNoAccountBalanceTab) {
    // Only fixed assets and capital: nothing for profit or working capital.
    Rows tb{{T("科目编码"), T("科目名称"), T("期初余额"), T("本期借方"), T("本期贷方"), T("期末余额")},
            {T("1601"), T("固定资产"), N(500000), N(0), N(0), N(500000)},
            {T("4001"), T("实收资本"), N(500000), N(0), N(0), N(500000)}};
    Logged log;
    auto r = dash::analyze_sheets({{"科目余额表", tb}}, "丙厂", work, "科目余额表_丙厂.xlsx", log.fn());
    ASSERT_TRUE(r.report) << testing::PrintToString(log.lines);
    EXPECT_EQ(r.report->filename(), "策览_丙厂.html");
    EXPECT_EQ(*r.label, "科目余额表");
    Json summary = Json::parse(slurp(dash::summary_path(*r.report)));
    EXPECT_EQ(summary["tabs"], Json::array({"现金流预测"})) << testing::PrintToString(log.lines);
}

// Reports of one client for different periods sit in one folder: each keeps its period
// in its name, and a report of other content is never replaced, only its own earlier one.
TEST_F(TempDirTest, ReportsOfDifferentPeriodsAndContentNeverReplaceEachOther) {
    // Builds an HTML-table statement with one income row per given date, each with the same amount
    // and balance.
    auto bank = [](const std::vector<std::string>& dates) {
        std::vector<std::vector<std::string>> rows = {{"交易日期", "摘要", "收入金额", "支出金额", "余额", "对方户名"}};
        for (const std::string& d : dates) rows.push_back({d, "货款", "100", "0", "900", "甲"});
        return html_table(rows);
    };
    spit(work / "银行流水_2023.xls", bank({"2023-01-05", "2023-07-01", "2023-12-31"}));
    spit(work / "银行流水_2024.xls", bank({"2024-01-05", "2024-06-30"}));
    spit(work / "银行流水_2024(副本).xls", bank({"2024-06-30", "2024-01-05", "2024-03-01"}));
    // A file under a report-like name with no summary beside it. The run below must not overwrite
    // it.
    spit(work / "策览_银行流水_2024-06.html", "用户自己的文件");
    spit(work / "银行流水_2024年6月.xls", bank({"2024-06-01"}));
    Logged log;
    auto name_of = [&](const char* file) { return dash::analyze(work / file, log.fn()).report->filename().string(); };
    // Dates run from January to December of one year, and the name carries only the year.
    EXPECT_EQ(name_of("银行流水_2023.xls"), "策览_银行流水_2023.html");
    // January and June dates give a month range in the name.
    EXPECT_EQ(name_of("银行流水_2024.xls"), "策览_银行流水_2024-01至2024-06.html");
    // The copy covers the same range but holds other rows, so its report is saved with a (2)
    // suffix and the log says so.
    EXPECT_EQ(name_of("银行流水_2024(副本).xls"), "策览_银行流水_2024-01至2024-06(2).html");
    EXPECT_TRUE(log.has("文件夹里已有别的内容的报告「策览_银行流水_2024-01至2024-06.html」，本次另存为「"
                        "策览_银行流水_2024-01至2024-06(2).html」，原报告不动"))
        << testing::PrintToString(log.lines);
    // The same file again replaces its own report; a file without a summary is not ours.
    EXPECT_EQ(name_of("银行流水_2024.xls"), "策览_银行流水_2024-01至2024-06.html");
    // A June-only file would take the name ending in 2024-06. That name holds the user's file, so
    // it gets (2), and the next line checks the user's file is unchanged.
    EXPECT_EQ(name_of("银行流水_2024年6月.xls"), "策览_银行流水_2024-06(2).html");
    EXPECT_EQ(slurp(work / "策览_银行流水_2024-06.html"), "用户自己的文件");
    // The summary sits beside the report, named by the report stem plus .summary.json.
    EXPECT_EQ(Json::parse(slurp(work / "策览_银行流水_2023.summary.json"))["sources"],
              Json::array({(work / "银行流水_2023.xls").string()}));
}

// A period is taken from file names only when every name gives the same one. Different years, or
// one name without a period, give none. A bare six-digit number is not read as a date. Month 13
// falls back to the year alone, and a year as early as 1850 gives nothing.
TEST(ReportPeriod, FromFileNamesWhenEveryNameTellsTheSame) {
    const std::pair<std::vector<std::string>, const char*> cases[] = {
        {{"销售明细_2023.xlsx"}, "2023"},
        {{"科目余额表_示例公司_2025年06月.xlsx"}, "2025-06"},
        {{"/a/销售_2024-3.xls", "/b/流水2024_03.xls"}, "2024-03"},
        {{"销售明细_2023.xlsx", "销售明细_2024.xlsx"}, ""},
        {{"销售明细_2023.xlsx", "客户.xlsx"}, ""},
        {{"订单123456.xlsx"}, ""},
        {{"2023-13月.xlsx"}, "2023"},
        {{"1850年.xlsx"}, ""},
    };
    // value_or("") makes "no period" match the empty expectations. names.front() marks which case
    // failed.
    for (const auto& [names, want] : cases) EXPECT_EQ(dash::name_period(names).value_or(""), want) << names.front();
}
}  // namespace
