/*
 * Tests the markup readers: SpreadsheetML workbooks saved as .xls, HTML tables, HTML character
 * references and strict text decoding. Fixtures are read through read_all_sheets and raw bytes
 * through the format readers. same_rows compares rows with tables of "kind:value" strings, where
 * "null" marks an empty cell.
 */
#include <gtest/gtest.h>

#include "intake/html_reader.hpp"
#include "intake/html_tokenizer.hpp"
#include "intake/router.hpp"
#include "intake/spreadsheetml_reader.hpp"
#include "intake/text_decode.hpp"
#include "reader_test_util.hpp"

using namespace hj;
using namespace hj::intake;
using hj::testing::fixture;
using hj::testing::names;
using hj::testing::same_rows;
using hj::testing::show;

namespace {

// Every Data value stays text as written, figures and date-times included. The three empty rows
// between the title and the first item are kept.
const hj::testing::Table kBalanceSheet = {
    {"text:资产负债表", "null", "null", "text:单位：元"},  // MergeAcross 2: the next cell under its own header
    {},
    {},
    {},
    {"text:货币资金", "null", "text:1234.50", "text:2024-01-01T00:00:00.000"},
    // untrimmed text; empty Data, no Data, and Data whose text starts with an element are null
    {"text:  应收账款 ", "null", "null", "null"},
};

// HTML cells stay text with commas, signs and decoded references. A trailing empty cell is empty
// text, not null, and the last row has a single cell.
const hj::testing::Table kLedgerTable = {
    {"text:科目代码", "text:科目名称", "text:期末余额"},
    {"text:1001", "text:库存现金", "text:1,234.50", "text:"},
    {"text:1002", "text:银行存款&其他 <注> 中文©", "text:-5.00", "text:"},
    {"text:下一格"},
};

}  // namespace

TEST(SpreadsheetMlReader, WorksheetsInAnyDeclaredEncoding) {
    // Each encoding must give the same four sheets and rows.
    for (const char* file : {"ssml_saved_as.xls", "ssml_gbk_declared.xls", "ssml_gb2312_declared.xls",
                             "ssml_utf16_bom.xls"}) {
        SCOPED_TRACE(file);
        auto sheets = read_all_sheets(fixture(std::string("markup/") + file));
        // hidden worksheets are read; one without a Table is skipped and not counted in the numbering
        ASSERT_EQ(names(sheets), (std::vector<std::string>{"资产负债表", "隐藏页", "表3", "空表"}));
        EXPECT_TRUE(same_rows(sheets[0].rows, kBalanceSheet));
        EXPECT_TRUE(same_rows(sheets[2].rows, {{"text:7"}}));
        EXPECT_TRUE(sheets[3].rows.empty());
    }
}

TEST(SpreadsheetMlReader, RefusedDocuments) {
    // Each file must give no sheets, whether read by the SpreadsheetML reader or through the
    // router.
    for (const char* file : {"ssml_index_not_integer.xls", "ssml_index_beyond_grid.xls", "ssml_billion_laughs.xls",
                             "ssml_external_entity.xls"}) {
        EXPECT_TRUE(read_spreadsheetml(fixture(std::string("markup/") + file)).empty()) << file;
        EXPECT_TRUE(read_all_sheets(fixture(std::string("markup/") + file)).empty()) << file;
    }
    EXPECT_TRUE(read_spreadsheetml_bytes("<Workbook><Worksheet>").empty());
    EXPECT_TRUE(read_spreadsheetml_bytes("<?xml version=\"1.0\" encoding=\"no-such-code\"?><a/>").empty());
    // a deeply nested document is parsed without recursion and gives nothing
    std::string deep(200000, ' ');
    for (std::size_t i = 0; i < deep.size(); i += 2) deep[i] = '<', deep[i + 1] = 'a';
    EXPECT_TRUE(read_spreadsheetml_bytes(deep).empty());
    // nesting past the budget's depth stops the file, and says why
    std::string nested = "<?xml version=\"1.0\"?><Workbook>";
    // 5000 levels exceed the budget's 4096, and the budget keeps the refusal text.
    for (int i = 0; i < 5000; ++i) nested += "<a>";
    Budget budget;
    EXPECT_TRUE(read_spreadsheetml_bytes(nested, budget).empty());
    EXPECT_EQ(budget.reason().value_or(""), "文件内容的元素嵌套超过 4096 层，已停止读取此文件");
}

TEST(SpreadsheetMlReader, EveryRowIsRead) {
    std::string x = "<?xml version=\"1.0\"?><Workbook xmlns=\"urn:schemas-microsoft-com:office:spreadsheet\">"
                    "<Worksheet><Table>";
    // 250000 rows, all of them kept to the last.
    for (int i = 1; i <= 250000; ++i) x += "<Row><Cell><Data>" + std::to_string(i) + "</Data></Cell></Row>";
    auto sheets = read_spreadsheetml_bytes(x + "</Table></Worksheet></Workbook>");
    ASSERT_EQ(sheets.size(), 1u);
    ASSERT_EQ(sheets[0].rows.size(), 250000u);
    EXPECT_EQ(show(sheets[0].rows.back()[0]), "text:250000");
}

TEST(HtmlReader, TablesFromAnyEncoding) {
    // Each encoding gives one sheet, 表1, with the same rows.
    for (const char* file : {"html_two_tables_one_empty.xls", "html_gbk.xls", "html_utf16.xls",
                             "html_bom_sniffed_unknown.xls"}) {
        SCOPED_TRACE(file);
        auto sheets = read_all_sheets(fixture(std::string("markup/") + file));
        ASSERT_EQ(names(sheets), std::vector<std::string>{"表1"});
        EXPECT_TRUE(same_rows(sheets[0].rows, kLedgerTable));
    }
    // sniff reports "unknown" for this file, yet read_all_sheets still reads its table.
    EXPECT_EQ(sniff(fixture("markup/html_bom_sniffed_unknown.xls")), "unknown");
}

TEST(HtmlReader, CollectorRules) {
    // The outer table of the nested fixture is dropped and the inner tables become 表1 and 表2.
    auto nested = read_all_sheets(fixture("markup/html_nested_table_drops_outer.html"));
    ASSERT_EQ(names(nested), (std::vector<std::string>{"表1", "表2"}));
    EXPECT_TRUE(same_rows(nested[0].rows, {{"text:内层"}}));
    EXPECT_TRUE(same_rows(nested[1].rows, {{"text:第三"}}));

    struct Case {
        const char* html;
        std::size_t tables;  // how many sheets; 0 also for a file given up
    };
    // A misnested or unclosed table gives up the whole file, while case, self-closing cells,
    // script text and quoted '>' do not.
    const Case cases[] = {
        {"<table><tr><td>a</tr></td></table>", 0},          // cell ended after its row closed: given up
        {"<table><tr><td>a</td></table></tr>", 0},          // row ended after its table closed: given up
        {"<table><tr><td>没有结束", 0},                      // unterminated
        {"<table><tr><td>a</td></tr>", 0},                  // table never closed
        {"<TABLE><TR><TD>a</TD></TR></TABLE>", 1},          // tag names in any case
        {"<table><tr><td/><td>b</td></tr></table>", 1},     // self-closing cell
        {"<table><tr><td>a</td></tr></table><p>no table here</p>", 1},
        {"<table><tr><td><script>if (a<b) x='</td>';</script></td></tr></table>", 1},  // script text is raw
        {"<table><tr><td title='a>b'>x</td></tr></table>", 1},
        {"<div>&lt;table&gt;</div>", 0},
    };
    for (const auto& c : cases) EXPECT_EQ(read_html_bytes(c.html).size(), c.tables) << c.html;

    // Neither the quoted '>' nor the "</td>" inside a comment ends the cell, so the text on both
    // sides joins as "xy".
    auto quoted = read_html_bytes("<table><tr><td title='a>b'>x<!-- </td> -->y</td></tr></table>");
    ASSERT_EQ(quoted.size(), 1u);
    EXPECT_TRUE(same_rows(quoted[0].rows, {{"text:xy"}}));
    EXPECT_TRUE(read_all_sheets(fixture("markup/csv_with_commas.csv")).empty());
}

TEST(HtmlReader, CharacterReferences) {
    struct Case {
        const char* in;
        const char* out;
    };
    // Numbers 128 to 159 map as in Windows-1252. NUL, surrogates and values past U+10FFFF become
    // U+FFFD. Unknown or incomplete references stay as written.
    const Case cases[] = {
        {"&amp;&lt;&gt;&quot;&apos;", "&<>\"'"},
        {"&nbsp;", "\u00a0"},
        {"&#20013;&#x6587;&#X41;", "中文A"},
        {"&#128;&#150;", "\u20ac\u2013"},  // Windows-1252 in the C1 range
        {"&#0;&#xD800;&#x110000;", "\ufffd\ufffd\ufffd"},
        {"&copy 2024", "\u00a9 2024"},     // legacy names without a semicolon
        {"&ampx", "&x"},
        {"&hellip &hellip;", "&hellip \u2026"},  // others need it
        {"&nosuch; & &# &#x;", "&nosuch; & &# &#x;"},
        {"&Alpha;&alpha;&euro;&yen;", "\u0391\u03b1\u20ac\u00a5"},
    };
    for (const auto& c : cases) EXPECT_EQ(html::decode_charrefs(c.in), c.out) << c.in;
}

TEST(TextDecode, StrictConversions) {
    // A failed conversion returns a false value rather than partial text.
    EXPECT_EQ(decode_text("\xd6\xd0\xce\xc4", "GBK"), "中文");
    EXPECT_EQ(decode_text("\x81\x30\x81\x30", "GB18030"), "\u0080");  // a four-byte sequence
    EXPECT_FALSE(decode_text("\xd6", "GBK"));                           // cut short
    EXPECT_FALSE(decode_text("\xff\xfe", "UTF-8"));
    EXPECT_EQ(decode_text(std::string("\xff\xfe\x2d\x4e", 4), "UTF-16"), "中");
    // Without a byte-order mark the two bytes decode as in the little-endian case with a mark.
    EXPECT_EQ(decode_text(std::string("\x2d\x4e", 2), "UTF-16"), "中");
    EXPECT_FALSE(decode_text("abc", "UTF-16"));  // odd length
    EXPECT_EQ(decode_text("\xe9", "LATIN1"), "é");
    EXPECT_FALSE(decode_text("abc", "no-such-encoding"));
}
