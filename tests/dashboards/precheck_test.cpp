// The pre-check: verdicts and notes per kind of file (damaged, protected, disguised,
// oversized, empty, not financial), the estimate, and the local log of unsupported kinds.
#include <gtest/gtest.h>
#include <unistd.h>

#include "../intake/xls_build.hpp"
#include "analysis_fixtures.hpp"
#include "dashboards/analysis/precheck.hpp"
#include "dashboards/analysis/workbook_check.hpp"
#include "intake/encryption.hpp"
#include "intake/zip_archive.hpp"

namespace {

using namespace hj;
using namespace hj::test;
namespace fs = std::filesystem;

// A bank statement as an HTML table with a header and two data rows, so it reads as three rows;
// below it is also cut up into bare tables.
const std::string kBankTable = html_table({{"交易日期", "摘要", "收入金额", "支出金额", "余额", "对方户名"},
                                           {"2024-01-02", "货款", "100", "0", "900", "甲"},
                                           {"2024-01-03", "货款", "200", "0", "1100", "乙"}});

// Zips the members in order; a failed write fails the test and leaves empty bytes for that case.
std::string zip_of(const std::vector<std::pair<std::string, std::string>>& members) {
    auto z = intake::zip::write(members);
    EXPECT_TRUE(z);
    return z.value_or("");
}

// One file to write, with the verdict, the whole note and the format label the pre-check must give
// it; the label is empty for password-protected files.
struct FileCase {
    const char* name;
    std::string bytes;
    const char* verdict;
    const char* note;  // the whole note
    const char* fmt;
};

// The tests write their files into work and look for the unsupported-kind log under tmp.
class Precheck : public TempDirTest {};

TEST_F(Precheck, VerdictAndNotePerKindOfFile) {
    using xlstest::rec;
    // A BIFF8 book with a 54-byte record 0x002F placed where protection is expected, not after the
    // sheet list as in WorkbookCheck.
    std::string filepass_book = xlstest::biff8_book({{"Sheet1", 0, 0, ""}}, rec(0x002F, std::string(54, '\x01')));
    // Order matters: items are compared by index, and items 2 (流水) and 8 (加密.xlsx) are checked
    // again further down.
    const FileCase cases[] = {
        {"空.xlsx", "", "empty", "这份是空表，里面没有数据", "xlsx"},
        {"无表.xls", "<html><body><p>你好</p></body></html>", "empty", "这份是空表，里面没有数据", "网页/XML 表格"},
        {"流水.xls", kBankTable, "ok", "这是网页/XML 格式的表格（常见于 ERP 导出），已自动解析", "网页/XML 表格"},
        {"坏.xlsx", "PK\x03\x04 not really a zip", "bad", "读取失败：压缩包已损坏，打不开（文件可能没下载完整）",
         "xlsx（新版 Excel）"},
        {"文档.xlsx", zip_of({{"[Content_Types].xml", "<Types/>"}, {"word/document.xml", "<w:document/>"}}), "bad",
         "读取失败：这是压缩包，但里面没有 Excel 工作簿（可能是 Word 文档或其他格式）", "xlsx（新版 Excel）"},
        {"演示.xls", xlstest::build_cfb({{"PowerPoint Document", std::string(600, 'x')}}).bytes, "bad",
         "读取失败：这个老版 Office 文件里没有 Excel 工作簿（可能是 Word 或 PPT 文件）", "xls（老版 Excel）"},
        {"导出.csv", "日期,金额\n2024-01-01,5\n", "bad", "读取失败：CSV 文本不直接读取，请在 Excel 里另存为 .xlsx 再导入", "csv"},
        {"乱码.dat", "\x01\x02\x03", "bad", "读取失败：内容不是 Excel、网页或 XML 表格（可能是别的软件的文件，或已损坏）",
         "dat"},
        {"加密.xlsx", zip_of({{"EncryptionInfo", "x"}, {"EncryptedPackage", "y"}}), "bad",
         "文件有打开口令，请先在 Excel 里去掉口令再导入", ""},
        {"加密新版.xlsx", xlstest::build_cfb({{"EncryptionInfo", "x"}, {"EncryptedPackage", std::string(600, 'y')}}).bytes,
         "bad", "文件有打开口令，请先在 Excel 里去掉口令再导入", ""},
        {"加密老版.xls", xlstest::xls_file(filepass_book), "bad", "文件有打开口令，请先在 Excel 里去掉口令再导入", ""},
        {"会议.xls", html_table({{"会议", "议题"}, {"周会", "进度"}, {"月会", "预算费用"}}), "notfinance",
         "这看起来不是财务报表", "网页/XML 表格"},
        // A recognised header with nothing but a zero total row below it is a blank template.
        {"工资模板.xls",
         html_table({{"序号", "姓名", "部门", "基本工资", "应发工资", "个人所得税", "实发工资"},
                     {"合计", "", "", "0", "0", "0", "0"}}),
         "empty", "这份只有表头，没有数据行（像是空白模板）", "网页/XML 表格"},
    };
    std::vector<fs::path> paths;
    for (const FileCase& c : cases) {
        spit(work / c.name, c.bytes);
        paths.push_back(work / c.name);
    }
    // All files go in one call, and items must come back in the order of the paths.
    dash::Precheck r = dash::precheck(paths);
    ASSERT_EQ(r.items.size(), std::size(cases));
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        const auto& it = r.items[i];
        SCOPED_TRACE(cases[i].name);
        EXPECT_EQ(it.file, cases[i].name);
        EXPECT_EQ(it.path, paths[i].string());
        EXPECT_EQ(it.verdict, cases[i].verdict);
        EXPECT_EQ(it.note, cases[i].note);
        EXPECT_EQ(it.fmt, cases[i].fmt);
        // Every file here exists, so each one has a size, the empty one included.
        ASSERT_TRUE(it.size_mb);
    }
    // Two data rows plus the header give 3 rows.
    EXPECT_EQ(r.items[2].types, std::vector<std::string>{"银行对账单"});
    EXPECT_EQ(r.items[2].rows, 3);
    EXPECT_EQ(r.items[2].sheets, 1);
    EXPECT_EQ(r.items[8].sheets, 0);  // stopped before reading
    EXPECT_TRUE(r.items[8].types.empty());
    // Only 流水.xls is ok, so one file is analysable, and the estimate is one second, as eta_seconds
    // gives for small positive row counts.
    EXPECT_EQ(r.analyzable, 1);
    EXPECT_EQ(r.eta, 1);
    // None of the cases gets the unsupported verdict, so no line may be logged, not even for the
    // notfinance meeting table.
    EXPECT_FALSE(fs::exists(dash::detail::unsupported_log_path())) << "nothing financial-but-unsupported was seen";
}

// An XML spreadsheet of one sheet, its rows as texts.
std::string ssml_sheet(const std::string& name, const std::vector<std::vector<std::string>>& rows) {
    // Names and cells go in unescaped, so they must hold no markup characters; every cell is typed
    // String.
    std::string x = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<?mso-application progid=\"Excel.Sheet\"?>\n"
                    "<Workbook xmlns=\"urn:schemas-microsoft-com:office:spreadsheet\" "
                    "xmlns:ss=\"urn:schemas-microsoft-com:office:spreadsheet\"><Worksheet ss:Name=\"" + name + "\"><Table>";
    for (const auto& r : rows) {
        x += "<Row>";
        for (const auto& c : r) x += "<Cell><Data ss:Type=\"String\">" + c + "</Data></Cell>";
        x += "</Row>";
    }
    return x + "</Table></Worksheet></Workbook>";
}

// Both files hold the same rows and differ only in the sheet name; only the sheet named 采购备忘
// passes.
TEST_F(Precheck, APurchaseSheetIsWhatTheAnalysisTakesForOne) {
    const std::vector<std::vector<std::string>> notes = {{"供应商", "备注"}, {"丙厂", "按月结"}, {"丁厂", "预付"}};
    spit(work / "备忘.xls", ssml_sheet("采购备忘", notes));
    spit(work / "杂项.xls", ssml_sheet("杂项", notes));
    dash::Precheck r = dash::precheck({work / "备忘.xls", work / "杂项.xls"});
    ASSERT_EQ(r.items.size(), 2u);
    // Nothing recognised, but its name makes it a purchase ledger, as in the analysis.
    EXPECT_EQ(r.items[0].verdict, "ok");
    EXPECT_EQ(r.items[0].types, std::vector<std::string>{"采购台账"});
    EXPECT_NE(r.items[1].verdict, "ok");
    EXPECT_TRUE(r.items[1].types.empty());
    EXPECT_EQ(r.analyzable, 1);
}

// Rows a reader did not read are said, with the rows it did read: a figure computed from
// part of a ledger must never pass for the whole.
TEST_F(Precheck, WhatTheReaderLeftOutIsSaidWithTheRowsRead) {
    // The helper puts one more data row after a long blank run; per the note that run is 500 rows,
    // and the row below it is neither read nor counted, so rows stays 3.
    spit(work / "流水.xls", ssml_with_a_row_below_a_blank_run("流水", {{"交易日期", "摘要", "收入金额", "支出金额", "余额", "对方户名"},
                                                                     {"2024-01-02", "货款", "100", "0", "900", "甲"},
                                                                     {"2024-01-03", "货款", "200", "0", "1100", "乙"}}));
    // An xlsx whose sheet inflates far beyond its compressed size; reading stops at the 1000×
    // ratio before any row is read.
    const fs::path bomb = fs::path(HJ_TEST_DIR) / "fixtures/hostile/xlsx_zip_bomb_sheet_inflates_1gb.xlsx";
    dash::Precheck r = dash::precheck({work / "流水.xls", bomb});
    ASSERT_EQ(r.items.size(), 2u);
    EXPECT_EQ(r.items[0].verdict, "ok");
    EXPECT_EQ(r.items[0].rows, 3);
    // Each reader remark follows the format note, joined by a full-width semicolon.
    EXPECT_EQ(r.items[0].note, "这是网页/XML 格式的表格（常见于 ERP 导出），已自动解析；"
                               "工作表「流水」读入 3 行；连续 500 行空白之后的 1 行数据未读入");
    EXPECT_EQ(r.items[1].verdict, "bad");
    EXPECT_EQ(r.items[1].note,
              "工作表「明细」解压后超过压缩大小的 1000 倍，疑为压缩炸弹，已停止读取此文件（此前读入 0 行，其余未读入）");
}

TEST_F(Precheck, OversizedMissingAndDisguisedFiles) {
    fs::path big = work / "备份.xlsx";
    {
        std::ofstream f(big, std::ios::binary);
        f << "PK";
    }
    // 120,000,000 bytes count as 120 MB, so a megabyte here is 1,000,000 bytes; that is over the
    // 100 MB limit.
    fs::resize_file(big, 120'000'000);  // sparse: nothing big is written
    // Never created, so it stands for a file moved away.
    fs::path moved = work / "不见了.xlsx";
    fs::path renamed = work / "实为新版.xls";
    // A real xlsx under an .xls name; the format label follows the content, not the suffix.
    fs::copy_file(fs::path(HJ_SOURCE_DIR) / "tests/fixtures/xlsx/xlsx_saved_as.xls", renamed);
    dash::Precheck r = dash::precheck({big, moved, renamed});
    EXPECT_EQ(r.items[0].verdict, "bad");
    EXPECT_EQ(r.items[0].note, "120 MB，超出 100 MB 上限。这多半不是财务报表（视频/数据库备份？）");
    EXPECT_EQ(r.items[0].size_mb, 120.0);
    EXPECT_EQ(r.items[1].verdict, "bad");
    EXPECT_EQ(r.items[1].note, "文件打不开或已被移动");
    EXPECT_FALSE(r.items[1].size_mb);
    EXPECT_EQ(r.items[2].fmt, "xlsx（新版 Excel）");
    // The verdict is left open; only an ok verdict must carry the renamed-format note.
    if (r.items[2].verdict == "ok") {
        EXPECT_EQ(r.items[2].note, "后缀是 .xls，实际是 xlsx，已按实际格式读取");
    }

    Json j = dash::to_json(r);
    // An absent size is left out of the JSON rather than written as null.
    EXPECT_FALSE(j["items"][1].contains("size_mb"));
    std::vector<std::string> keys;
    // Keys must come out in this order, not sorted, with size_mb last.
    for (const auto& [k, v] : j["items"][0].items()) keys.push_back(k);
    EXPECT_EQ(keys, (std::vector<std::string>{"file", "path", "verdict", "note", "fmt", "sheets", "rows", "types",
                                              "size_mb"}));
}

TEST_F(Precheck, ManySheetsNoteFollowsTheFormatNote) {
    std::string html = "<html><body>";
    // Drops the first 12 and the last 14 characters, the lengths of <html><body> and
    // </body></html>, so 26 bare tables share one page and each counts as a sheet.
    for (int i = 0; i < 26; ++i) html += kBankTable.substr(12, kBankTable.size() - 12 - 14);
    html += "</body></html>";
    spit(work / "多表.xls", html);
    dash::Precheck r = dash::precheck({work / "多表.xls"});
    ASSERT_EQ(r.items[0].sheets, 26);
    EXPECT_EQ(r.items[0].note, "这是网页/XML 格式的表格（常见于 ERP 导出），已自动解析；共 26 个工作表，会生成多标签看板");
}

// Both the file name and a cell hold private text; the log may hold only the format, the sheet and
// row counts, and the finance words found.
TEST_F(Precheck, UnsupportedKindIsLoggedWithoutNamesOrCells) {
    spit(work / "机密客户_费用.xls", html_table({{"<b>项目</b>", "说明"}, {"差旅费用", "机密客户张三"}, {"招待", "报销"}}));
    dash::Precheck r = dash::precheck({work / "机密客户_费用.xls"});
    EXPECT_EQ(r.items[0].verdict, "unsupported");
    EXPECT_EQ(r.items[0].note, "看着是财务资料，但不属于目前支持的 9 类报表");
    fs::path log = dash::detail::unsupported_log_path();
    // The log folder sits under tmp and is open to its owner alone: owner_all, nothing for group
    // or others.
    EXPECT_EQ(log.parent_path(), tmp / "策览");
    EXPECT_EQ(fs::status(log.parent_path()).permissions() & fs::perms::all, fs::perms::owner_all);
    // One line per run with four tab-separated fields: format, sheets, rows (the header plus two),
    // and the words.
    EXPECT_EQ(slurp(log), "网页/XML 表格\t1表\t3行\t差旅,报销,招待,费用\n");
    // A second run of the same file appends a second, identical line; nothing is deduplicated.
    dash::precheck({work / "机密客户_费用.xls"});
    EXPECT_EQ(slurp(log), "网页/XML 表格\t1表\t3行\t差旅,报销,招待,费用\n网页/XML 表格\t1表\t3行\t差旅,报销,招待,费用\n");
    // Content of no known kind (a table after a blank) under a name whose "extension" holds
    // line ends and tabs: the log gets a fixed format name, never the name's text.
    fs::remove(log);
    const fs::path forged = work / "机密客户.x\n伪造\t9表\t9行\t税\n";
    spit(forged, " " + html_table({{"<b>项目</b>", "说明"}, {"差旅费用", "机密客户张三"}, {"招待", "报销"}}));
    dash::Precheck f = dash::precheck({forged});
    EXPECT_EQ(f.items[0].verdict, "unsupported");
    // Still one line of four fields: the name's line ends and tabs, and its 9表 and 9行, reach no
    // field.
    EXPECT_EQ(slurp(log), "未知格式\t1表\t3行\t差旅,报销,招待,税,费用\n");
}

// The estimate is rows / 13,000 rounded half to even, but at least 1 for any positive count: 6,500
// gives 0.5 yet 1, 19,500 gives 1.5 → 2, 32,500 gives 2.5 → 2, 45,500 gives 3.5 → 4, and 1,300,000
// gives 100.
TEST(PrecheckEta, RowsOverThirteenThousandHalvesToEven) {
    const std::pair<long long, long long> cases[] = {
        {0, 0}, {1, 1}, {6500, 1}, {13000, 1}, {19500, 2}, {32500, 2}, {45500, 4}, {1'300'000, 100},
    };
    for (const auto& [rows, eta] : cases) EXPECT_EQ(dash::detail::eta_seconds(rows), eta) << rows;
}

TEST(WorkbookCheck, ProtectionAndReadability) {
    using xlstest::rec;
    std::string plain = xlstest::biff8_book({{"Sheet1", 0, 0, ""}});
    // FILEPASS after the sheet list is not how protected files are stored.
    std::string late = xlstest::biff8_book({{"Sheet1", 0, 0, ""}}, "", 0x0600, rec(0x002F, std::string(54, '\x01')));
    EXPECT_FALSE(intake::is_encrypted_bytes(xlstest::xls_file(plain)));
    EXPECT_FALSE(intake::is_encrypted_bytes(xlstest::xls_file(late)));
    // The protection record still counts with an empty body when it stands in the usual place.
    EXPECT_TRUE(intake::is_encrypted_bytes(xlstest::xls_file(xlstest::biff8_book({{"S", 0, 0, ""}}, rec(0x002F, "")), "Book")));
    EXPECT_FALSE(intake::is_encrypted_bytes("PK\x03\x04"));
    // Eight header bytes of a compound file with nothing after them.
    EXPECT_FALSE(intake::is_encrypted_bytes(std::string("\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1", 8)));

    // A workbook part reached through the package's main relationship counts.
    std::string rels = "<Relationships><Relationship Id=\"r1\" Type=\"http://schemas.openxmlformats.org/officeDocument/"
                       "2006/relationships/officeDocument\" Target=\"/book/main.xml\"/></Relationships>";
    // Content types with a single override, for /book/main.xml, of the given type.
    auto types = [](const char* ct) {
        return std::string("<Types><Override PartName=\"/book/main.xml\" ContentType=\"") + ct + "\"/></Types>";
    };
    std::string moved = zip_of({{"[Content_Types].xml",
                                 types("application/vnd.openxmlformats-officedocument.spreadsheetml.sheet.main+xml")},
                                {"_rels/.rels", rels},
                                {"book/main.xml", "<workbook/>"}});
    // The workbook is not at the usual xl/ path but is found through _rels/.rels, so no reason is
    // returned.
    EXPECT_FALSE(dash::unreadable_reason_bytes(moved, ".xlsx"));
    std::string word = zip_of({{"[Content_Types].xml",
                                types("application/vnd.openxmlformats-officedocument.wordprocessingml.document.main+xml")},
                               {"_rels/.rels", rels},
                               {"book/main.xml", "<document/>"}});
    // The same layout, but the main part is declared a Word document, so a reason is given.
    EXPECT_TRUE(dash::unreadable_reason_bytes(word, ".xlsx"));
    EXPECT_FALSE(dash::unreadable_reason_bytes(xlstest::xls_file(plain), ".xls"));
    // Empty bytes, and an XML text under .xls, are not called unreadable by this check.
    EXPECT_FALSE(dash::unreadable_reason_bytes("", ".xlsx"));
    EXPECT_FALSE(dash::unreadable_reason_bytes("<?xml version=\"1.0\"?><x/>", ".xls"));
}

}  // namespace
