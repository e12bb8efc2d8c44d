/*
 * Tests inspect_sheet and inspect_file, which describe each sheet as JSON: row count, recognised
 * type, header row, first data row, record count and column mapping. They also check the reasons
 * given when a sheet is not recognised, a file cannot be read or rows were left out.
 */
#include <gtest/gtest.h>

#include "cells.hpp"
#include "intake/inspect.hpp"
#include "reader_test_util.hpp"

using namespace hj;
using namespace hj::intake;
using namespace hj::testing;
using hj::testing::fixture;

TEST(Inspect, RecognisesFromTheFirstTwentyRowsAndCountsAllRecords) {
    // A title, a header and 30 employee rows end in a total row. That gives 33 rows and 30
    // records, because the total row is not counted.
    Sheet s{"Sheet1", {{T("某公司工资表")}, {T("姓名"), T("部门"), T("应发工资")}}};
    for (int i = 0; i < 30; ++i) s.rows.push_back({T("员工" + std::to_string(i)), T("财务"), F(5000.0 + i)});
    s.rows.push_back({T("合计"), N, F(1.0)});
    Json j = inspect_sheet(s, "a.xlsx");
    EXPECT_EQ(j["name"], "Sheet1");
    EXPECT_EQ(j["rows"], 33);
    EXPECT_EQ(j["type"], "工资表");
    EXPECT_EQ(j["header_row"], 1);
    EXPECT_EQ(j["data_start"], 2);
    EXPECT_EQ(j["records"], 30);
    // A mapping entry holds the field key, column index, header text, score and confidence word.
    EXPECT_EQ(j["mapping"][0], Json::parse(R"(["emp_name", 0, "姓名", 1.0, "high"])"));
}

TEST(Inspect, UnrecognisedSheetKeepsTheBestMappingAndSaysWhy) {
    Sheet s{"Sheet1", {{T("姓名"), T("部门"), T("电话")}, {T("张三"), T("财务"), T("13800000000")}}};
    Detection d;
    // The sheet is not recognised, yet it keeps one mapped column. The Detection filled in here
    // lets explain_detection name the closest type and the missing amount column.
    Json j = inspect_sheet(s, "a.xlsx", &d);
    EXPECT_TRUE(j["type"].is_null());
    EXPECT_EQ(j["records"], 0);
    EXPECT_EQ(j["mapping"].size(), 1u);
    std::string why = explain_detection(d);
    EXPECT_NE(why.find("工资表"), std::string::npos) << why;
    EXPECT_NE(why.find("金额"), std::string::npos) << why;

    Sheet blank{"说明", {{T("本文件仅供内部使用")}}};
    // The same Detection is filled again; a sheet without column headers yields a reason about
    // 列标题.
    inspect_sheet(blank, "a.xlsx", &d);
    EXPECT_NE(explain_detection(d).find("列标题"), std::string::npos);
}

TEST(Inspect, UnreadableFileSaysWhy) {
    std::string why;
    // A missing file gives an empty sheet list and a reason that says the file does not exist.
    Json j = inspect_file("/no/such/file.xlsx", &why);
    EXPECT_TRUE(j["sheets"].empty());
    EXPECT_NE(why.find("文件不存在"), std::string::npos) << why;
}

TEST(Inspect, RowsLeftOutAreAFieldOfTheSheetAndALine) {
    std::string why;
    // A last data row after 500 blank rows is left out. The sheet reports it in rows_left_out and
    // cut, and the reason line names file and sheet and ends in a newline. With 499 blank rows
    // everything is read and neither field appears; why may be null.
    Json cut = inspect_file(fixture("xlsx/xlsx_500_blank_rows_end_sheet.xlsx"), &why);
    ASSERT_EQ(cut["sheets"].size(), 1u);
    EXPECT_EQ(cut["sheets"][0]["rows"], 1);
    EXPECT_EQ(cut["sheets"][0]["rows_left_out"], 1);
    EXPECT_EQ(cut["sheets"][0]["cut"], "连续 500 行空白之后的 1 行数据未读入");
    EXPECT_NE(why.find("xlsx_500_blank_rows_end_sheet.xlsx/S：读入 1 行，连续 500 行空白之后的 1 行数据未读入\n"),
              std::string::npos)
        << why;
    Json whole = inspect_file(fixture("xlsx/xlsx_499_blank_rows_inside_kept.xlsx"), nullptr);
    EXPECT_FALSE(whole["sheets"][0].contains("rows_left_out"));
    EXPECT_FALSE(whole["sheets"][0].contains("cut"));
}
