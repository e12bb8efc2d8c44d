// Names the router derives from file and sheet names: the company, its HTML-safe and
// file-name-safe forms, sheet months and the mixed-company warning.
#include <gtest/gtest.h>

#include "dashboards/analysis/names.hpp"

namespace {

using namespace hj::dash;

// One input name with its expected result, used by the name-derivation tables below.
struct Case {
    const char* in;
    const char* want;
};

TEST(AnalysisNames, CompanyFromFileName) {
    const Case cases[] = {
        {"/d/科目余额表_示例公司_2025年06月.xlsx", "示例公司"},
        {"科目余额表-丙厂.xls", "丙厂"},
        {"2024年报表.xlsx", "某公司"},
        {"__甲贸易-销售明细__.xlsx", "甲贸易-销售明细"},
        {"丁公司 20240601 流水.xlsx", "丁公司"},
        {"余额表.xlsx", "某公司"},
    };
    // The cases expect the fallback 某公司 when the file name has no part that names a company.
    for (const Case& c : cases) EXPECT_EQ(company_name(c.in), c.want) << c.in;
}

// Each title goes in a row above the header and three data rows, so `title_company` must find the
// header before it reads any title.
TEST(AnalysisNames, CompanyFromTheRowsAboveTheHeader) {
    using hj::Cell;
    using hj::Row;
    const Row header{Cell{std::string("科目编码")}, Cell{std::string("科目名称")}, Cell{std::string("期末余额")},
                     Cell{std::string("期初余额")}};
    const Row data{Cell{std::string("1001")}, Cell{std::string("库存现金")}, Cell{1.5}, Cell{2.5}};
    const Case cases[] = {
        {"某某纸品有限公司-科目余额表", "某某纸品有限公司"},
        {"某某印刷有限公司 科目余额表", "某某印刷有限公司"},
        {"编制单位：甲乙商贸有限公司  2021年06月  单位：元", "甲乙商贸有限公司"},
        {"账户名称: 丙记餐馆", "丙记餐馆"},
        {"丁记五金-发生额及余额表", "丁记五金"},
        {"开户行：中国某某银行股份有限公司北京分行", ""},  // the bank, not the account holder
        {"2021年06月-科目余额表", ""},
        {"科目余额表", ""},
    };
    for (const Case& c : cases) {
        // The title is row 0 of every sheet here; the header follows at row 1.
        const std::vector<Row> rows{Row{Cell{std::string(c.in)}}, header, data, data, data};
        EXPECT_EQ(title_company(rows), c.want) << c.in;
    }
    // Rows below the header are data: a customer's name there names no one.
    const std::vector<Row> below{header, Row{Cell{std::string("甲有限公司-科目余额表")}}, data, data};
    // With the header first, nothing sits above it, so the result is empty even though a data row
    // looks like a title.
    EXPECT_EQ(title_company(below), "");
    hj::SheetList sheets{{"表1", {Row{Cell{std::string("乙有限公司-科目余额表")}}, header, data, data, data}}};
    // The title inside the sheet wins over the company in the file name (乙有限公司, not 丙厂).
    EXPECT_EQ(company_of("科目余额表-丙厂.xls", sheets), "乙有限公司");
    // With no sheets, `company_of` falls back to the name in the file, 丙厂.
    EXPECT_EQ(company_of("科目余额表-丙厂.xls", {}), "丙厂");
}

TEST(AnalysisNames, CleanAndFileSafeCompany) {
    const Case clean[] = {
        {"<b>甲&乙</b>", "b甲&乙/b"}, {"  丙 'X' \"Y\" ", "丙 X Y"}, {"\x01\x1f ", "某公司"}, {"", "某公司"},
    };
    // The expected values show angle brackets and quotes removed while & stays as text; input made
    // only of control characters and spaces, or empty, gives 某公司.
    for (const Case& c : clean) EXPECT_EQ(clean_company(c.in), c.want) << c.in;
    const Case safe[] = {
        {"上海XX/分公司", "上海XX_分公司"},
        {"a\"b:c|d*e?f<g>h\\i", "a_b_c_d_e_f_"},  // cut to 12 characters
        {"../../etc/passwd", "_.._etc_pass"},
        {" ..隐藏.. ", "隐藏"},
        {"\x07\n", "报告"},
        {"...", "报告"},
        {"一二三四五六七八九十十一十二", "一二三四五六七八九十十一"},
    };
    // Besides the exact value, every result is checked for no slash and no leading dot. The
    // 12-character cap counts characters, not bytes: the 14-character Chinese input keeps its
    // first 12.
    for (const Case& c : safe) {
        std::string got = safe_name(c.in);
        EXPECT_EQ(got, c.want) << c.in;
        EXPECT_EQ(got.find('/'), std::string::npos);
        EXPECT_NE(got.front(), '.');
    }
}

TEST(AnalysisNames, SheetMonth) {
    const std::pair<const char*, int> cases[] = {
        {"2025年06月", 6}, {"12月", 12}, {"1 月", 1}, {"2024年", -1}, {"123月", -1}, {"第3季度", -1},
        {"１２月", 12},     {"流水", -1},  {"3月-5月", 3},
    };
    // Expected: a month from 1 to 12 before 月, spaces and full-width digits allowed. 123月, a bare
    // year, a quarter and text without a month give −1, and for 3月-5月 the first month, 3, is
    // taken.
    for (const auto& [name, month] : cases) EXPECT_EQ(sheet_month(name), month) << name;
}

TEST(AnalysisNames, CompanyInFileNameAndMixedWarning) {
    const Case cases[] = {
        {"甲有限公司_销售", "甲有限公司"},  // one character before 有限公司: found through 公司
        {"上海某某科技有限公司2024年报", "上海某某科技有限公司"},
        {"报表_(北京)甲乙股份有限公司", "(北京)甲乙股份有限公司"},
        {"2024流水", ""},
    };
    // The first case shows a company named with a single character before 有限公司 is still found.
    for (const Case& c : cases) EXPECT_EQ(detail::file_company(c.in), c.want) << c.in;

    // One company plus a file naming none raises no warning, so the result is empty.
    EXPECT_EQ(mixed_company_warning({"甲有限公司_流水.xlsx", "甲有限公司_销售.xlsx", "无名.xlsx"}), "");
    // Two different companies in the file names give the warning block; folder parts of the paths
    // are not part of the names.
    std::string two = mixed_company_warning({"a/甲有限公司_流水.xlsx", "b/乙有限公司_销售.xlsx"});
    EXPECT_NE(two.find("alert bad"), std::string::npos);
    EXPECT_NE(two.find("这些文件像是不同公司的"), std::string::npos);
    EXPECT_NE(two.find("从文件名看到 2 家主体：甲有限公司、乙有限公司。报告会把它们的数字放在一起算"), std::string::npos);
    // With six companies the warning lists five and ends with 等, while the count still says 6.
    std::vector<std::filesystem::path> six;
    for (const char* c : {"甲", "乙", "丙", "丁", "戊", "己"}) six.emplace_back(std::string(c) + "有限公司.xlsx");
    EXPECT_NE(mixed_company_warning(six).find("6 家主体：甲有限公司、乙有限公司、丙有限公司、丁有限公司、戊有限公司等。"),
              std::string::npos);
}

}  // namespace
