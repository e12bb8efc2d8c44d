#include <gtest/gtest.h>

#include <charconv>
#include <cstdio>
#include <cstring>
#include <random>

#include "core/text.hpp"
#include "intake/file_bytes.hpp"
#include "intake/router.hpp"
#include "intake/rows_limited.hpp"
#include "intake/xlsx_reader.hpp"
#include "intake/zip_archive.hpp"
#include "reader_test_util.hpp"

using namespace hj;
using namespace hj::intake;
using hj::testing::fixture;
using hj::testing::names;
using hj::testing::same_rows;
using hj::testing::show;

namespace {

const char* kMain = "http://schemas.openxmlformats.org/spreadsheetml/2006/main";

// A one-sheet package around the given sheetData content.
std::string mini_book(const std::string& sheet_data, const std::string& before_data = "") {
    std::string rel = "http://schemas.openxmlformats.org/officeDocument/2006/relationships";
    auto z = zip::write({
        {"_rels/.rels", "<Relationships xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\">"
                        "<Relationship Id=\"rId1\" Type=\"" + rel + "/officeDocument\" Target=\"xl/workbook.xml\"/></Relationships>"},
        {"xl/workbook.xml", std::string("<workbook xmlns=\"") + kMain + "\" xmlns:r=\"" + rel +
                                "\"><sheets><sheet name=\"S\" sheetId=\"1\" r:id=\"rId1\"/></sheets></workbook>"},
        {"xl/_rels/workbook.xml.rels", "<Relationships xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\">"
                                       "<Relationship Id=\"rId1\" Type=\"" + rel + "/worksheet\" Target=\"worksheets/s.xml\"/></Relationships>"},
        {"xl/worksheets/s.xml", std::string("<worksheet xmlns=\"") + kMain + "\">" + before_data + "<sheetData>" +
                                    sheet_data + "</sheetData></worksheet>"},
    });
    return z.value();
}

std::string numbered_rows(int first, int count) {
    std::string s;
    for (int r = first; r < first + count; ++r)
        s += "<row r=\"" + std::to_string(r) + "\"><c r=\"A" + std::to_string(r) + "\"><v>" + std::to_string(r) +
             "</v></c></row>";
    return s;
}

}  // namespace

TEST(XlsxReader, CellKindsAsStored) {
    auto sheets = read_all_sheets(fixture("xlsx/xlsx_cell_kinds.xlsx"));
    ASSERT_EQ(sheets.size(), 1u);
    EXPECT_EQ(sheets[0].name, "明细");
    EXPECT_TRUE(same_rows(sheets[0].rows, {
        // shared strings: plain, rich runs joined, phonetic run left out, untrimmed
        {"text:发票号码", "text:上海某某有限公司", "text:北京", "text:  含空格  "},
        // no point and no exponent: whole; otherwise fractional, whatever the style
        {"int:20240311", "float:2.0", "float:1000.0", "float:-12.5", "float:9837.17"},
        // cached formula results; a formula without one is null
        {"int:20240313", "text:发票号码x", "bool:True", "text:#N/A", "null"},
        {"bool:False", "text:#DIV/0!", "text:内联", "text:富文本", "text:"},
        // built-in, 年月日, date-time, time-of-day and locale date formats
        {"datetime:2024-01-01 00:00:00", "datetime:2024-03-11 00:00:00", "datetime:2024-01-01 12:00:00",
         "time:18:00:00", "datetime:2024-03-12 00:00:00"},
        // ISO date cells; styled cells without a value are null and the tail is cut to the width
        {"datetime:2024-03-11 08:30:00", "null", "datetime:2024-03-12 00:00:00", "null", "null"},
        {"text:甲", "int:7", "text:乙"},
    }));
}

TEST(XlsxReader, DateSystemsAndEscapes) {
    auto mac = read_all_sheets(fixture("xlsx/xlsx_date1904.xlsx"));
    ASSERT_EQ(mac.size(), 1u);
    EXPECT_TRUE(same_rows(mac[0].rows, {{"datetime:2024-01-01 00:00:00", "int:43830"}}));

    auto esc = read_all_sheets(fixture("xlsx/xlsx_escaped_control_chars.xlsx"));
    ASSERT_EQ(esc.size(), 1u);
    EXPECT_TRUE(same_rows(esc[0].rows, {{"text:第一行\r\n第二行", "text:字面_x0041_"}}));
}

TEST(XlsxReader, SerialDates) {
    struct Case {
        double serial;
        bool mac;
        const char* want;  // "" when the number stays a number
    };
    const Case cases[] = {
        {45292, false, "datetime:2024-01-01 00:00:00"},
        {1, false, "datetime:1900-01-01 00:00:00"},
        {59, false, "datetime:1900-02-28 00:00:00"},
        {61, false, "datetime:1900-03-01 00:00:00"},
        {0, false, "time:00:00:00"},
        {0.5, false, "time:12:00:00"},
        {0.999999999, false, "datetime:1900-01-01 00:00:00"},  // rounds up to midnight of the next day
        {45292.000011574, false, "datetime:2024-01-01 00:00:01"},
        {45292.000000005, false, "datetime:2024-01-01 00:00:00"},  // below half a millisecond
        {1.5, true, "datetime:1904-01-02 12:00:00"},
        {2958465, false, "datetime:9999-12-31 00:00:00"},
        {2958466, false, ""},
        {-1, false, ""},
    };
    for (const auto& c : cases) {
        auto got = detail::serial_date(c.serial, c.mac);
        EXPECT_EQ(got ? show(*got) : std::string(), c.want) << c.serial;
    }
}

TEST(XlsxReader, NumberFormatKinds) {
    struct Case {
        const char* code;
        const char* kind;
    };
    const Case cases[] = {
        {"General", ""},
        {"0.00_ ;[Red]\\-0.00\\ ", ""},
        {"#,##0.00;[Red]-#,##0.00", ""},
        {"@", ""},
        {"yyyy\"年\"m\"月\"d\"日\"", "date"},
        {"[$-F800]dddd\\,\\ mmmm\\ dd\\,\\ yyyy", "date"},
        {"[DBNum1][$-804]yyyy\"年\"m\"月\"", "date"},
        {"h:mm AM/PM", "date"},
        {"\"day\" 0", ""},        // quoted letters say nothing
        {"0.00\\d", ""},          // nor escaped ones
        {"0;yyyy", ""},           // only the first section counts
        {"[h]:mm:ss", "duration"},
        {"[Red]0.00", ""},
    };
    for (const auto& c : cases) EXPECT_STREQ(detail::number_format_kind(c.code), c.kind) << c.code;
}

TEST(XlsxReader, VisibleWorksheetsInWorkbookOrderAndTheHiddenOnesApart) {
    // chart sheets are left out; absolute and climbing relationship targets resolve
    const auto path = fixture("xlsx/xlsx_hidden_very_hidden_chart_sheets.xlsx");
    auto sheets = read_all_sheets(path);
    EXPECT_EQ(names(sheets), (std::vector<std::string>{"可见一", "可见二", "可见三"}));
    // The reader gives the hidden sheets after the visible ones, marked; the router keeps them apart.
    auto all = read_xlsx(path);
    ASSERT_EQ(names(all), (std::vector<std::string>{"可见一", "可见二", "可见三", "隐藏", "深度隐藏"}));
    EXPECT_EQ(all[2].visibility, Visibility::visible);
    EXPECT_EQ(all[3].visibility, Visibility::hidden);
    EXPECT_EQ(all[4].visibility, Visibility::very_hidden);
    const Workbook book = read_workbook(path);
    EXPECT_EQ(names(book.sheets), names(sheets));
    EXPECT_EQ(names(book.hidden), (std::vector<std::string>{"隐藏", "深度隐藏"}));
    EXPECT_EQ(cell_text(book.hidden[1].rows[0][0]), "深度隐藏");

    auto first_empty = read_all_sheets(fixture("xlsx/xlsx_first_visible_sheet_empty.xlsx"));
    ASSERT_EQ(names(first_empty), (std::vector<std::string>{"封面", "数据"}));
    EXPECT_TRUE(first_empty[0].rows.empty());
    EXPECT_EQ(first_empty[1].rows.size(), 2u);
}

TEST(XlsxReader, DeclaredFullSheetIsNotMaterialisedButRecorded) {
    auto path = fixture("xlsx/xlsx_declares_full_sheet_holds_30_rows.xlsx");
    auto sheets = read_all_sheets(path);
    ASSERT_EQ(sheets.size(), 1u);
    ASSERT_EQ(sheets[0].rows.size(), 30u);
    for (const auto& r : sheets[0].rows) EXPECT_LE(r.size(), 8u);
    EXPECT_EQ(sheets[0].rows[0].size(), 8u);
    EXPECT_EQ(declared_size(path.string()), 17179869184);
    EXPECT_EQ(declared_size(fixture("xlsx/xlsx_cell_kinds.xlsx").string()), 0);  // 7 x 7 declared: not recorded
}

TEST(XlsxReader, BlankRunsAndTrailingTrims) {
    auto kept = read_all_sheets(fixture("xlsx/xlsx_499_blank_rows_inside_kept.xlsx"));
    ASSERT_EQ(kept.size(), 1u);
    ASSERT_EQ(kept[0].rows.size(), 501u);
    EXPECT_TRUE(kept[0].rows[250].empty());
    EXPECT_EQ(show(kept[0].rows[500][0]), "text:下");

    // what lies below the blank run is not read, and never silently: it is counted and named
    Workbook cut = read_workbook(fixture("xlsx/xlsx_500_blank_rows_end_sheet.xlsx"));
    ASSERT_EQ(cut.sheets.size(), 1u);
    EXPECT_TRUE(same_rows(cut.sheets[0].rows, {{"text:上", "int:1"}}));
    ASSERT_EQ(cut.cuts.size(), 1u);
    EXPECT_EQ(cut.cuts[0].sheet, "S");
    EXPECT_EQ(cut.cuts[0].rows_read, 1u);
    EXPECT_EQ(cut.cuts[0].rows_left_out, 1u);
    EXPECT_EQ(cut_notes(cut), std::vector<std::string>{"工作表「S」读入 1 行；连续 500 行空白之后的 1 行数据未读入"});
    EXPECT_TRUE(read_workbook(fixture("xlsx/xlsx_499_blank_rows_inside_kept.xlsx")).cuts.empty());

    auto trimmed = read_all_sheets(fixture("xlsx/xlsx_trailing_blank_rows_trimmed.xlsx"));
    ASSERT_EQ(trimmed.size(), 1u);
    EXPECT_TRUE(same_rows(trimmed[0].rows, {{"text:a"}, {"null", "text:b"}}));
}

TEST(XlsxReader, EveryRowIsReadAndRowGaps) {
    // a whole year's ledger runs to hundreds of thousands of rows: all of them are read
    auto big = read_xlsx_bytes(mini_book(numbered_rows(1, 250000)));
    ASSERT_EQ(big.size(), 1u);
    ASSERT_EQ(big[0].rows.size(), 250000u);
    EXPECT_EQ(show(big[0].rows.back()[0]), "int:250000");

    // rows without numbers follow the last one; a repeated or earlier row number is skipped
    auto gaps = read_xlsx_bytes(mini_book("<row r=\"2\"><c><v>2</v></c></row><row><c r=\"C3\"><v>3</v></c></row>"
                                          "<row r=\"3\"><c><v>9</v></c></row><row r=\"5\"><c><v>5</v></c></row>"));
    ASSERT_EQ(gaps.size(), 1u);
    EXPECT_TRUE(same_rows(gaps[0].rows, {{}, {"int:2"}, {"null", "null", "int:3"}, {}, {"int:5"}}));
}

// Holding only a sheet's head changes nothing but the rows after it: they come back blank,
// with the count, the trailing-blank cut and the cell budget of a full read.
TEST(XlsxReader, HeadOnlyReadKeepsTheCountOfAFullRead) {
    ReadLimits head;
    head.keep_rows = 2;
    const std::string trailing_blanks = "<row r=\"9\"/><row r=\"10\"><c r=\"B10\" t=\"inlineStr\"><is><t></t></is></c></row>";
    const std::string books[] = {
        numbered_rows(1, 5) + trailing_blanks,
        "<row r=\"3\"><c r=\"C3\"><v>3</v></c></row>" + numbered_rows(4, 3),  // gaps before the head
        numbered_rows(1, 1),
        numbered_rows(1, 250000),  // more rows than the old cap held
        // below the head: values that are not plain figures, and a row whose only value is empty
        numbered_rows(1, 2) + "<row r=\"3\"><c r=\"C3\"><v>-</v></c><c r=\"D3\"><v>1.5e3</v></c><c r=\"E3\"><v>5.</v></c>"
                              "<c r=\"F3\"><v>+-2</v></c></row><row r=\"4\"><c r=\"B4\"><v>x</v></c></row>"
                              "<row r=\"5\"><c r=\"A5\" t=\"str\"><v></v></c></row><row r=\"6\"><c r=\"A6\"><v></v></c></row>",
    };
    for (const std::string& data : books) {
        auto full = read_xlsx_bytes(mini_book(data));
        auto part = read_xlsx_bytes(mini_book(data), {}, head);
        ASSERT_EQ(full.size(), 1u);
        ASSERT_EQ(part.size(), 1u);
        ASSERT_EQ(part[0].rows.size(), full[0].rows.size()) << data.substr(0, 80);
        for (std::size_t r = 0; r < full[0].rows.size(); ++r)
            if (r < 2) EXPECT_EQ(part[0].rows[r], full[0].rows[r]) << r;
            else ASSERT_EQ(part[0].rows[r].stored(), 0u) << r;
    }
    // every row still costs its cells: a sheet over the budget is given up as before
    head.max_cells = 3;
    EXPECT_TRUE(read_xlsx_bytes(mini_book(numbered_rows(1, 5)), {}, head).empty());
}

TEST(XlsxReader, UnreadableStylesFallBackToSerialNumbers) {
    auto sheets = read_all_sheets(fixture("xlsx/xlsx_styles_unreadable_dates_as_serials.xlsx"));
    ASSERT_EQ(sheets.size(), 1u);
    EXPECT_TRUE(same_rows(sheets[0].rows, {{"text:日期"}, {"int:45292"}}));

    // the copy keeps every member in order and replaces only the styles part
    auto copy = strip_styles(fixture("xlsx/xlsx_cell_kinds.xlsx"));
    ASSERT_TRUE(copy);
    auto zip = zip::Archive::open(*copy);
    ASSERT_TRUE(zip);
    EXPECT_EQ(zip->names(), (std::vector<std::string>{"[Content_Types].xml", "_rels/.rels", "xl/workbook.xml",
                                                     "xl/_rels/workbook.xml.rels", "xl/worksheets/sheet1.xml",
                                                     "xl/styles.xml", "xl/sharedStrings.xml"}));
    EXPECT_EQ(zip->read("xl/styles.xml", 1 << 20), std::string(MINIMAL_STYLESHEET));
    auto again = read_xlsx_bytes(*copy);
    ASSERT_EQ(again.size(), 1u);
    EXPECT_EQ(show(again[0].rows[4][0]), "int:45292");
    EXPECT_EQ(show(again[0].rows[0][1]), "text:上海某某有限公司");
}

TEST(XlsxReader, DamagedPackages) {
    // one sheet refused (entity declarations), one cut short: both dropped, the good one kept
    EXPECT_EQ(names(read_all_sheets(fixture("xlsx/xlsx_one_sheet_unreadable.xlsx"))), std::vector<std::string>{"好"});
    EXPECT_TRUE(read_all_sheets(fixture("xlsx/xlsx_truncated.xlsx")).empty());
    EXPECT_TRUE(read_all_sheets(fixture("xlsx/zip_word_document_not_workbook.docx")).empty());

    const std::string bad_sheets[] = {
        "<row r=\"x\"><c><v>1</v></c></row>",                 // row number that is no number
        "<row r=\"1\"><c r=\"AAAA1\"><v>1</v></c></row>",     // column past any sheet
        "<row r=\"1\"><c><v>1</v></c></row><row r=\"2\">",    // unclosed
    };
    for (const auto& s : bad_sheets) EXPECT_TRUE(read_xlsx_bytes(mini_book(s)).empty()) << s;

    // a workbook holding more cells than allowed is given up; a far column costs one cell,
    // not the empty places before it (two rows and two cells here)
    std::string wide = "<row r=\"1\"><c r=\"ZZ1\"><v>1</v></c></row><row r=\"2\"><c r=\"ZZ2\"><v>1</v></c></row>";
    EXPECT_TRUE(read_xlsx_bytes(mini_book(wide), {}, ReadLimits{3, 1 << 20}).empty());
    EXPECT_EQ(read_xlsx_bytes(mini_book(wide), {}, ReadLimits{4, 1 << 20}).size(), 1u);
    std::string long_text = "<row><c t=\"inlineStr\"><is><t>" + std::string(600, 'x') + "</t></is></c></row>";
    EXPECT_TRUE(read_xlsx_bytes(mini_book(long_text + long_text), {}, ReadLimits{1000, 1000}).empty());
    EXPECT_EQ(read_xlsx_bytes(mini_book(long_text), {}, ReadLimits{1000, 1000}).size(), 1u);

    // a zip bomb member (a sheet of a hundred million blank rows) ends at the blank-run cut
    std::string blank_rows;
    for (int i = 0; i < 2000; ++i) blank_rows += "<row/>";
    auto bomb = read_xlsx_bytes(mini_book("<row><c><v>1</v></c></row>" + blank_rows + numbered_rows(3000, 1)));
    ASSERT_EQ(bomb.size(), 1u);
    EXPECT_EQ(bomb[0].rows.size(), 1u);
}

TEST(RowsLimited, Walk) {
    auto text = [](const char* s) { return Cell{std::string(s)}; };
    Rows in = {{text("a"), Cell{}, text("")}, {}, {Cell{}, text("b")}, {text(""), Cell{}}, {}};
    EXPECT_TRUE(same_rows(rows_limited(in), {{"text:a", "null"}, {}, {"null", "text:b"}}));
    EXPECT_TRUE(rows_limited({{Cell{}, text("")}, {}}).empty());

    // a styled-only tail comes back as nulls up to the width
    RowsLimited walk;
    walk.take(Row{text("x")}, 5);
    walk.take(Row{Cell{}, Cell{}, text("y")}, 3);
    EXPECT_TRUE(same_rows(walk.finish(), {{"text:x", "null", "null"}, {"null", "null", "text:y"}}));
}

TEST(Router, SniffAndRoute) {
    EXPECT_EQ(sniff(fixture("xlsx/xlsx_saved_as.xls")), "zip");
    EXPECT_EQ(sniff(fixture("does-not-exist.xlsx")), "unknown");
    EXPECT_EQ(sniff(fixture("")), "unknown");  // a folder
    // an .xlsx saved as .xls is read by its content
    auto as_xls = read_all_sheets(fixture("xlsx/xlsx_saved_as.xls"));
    EXPECT_EQ(names(as_xls), (std::vector<std::string>{"发票明细", "说明"}));
    auto [rows, name] = read_all(fixture("xlsx/xlsx_saved_as.xls"));
    EXPECT_EQ(name, "发票明细");
    EXPECT_EQ(rows.size(), 43u);
    EXPECT_TRUE(read_all(fixture("does-not-exist.xlsx")).second.empty());
}

TEST(Router, ExtensionOnlyBreaksTies) {
    namespace fs = std::filesystem;
    fs::path dir = fs::temp_directory_path() / "hj_router_test";
    fs::create_directories(dir);
    // an OLE2 workbook saved as .xlsx is still read as .xls
    fs::copy_file(fixture("xls/xls_merged_cells.xls"), dir / "misnamed.xlsx", fs::copy_options::overwrite_existing);
    EXPECT_EQ(sniff(dir / "misnamed.xlsx"), "ole2");
    EXPECT_FALSE(read_all_sheets(dir / "misnamed.xlsx").empty());
    // a byte-order mark before an XML spreadsheet: unknown kind, found by the fallback order
    auto ssml = hj::intake::read_file(fixture("markup/ssml_saved_as.xls")).value();
    for (const char* name : {"bom.xlsx", "bom.xls", "bom.txt"}) {
        std::FILE* f = std::fopen((dir / name).c_str(), "wb");
        std::fputs("\xef\xbb\xbf", f);
        std::fwrite(ssml.data(), 1, ssml.size(), f);
        std::fclose(f);
        EXPECT_EQ(sniff(dir / name), "unknown");
        EXPECT_EQ(read_all_sheets(dir / name).size(), 4u) << name;
    }
    fs::remove_all(dir);
}

TEST(XlsxReader, SheetsSharingOnePartReadOnce) {
    // a package whose sheets all point at one member would inflate it again and again
    auto book = mini_book(numbered_rows(1, 3));
    auto zip = zip::Archive::open(book).value();
    std::string wb = zip.read("xl/workbook.xml", 1 << 20).value();
    std::string twice = text::replace_all(
        wb, "</sheets>", "<sheet name=\"T\" sheetId=\"2\" r:id=\"rId1\"/></sheets>");
    auto copy = zip::rewrite(book, {{"xl/workbook.xml", twice}}).value();
    EXPECT_EQ(names(read_xlsx_bytes(copy)), std::vector<std::string>{"S"});
}

TEST(XlsxReader, LargeSheetReadWholeInOrder) {
    // about 7 MiB of sheet XML: the part is inflated on the second thread
    std::string rows;
    for (int r = 1; r <= 100000; ++r) {
        std::string n = std::to_string(r);
        rows += "<row r=\"" + n + "\"><c r=\"A" + n + "\"><v>" + n + "</v></c><c r=\"B" + n +
                "\" t=\"inlineStr\"><is><t>行" + n + "</t></is></c></row>";
    }
    ASSERT_GT(rows.size(), 4u << 20);
    auto sheets = read_xlsx_bytes(mini_book(rows, "<dimension ref=\"A1:B100000\"/>"));
    ASSERT_EQ(sheets.size(), 1u);
    const auto& got = sheets[0].rows;
    ASSERT_EQ(got.size(), 100000u);
    for (std::int64_t r = 1; r <= 100000; ++r) {
        const auto& row = got[static_cast<std::size_t>(r - 1)];
        ASSERT_EQ(row.size(), 2u) << "row " << r;
        ASSERT_EQ(std::get<std::int64_t>(row[0]), r) << "row " << r;
        ASSERT_EQ(text_of(row[1]), "行" + std::to_string(r)) << "row " << r;
    }
}

// Figures are read as the double nearest their decimal text, whatever path reads them.
TEST(XlsxReader, DecimalFiguresAreTheNearestDouble) {
    std::vector<std::string> texts = {"0.1",       "-0.0",         "0.30",          "007.50",         "-12.5",
                                      "9837.17",   "1.000000000000001", "99999999999999.9", "123456789012345.6",
                                      "0.000000000000001", "-999999999999999.9", "4503599627370495.5", "1.",
                                      ".5",        "-.5",          "+3.25",         "1e2",            "2.5E-3"};
    std::mt19937_64 rng(24);
    for (int i = 0; i < 3000; ++i) {
        const auto digits = 2 + rng() % 16;  // 2 to 17, around one point
        std::string t = rng() % 4 == 0 ? "-" : "";
        for (std::uint64_t d = 0; d < digits; ++d) t += static_cast<char>('0' + rng() % 10);
        t.insert(t.size() - 1 - rng() % (digits - 1), ".");
        texts.push_back(t);
    }
    std::string data;
    for (std::size_t i = 0; i < texts.size(); ++i)
        data += "<row r=\"" + std::to_string(i + 1) + "\"><c r=\"A" + std::to_string(i + 1) + "\"><v>" + texts[i] + "</v></c></row>";
    auto sheets = read_xlsx_bytes(mini_book(data));
    ASSERT_EQ(sheets.size(), 1u);
    ASSERT_EQ(sheets[0].rows.size(), texts.size());
    for (std::size_t i = 0; i < texts.size(); ++i) {
        std::string_view t = texts[i];
        if (t.starts_with('+')) t.remove_prefix(1);
        double want = 0;
        auto [p, ec] = std::from_chars(t.data(), t.data() + t.size(), want);
        const Cell& got = sheets[0].rows[i][0];
        if (ec != std::errc() || p != t.data() + t.size()) {
            EXPECT_TRUE(is_text(got)) << texts[i];
            continue;
        }
        ASSERT_TRUE(std::holds_alternative<double>(got)) << texts[i];
        const double v = std::get<double>(got);
        EXPECT_EQ(std::memcmp(&v, &want, sizeof v), 0) << texts[i] << " read as " << v << ", nearest is " << want;
    }
}
