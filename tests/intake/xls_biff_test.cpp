#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/value.hpp"
#include "intake/biff.hpp"
#include "intake/xls_reader.hpp"
#include "xls_build.hpp"

using xlstest::Bytes;
using xlstest::cell;
using xlstest::rec;
using xlstest::SheetSpec;

namespace {

constexpr std::uint16_t kSst = 0x00FC, kContinue = 0x003C, kLabelsst = 0x00FD;

// "kind:text" of every cell, row by row, for table comparisons.
std::vector<std::vector<std::string>> view(const hj::Rows& rows) {
    std::vector<std::vector<std::string>> out;
    for (const auto& r : rows) {
        std::vector<std::string> line;
        for (const auto& c : r) line.push_back(std::string(hj::cell_kind(c)) + ":" + hj::cell_text(c));
        out.push_back(line);
    }
    return out;
}

hj::SheetList read(const std::vector<SheetSpec>& sheets, const std::string& globals = "", unsigned version = 0x0600) {
    return hj::intake::read_xls_bytes(
        xlstest::xls_file(xlstest::biff8_book(sheets, globals, version), version == 0x0600 ? "Workbook" : "Book"));
}

std::string labelsst(unsigned row, unsigned col, std::uint32_t i) { return rec(kLabelsst, cell(row, col).u32(i).s); }

std::string rk_rec(unsigned row, unsigned col, std::uint32_t rk) { return rec(0x027E, cell(row, col).u32(rk).s); }

}  // namespace

// Shared strings split over CONTINUE records: characters resume after an option byte
// that may switch between one and two bytes per character; rich-text runs and phonetic
// data run on without one.
TEST(Biff, SharedStringsSplitAcrossContinueRecords) {
    Bytes sst;
    sst.u32(6).u32(6);
    sst.u16(3).u8(0).raw("abc");
    sst.u16(4).u8(1).utf16(u"中文");  // "中文AB": the rest follows in one-byte form
    Bytes c1;
    c1.u8(0).raw("AB");
    c1.u16(7).u8(0).raw("hel");  // "hello世界": switches to two-byte form
    Bytes c2;
    c2.u8(1).utf16(u"lo世界");
    c2.u16(4).u8(0x08).u16(2).raw("rich").u32(0x00010000);  // two runs, split below
    Bytes c3;
    c3.u32(0x00020001);
    c3.u16(3).u8(0x04).u32(5).raw("ext").raw("12");  // phonetic data split below
    Bytes c4;
    c4.raw("345");
    c4.u16(2).u8(0).raw("ok");
    std::string globals = rec(kSst, sst.s) + rec(kContinue, c1.s) + rec(kContinue, c2.s) + rec(kContinue, c3.s) +
                          rec(kContinue, c4.s);
    std::string body;
    for (unsigned i = 0; i < 7; ++i) body += labelsst(i, 0, i);  // index 6 is past the table
    auto list = read({{"S", 0, 0, body}}, globals);
    ASSERT_EQ(list.size(), 1u);
    EXPECT_EQ(view(list[0].rows), (std::vector<std::vector<std::string>>{{"text:abc"},
                                                                          {"text:中文AB"},
                                                                          {"text:hello世界"},
                                                                          {"text:rich"},
                                                                          {"text:ext"},
                                                                          {"text:ok"},
                                                                          {"text:"}}));
}

TEST(Biff, SharedStringCountLargerThanItsData) {
    Bytes sst;
    sst.u32(1000000).u32(1000000).u16(2).u8(0).raw("ab").u16(50).u8(0).raw("cut");
    auto list = read({{"S", 0, 0, labelsst(0, 0, 0) + labelsst(0, 1, 1) + labelsst(0, 2, 999999)}}, rec(kSst, sst.s));
    ASSERT_EQ(list.size(), 1u);
    EXPECT_EQ(view(list[0].rows), (std::vector<std::vector<std::string>>{{"text:ab", "text:", "text:"}}));
}

TEST(Biff, CellRecordsGiveRawValuesInRectangularRows) {
    std::string body;
    body += rec(0x0203, cell(0, 0).f64(2023).s);                     // NUMBER, whole: still fractional
    body += rk_rec(0, 1, (123u << 2) | 2);                           // RK integer
    body += rk_rec(0, 2, (12345u << 2) | 3);                         // RK integer / 100
    body += rk_rec(0, 3, 0x3FF80000u);                               // RK double 1.5
    body += rk_rec(0, 4, 0x3FF80000u | 1);                           // RK double / 100
    body += rk_rec(0, 5, static_cast<std::uint32_t>(-7 * 4) | 2);    // RK negative integer
    Bytes mulrk = cell(1, 1);                                        // MULRK from column 1
    mulrk.s.resize(4);
    mulrk.u16(15).u32((1u << 2) | 2).u16(15).u32((2u << 2) | 2).u16(2);
    body += rec(0x00BD, mulrk.s);
    body += rec(0x0205, cell(2, 0).u8(1).u8(0).s);                    // BOOLERR true
    body += rec(0x0205, cell(2, 1).u8(0x2A).u8(1).s);                 // BOOLERR #N/A
    body += rec(0x0204, cell(2, 2).u16(2).u8(1).utf16(u"金额").s);    // LABEL, two-byte
    body += rec(0x0201, cell(5, 9).s);                                // BLANK far out: adds nothing
    Bytes blanks = cell(4, 0);
    blanks.s.resize(4);
    blanks.u16(15).u16(15).u16(15).u16(7);
    body += rec(0x00BE, blanks.s);                                    // MULBLANK
    auto list = read({{"S", 0, 0, body}});
    ASSERT_EQ(list.size(), 1u);
    EXPECT_EQ(view(list[0].rows),
              (std::vector<std::vector<std::string>>{
                  {"float:2023.0", "float:123.0", "float:123.45", "float:1.5", "float:0.015", "float:-7.0"},
                  {"text:", "float:1.0", "float:2.0", "text:", "text:", "text:"},
                  {"int:1", "int:42", "text:金额", "text:", "text:", "text:"}}));
}

TEST(Biff, FormulasGiveTheirCachedResults) {
    auto formula = [](unsigned row, unsigned col, Bytes result) {
        Bytes b = cell(row, col);
        b.raw(result.s).u16(0).u32(0).u16(0);
        return rec(0x0006, b.s);
    };
    auto special = [](unsigned type, unsigned value) {
        Bytes r;
        r.u8(type).u8(0).u8(value).u8(0).u8(0).u8(0).u16(0xFFFF);
        return r;
    };
    Bytes num;
    num.f64(0.1);
    std::string body;
    body += formula(0, 0, num);
    body += formula(0, 1, special(0, 0)) + rec(0x04BC, "shared formula") +
            rec(0x0207, Bytes().u16(4).u8(0).raw("text").s);  // STRING after a shared formula
    body += formula(0, 2, special(1, 1));                     // true
    body += formula(0, 3, special(2, 0x07));                  // #DIV/0!
    body += formula(0, 4, special(3, 0));                     // empty text
    body += formula(0, 5, special(0, 0));                     // its STRING continues
    body += rec(0x0207, Bytes().u16(6).u8(0).raw("lon").s) + rec(kContinue, Bytes().u8(1).utf16(u"长文本").s);
    body += rec(0x0207, Bytes().u16(3).u8(0).raw("odd").s);  // a STRING nobody waits for
    auto list = read({{"S", 0, 0, body}});
    ASSERT_EQ(list.size(), 1u);
    EXPECT_EQ(view(list[0].rows), (std::vector<std::vector<std::string>>{
                                      {"float:0.1", "text:text", "int:1", "int:7", "text:", "text:lon长文本"}}));
}

TEST(Biff, WorksheetsOnlyTheVisibleOnesFirst) {
    std::string one = rec(0x0203, cell(0, 0).f64(1).s);
    std::vector<SheetSpec> sheets = {
        {"visible", 0, 0, one}, {"hidden", 1, 0, one}, {"very hidden", 2, 0, one},
        {"chart", 0, 2, one},   {"module", 0, 6, one}, {"second", 0, 0, one},
    };
    auto list = read(sheets);
    std::vector<std::pair<std::string, hj::Visibility>> got;
    for (const auto& s : list) got.emplace_back(s.name, s.visibility);
    EXPECT_EQ(got, (std::vector<std::pair<std::string, hj::Visibility>>{{"visible", hj::Visibility::visible},
                                                                         {"second", hj::Visibility::visible},
                                                                         {"hidden", hj::Visibility::hidden},
                                                                         {"very hidden", hj::Visibility::very_hidden}}));
}

TEST(Biff, DamagedStreamsKeepWhatCanBeRead) {
    std::string one = rec(0x0203, cell(0, 0).f64(1).s);
    // A sheet whose offset points nowhere is dropped; the others stay.
    {
        std::string stream = xlstest::biff8_book({{"a", 0, 0, one}, {"b", 0, 0, one}});
        auto g = hj::intake::biff::read_globals(stream);
        ASSERT_TRUE(g);
        EXPECT_FALSE(hj::intake::biff::read_sheet(stream, *g, 3));
        EXPECT_FALSE(hj::intake::biff::read_sheet(stream, *g, 0xFFFFFFF0u));
    }
    // A record that claims more bytes than the stream has ends the sheet, keeping the
    // cells before it.
    {
        std::string stream = xlstest::biff8_book({{"a", 0, 0, one + rec(0x0203, cell(1, 0).f64(2).s)}});
        stream.resize(stream.size() - 4 - 5);  // drop EOF and cut the last NUMBER
        auto list = hj::intake::read_xls_bytes(xlstest::xls_file(stream));
        ASSERT_EQ(list.size(), 1u);
        EXPECT_EQ(view(list[0].rows), (std::vector<std::vector<std::string>>{{"float:1.0"}}));
    }
    // Not a workbook, or a protected one: nothing.
    EXPECT_TRUE(read({{"a", 0, 0, one}}, rec(0x002F, Bytes().u16(1).raw(std::string(52, '\0')).s)).empty());
    EXPECT_TRUE(hj::intake::read_xls_bytes(xlstest::xls_file("not records")).empty());
    EXPECT_TRUE(hj::intake::read_xls_bytes("PK\x03\x04 not a compound file").empty());
    EXPECT_TRUE(hj::intake::read_xls("/nonexistent/file.xls").empty());
}

// An embedded chart inside a worksheet is its own BOF..EOF block; its records are not
// the sheet's cells, and the sheet goes on after it.
TEST(Biff, NestedSubstreamsAreSkipped) {
    std::string chart = rec(0x0809, Bytes().u16(0x0600).u16(0x20).u32(0).u32(0).u32(0).s) +
                        rec(0x0203, cell(9, 9).f64(99).s) + rec(0x000A, "");
    std::string body = rec(0x0203, cell(0, 0).f64(1).s) + chart + rec(0x0203, cell(1, 0).f64(2).s);
    auto list = read({{"S", 0, 0, body}});
    ASSERT_EQ(list.size(), 1u);
    EXPECT_EQ(view(list[0].rows), (std::vector<std::vector<std::string>>{{"float:1.0"}, {"float:2.0"}}));
}

// A few bytes must not buy gigabytes: a lone cell at the last row and column stays a
// ragged sheet, and a sheet listed thousands of times is read only while the workbook's
// budget lasts.
TEST(Biff, FarCellsAndRepeatedSheetsStayBounded) {
    auto list = read({{"far", 0, 0, rec(0x0203, cell(65535, 255).f64(1).s)}});
    ASSERT_EQ(list.size(), 1u);
    ASSERT_EQ(list[0].rows.size(), 65536u);
    std::size_t cells = 0;
    for (const auto& r : list[0].rows) cells += r.size();
    EXPECT_EQ(cells, 256u);
    EXPECT_EQ(hj::cell_text(list[0].rows[65535][255]), "1.0");

    std::vector<SheetSpec> many(800, {"again", 0, 0, rec(0x0203, cell(65535, 0).f64(1).s)});
    auto bounded = read(many);
    EXPECT_GT(bounded.size(), 0u);
    EXPECT_LT(bounded.size(), 200u);
}

TEST(Biff, Biff5TextUsesTheWorkbookCodePage) {
    // 发票 and 金额 in code page 936; the code page record may follow the sheet list.
    const std::string fapiao = "\xB7\xA2\xC6\xB1", jine = "\xBD\xF0\xB6\xEE";
    std::string body = rec(0x0204, cell(0, 0).u16(4).raw(jine).s);
    Bytes formula = cell(0, 1);
    formula.u8(0).u8(0).u8(0).u8(0).u8(0).u8(0).u16(0xFFFF).u16(0).u32(0).u16(0);
    body += rec(0x0006, formula.s) + rec(0x0207, Bytes().u16(4).raw(fapiao).s);
    body += rec(0x0204, cell(0, 2).u16(200).raw("short").s);  // length past the record: cut
    std::string stream = xlstest::biff8_book({{fapiao, 0, 0, body}}, "", 0x0500, rec(0x0042, Bytes().u16(936).s));
    auto list = hj::intake::read_xls_bytes(xlstest::xls_file(stream, "Book"));
    ASSERT_EQ(list.size(), 1u);
    EXPECT_EQ(list[0].name, "发票");
    EXPECT_EQ(view(list[0].rows), (std::vector<std::vector<std::string>>{{"text:金额", "text:发票", "text:short"}}));
}
