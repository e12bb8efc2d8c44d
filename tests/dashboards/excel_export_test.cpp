// The report tables as a workbook: sheet naming, number recognition, and the written file
// read back by an independent reader (openpyxl) — names, header look, frozen row, cell
// types, widths — plus refusals that leave nothing behind.
#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>

#include "analysis_fixtures.hpp"
#include "dashboards/front/excel_export.hpp"

namespace {

using namespace hj;
using namespace hj::test;
namespace fs = std::filesystem;
namespace front = hj::dash::front;

// What openpyxl sees in a workbook, as JSON: per sheet its name, frozen cell, column
// widths, the header cells' bold and fill, and every cell's value and type.
const char* const kReadBack = R"PY(
import json, sys, openpyxl
wb = openpyxl.load_workbook(sys.argv[1])
out = []
for ws in wb.worksheets:
    cells = [[{"v": c.value, "t": c.data_type, "f": c.number_format, "wrap": bool(c.alignment.wrap_text)}
              for c in row] for row in ws.iter_rows()]
    head = [{"bold": bool(c.font.b), "fill": c.fill.fill_type} for c in ws[1]] if ws.max_row else []
    widths = {k: v.width for k, v in ws.column_dimensions.items()}
    out.append({"name": ws.title, "freeze": ws.freeze_panes, "cells": cells, "head": head, "widths": widths})
print(json.dumps(out, ensure_ascii=False))
)PY";

// Writes the openpyxl script into the scratch folder, runs it with /usr/bin/python3 on the
// workbook, and collects standard output in 4096-byte reads before parsing it as JSON. These tests
// therefore need that interpreter with openpyxl installed.
Json read_back(const fs::path& book, const fs::path& scratch) {
    const fs::path script = scratch / "readback.py";
    std::ofstream(script) << kReadBack;
    const std::string cmd = "/usr/bin/python3 '" + script.string() + "' '" + book.string() + "'";
    std::string out;
    if (std::FILE* p = ::popen(cmd.c_str(), "r")) {
        char buf[4096];
        for (std::size_t n; (n = std::fread(buf, 1, sizeof buf, p)) > 0;) out.append(buf, n);
        ::pclose(p);
    }
    return Json::parse(out);
}

// Tests on this fixture write workbooks into work and pass root to read_back as the scratch
// folder, so the script never lands beside the workbook and the file count in work stays exact.
class ExcelExport : public TempDirTest {};

TEST(ExcelSheetNames, CleanedCutNumberedAndNeverEmpty) {
    const std::string long40 = "一二三四五六七八九十一二三四五六七八九十一二三四五六七八九十一二三四五六七八九十";
    const std::vector<std::string> names = front::detail::sheet_names(
        {"销售-毛利", "a/b\\c[d]e:f*g?h", "", "  ", "销售-毛利", "销售-毛利", long40, long40, "Sheet", "sheet",
         "'引号'", "History", "📊" + long40});
    // The emoji takes two of the 31 units, so only 29 CJK characters follow it; the second long
    // name keeps 28 characters to make room for (2).
    const std::vector<std::string> want = {
        "销售-毛利", "a_b_c_d_e_f_g_h", "表3", "表4", "销售-毛利(2)", "销售-毛利(3)",
        "一二三四五六七八九十一二三四五六七八九十一二三四五六七八九十一",
        "一二三四五六七八九十一二三四五六七八九十一二三四五六七八(2)", "Sheet", "sheet(2)", "_引号_", "History(2)",
        "📊一二三四五六七八九十一二三四五六七八九十一二三四五六七八九"};
    ASSERT_EQ(names.size(), want.size());
    for (std::size_t i = 0; i < want.size(); ++i) EXPECT_EQ(names[i], want[i]) << "name " << i;
}

TEST(ExcelPlainNumber, OnlyWholePlainNumbersAndNeverCodes) {
    struct Case {
        const char* text;
        std::optional<double> want;
    };
    // Only plain numbers are accepted: an optional sign and surrounding spaces; either no commas
    // or commas grouping every three digits after one to three leading ones; no leading zero
    // before another digit; digits on both sides of a point; and at most 15 significant digits, so
    // a double holds the value exactly. Percent signs, units, currency, exponents, dates and
    // full-width digits stay text.
    const Case cases[] = {
        {"1234", 1234},
        {"1,234,567.89", 1234567.89},
        {"-12.5", -12.5},
        {"+3", 3},
        {"0", 0},
        {"0.05", 0.05},
        {" 42 ", 42},
        {"123456789012345", 123456789012345.0},  // 15 digits: still exact
        {"1,23", std::nullopt},
        {"1234,567", std::nullopt},
        {",123", std::nullopt},
        {"0,123", std::nullopt},
        {"12.", std::nullopt},
        {".5", std::nullopt},
        {"007", std::nullopt},
        {"1234567890123456", std::nullopt},     // 16 significant digits
        {"110101199001011234", std::nullopt},   // an identity number
        {"12%", std::nullopt},
        {"3.5万", std::nullopt},
        {"¥12", std::nullopt},
        {"1e5", std::nullopt},
        {"-", std::nullopt},
        {"", std::nullopt},
        {"2024-03", std::nullopt},
        {"１２", std::nullopt},
    };
    for (const Case& c : cases) EXPECT_EQ(front::detail::plain_number(c.text), c.want) << "text: " << c.text;
}

TEST(ExcelFileName, ReportNameWithXlsx) {
    // The folder and the .html ending are dropped and .xlsx added; an empty name gets a default.
    EXPECT_EQ(front::excel_file_name("策览_甲公司.html"), "策览_甲公司.xlsx");
    EXPECT_EQ(front::excel_file_name("/tmp/x/策览_综合.html"), "策览_综合.xlsx");
    EXPECT_EQ(front::excel_file_name("报告"), "报告.xlsx");
    EXPECT_EQ(front::excel_file_name(""), "策览报告.xlsx");
}

TEST_F(ExcelExport, WorkbookReadsBackWithNamesHeaderTypesAndWidths) {
    Json list = Json::parse(R"J([
      {"name": "销售-客户毛利", "headers": ["客户", "收入(万元)", "占比", "身份证号", "编码"],
       "rows": [["甲公司", "1,234.5", "12.5%", "110101199001011234", "007"],
                ["乙", "-20", "3.5万", "", "12"]]},
      {"name": "销售-客户毛利", "headers": ["说明"], "rows": [["这是一段很长很长的说明文字，这是一段很长很长的说明文字，这是一段很长很长的说明文字，这是一段很长很长的说明文字"]]},
      {"name": "", "headers": [], "rows": [["a", "b", "c"]]}
    ])J");
    const fs::path book = work / "策览_甲.xlsx";
    // Two tables share a name and the third has neither name nor headers, so the sheet names
    // follow the sheet_names rules.
    front::ExcelResult r = front::write_tables_xlsx(list, book);
    ASSERT_EQ(r.error, "");
    EXPECT_EQ(r.sheets, 3);
    EXPECT_EQ(std::distance(fs::directory_iterator(work), {}), 1) << "no temporary file left beside the workbook";

    Json got = read_back(book, root);
    ASSERT_EQ(got.size(), 3u);
    EXPECT_EQ(got[0]["name"], "销售-客户毛利");
    EXPECT_EQ(got[1]["name"], "销售-客户毛利(2)");
    EXPECT_EQ(got[2]["name"], "表3");

    const Json& s = got[0];
    // A2 freezes the header row, keeping row 1 in view while scrolling.
    EXPECT_EQ(s["freeze"], "A2");
    for (const Json& h : s["head"]) {
        EXPECT_TRUE(h["bold"].get<bool>());
        EXPECT_EQ(h["fill"], "solid");
    }
    const Json& row1 = s["cells"][1];
    EXPECT_EQ(row1[0]["v"], "甲公司");
    // Only texts that plain_number accepts become numbers; 12.5%, the identity number and 007 stay
    // strings as they were on the page.
    EXPECT_EQ(row1[1]["t"], "n");
    EXPECT_DOUBLE_EQ(row1[1]["v"].get<double>(), 1234.5);
    EXPECT_EQ(row1[1]["f"], "#,##0.0") << "the number keeps the look it had on the page";
    EXPECT_EQ(row1[2]["t"], "s");
    EXPECT_EQ(row1[2]["v"], "12.5%");
    EXPECT_EQ(row1[3]["t"], "s");
    EXPECT_EQ(row1[3]["v"], "110101199001011234");
    EXPECT_EQ(row1[4]["v"], "007");
    const Json& row2 = s["cells"][2];
    EXPECT_EQ(row2[1]["v"], -20);
    EXPECT_EQ(row2[2]["v"], "3.5万");
    EXPECT_TRUE(row2[3]["v"].is_null()) << "an empty text is an empty cell";
    EXPECT_EQ(row2[4]["v"], 12);

    // Widths follow the content: CJK counts double, the long text is capped.
    EXPECT_GE(s["widths"]["A"].get<double>(), 8.0);  // 甲公司: 6 + padding
    // The 18-digit identity number makes column D at least that wide.
    EXPECT_GE(s["widths"]["D"].get<double>(), 18.0);
    EXPECT_NEAR(got[1]["widths"]["A"].get<double>(), 60.0, 1.0);  // the writer adds its own padding
    EXPECT_TRUE(got[1]["cells"][1][0]["wrap"].get<bool>()) << "the long text wraps in its capped column";
    EXPECT_FALSE(row1[0]["wrap"].get<bool>());
    // Without headers, the first row written is the data row, with all three cells.
    EXPECT_EQ(got[2]["cells"][0].size(), 3u) << "a table without headers keeps its rows";
}

TEST_F(ExcelExport, ReplacesAnEarlierFileWhole) {
    const fs::path book = work / "t.xlsx";
    // The first write leaves two sheets. The second, with one sheet, must replace the file rather
    // than add to it.
    ASSERT_EQ(front::write_tables_xlsx(Json::parse(R"([{"name":"一","headers":["a"],"rows":[["1"]]},
                                                      {"name":"二","headers":["a"],"rows":[["2"]]}])"),
                                       book)
                  .sheets,
              2);
    ASSERT_EQ(front::write_tables_xlsx(Json::parse(R"([{"name":"三","headers":["a"],"rows":[["3"]]}])"), book).sheets, 1);
    Json got = read_back(book, root);
    ASSERT_EQ(got.size(), 1u);
    EXPECT_EQ(got[0]["name"], "三");
}

TEST_F(ExcelExport, BadListsAreRefusedAndNothingIsWritten) {
    struct Case {
        const char* list;
        const char* error;
    };
    // The list must be a non-empty array of objects, each with a name, a headers array and a rows
    // array of arrays. Errors number the tables from 1, and a cell that is an object is refused.
    const Case cases[] = {
        {"[]", "没有可导出的表格"},
        {"{}", "导出的表格清单格式不对"},
        {"\"x\"", "导出的表格清单格式不对"},
        {R"([{"name":"a","headers":["h"],"rows":[["1"]]}, 5])", "第 2 张表的格式不对"},
        {R"([{"name":"a","rows":[]}])", "第 1 张表的格式不对"},
        {R"([{"name":"a","headers":["h"],"rows":"x"}])", "第 1 张表的格式不对"},
        {R"([{"name":"a","headers":["h"],"rows":[5]}])", "第 1 张表的格式不对"},
        {R"([{"name":7,"headers":["h"],"rows":[]}])", "第 1 张表的格式不对"},
        {R"([{"name":"a","headers":["h"],"rows":[[{"x":1}]]}])", "第 1 张表里有无法导出的单元格"},
    };
    const fs::path book = work / "x.xlsx";
    for (const Case& c : cases) {
        front::ExcelResult r = front::write_tables_xlsx(Json::parse(c.list), book);
        EXPECT_EQ(r.error, c.error) << c.list;
        EXPECT_EQ(r.sheets, 0);
        // A refused list leaves no file at the target path, whichever check failed.
        EXPECT_FALSE(fs::exists(book)) << c.list;
    }
    // Numbers and nulls sent as cells are taken as their text.
    EXPECT_EQ(front::write_tables_xlsx(Json::parse(R"([{"name":null,"headers":["h"],"rows":[[3, null]]}])"), book).sheets, 1);
}

TEST_F(ExcelExport, UnwritableFolderGivesAMessageAndNoFile) {
    // The parent folder does not exist; the writer reports this and does not create it.
    front::ExcelResult r = front::write_tables_xlsx(Json::parse(R"([{"name":"a","headers":["h"],"rows":[["1"]]}])"),
                                                    work / "gone" / "x.xlsx");
    EXPECT_EQ(r.sheets, 0);
    EXPECT_NE(r.error.find("无法写入"), std::string::npos) << r.error;
    EXPECT_FALSE(fs::exists(work / "gone"));
}

}  // namespace
