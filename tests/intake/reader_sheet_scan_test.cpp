// The worksheet scanner against the full parser: for every part the scanner accepts, the
// rows must be the same whatever the chunking; the parts it must not guess at it declines.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "intake/xlsx_reader.hpp"
#include "reader_test_util.hpp"

using namespace hj;
using namespace hj::intake;
using detail::read_sheet_xml;
using detail::SheetPath;
using hj::testing::same_rows;
using hj::testing::shown;

namespace {

const std::string kDecl = "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n";

std::string sheet(const std::string& data) {
    return kDecl + "<worksheet xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\"><sheetData>" +
           data + "</sheetData></worksheet>";
}

const std::size_t kChunks[] = {1, 2, 3, 7, 64, 1u << 20};

// The scanner's outcome for every chunking, checked against the parser's.
void expect_agree(const std::string& xml, bool accepted) {
    auto want = read_sheet_xml(xml, SheetPath::parser, 1u << 20);
    for (std::size_t chunk : kChunks) {
        SCOPED_TRACE("chunk " + std::to_string(chunk));
        auto got = read_sheet_xml(xml, SheetPath::scanner_only, chunk);
        EXPECT_EQ(got.refused, !accepted);
        if (!got.refused) {
            ASSERT_EQ(got.rows.has_value(), want.rows.has_value());
            if (want.rows) {
                EXPECT_EQ(shown(*got.rows), shown(*want.rows));
            }
        }
        auto full = read_sheet_xml(xml, SheetPath::scanner, chunk);
        ASSERT_EQ(full.rows.has_value(), want.rows.has_value());
        if (want.rows) {
            EXPECT_EQ(shown(*full.rows), shown(*want.rows));
        }
    }
}

}  // namespace

TEST(SheetScan, AcceptedFormsGiveTheParsersRows) {
    const std::vector<std::string> cases = {
        // types, styles (1 is a date), shared strings, booleans, errors, formulas skipped
        sheet("<row r=\"1\"><c r=\"A1\" t=\"s\"><v>0</v></c><c r=\"C1\" s=\"1\"><v>45000.5</v></c>"
              "<c r=\"D1\" t=\"b\"><v>1</v></c><c r=\"E1\" t=\"e\"><v>#N/A</v></c>"
              "<c r=\"F1\"><f>SUM(A1:B1)</f><v>-12.50</v></c><c r=\"G1\" t=\"str\"><f>A1</f><v>a_x0041_</v></c></row>"),
        // attributes in any order, either quote, white space anywhere legal, prefixes
        sheet("<row\n r='1' spans=\"1:3\"\t><c s = '0' t = \"n\" r\n=\"B1\" ><v >7</v ></c ><x:c r='C1' t='s'><x:v>1</x:v></x:c></row >"),
        "<x:worksheet xmlns:x=\"urn:x\"><x:sheetData><x:row r=\"1\"><x:c r=\"A1\"><x:v>3</x:v></x:c></x:row>"
        "</x:sheetData></x:worksheet>",
        // entities and character references in text and attribute values, CDATA, CR LF
        sheet("<row r=\"1\"><c r=\"A1\" t=\"inlineStr\"><is><t>a&amp;b&lt;&gt;&quot;&apos;&#20013;&#x6587;&#xD;x\r\ny\rz</t>"
              "</is></c><c r=\"&#66;1\" t=\"inlineStr\"><is><t><![CDATA[<b>&amp;]]]]>\r\n</t></is></c></row>"),
        // rich runs, phonetic runs left out, self-closing cells and rows, empty values
        sheet("<row r=\"2\"><c r=\"A2\" t=\"inlineStr\"><is><r><rPr><b/></rPr><t>粗</t></r><r><t xml:space=\"preserve\"> 体 </t>"
              "</r><rPh sb=\"0\" eb=\"1\"><t>cu</t></rPh></is></c><c r=\"B2\"/><c r=\"C2\"><v></v></c><c r=\"D2\" t=\"s\"/></row>"
              "<row r=\"3\"/><row r=\"4\"><c r=\"A4\"><v>1e3</v></c></row>"),
        // comments and processing instructions skipped, a byte-order mark, no declaration
        "\xEF\xBB\xBF<!-- top --><?mso-app x?><worksheet><!-- a - b --><sheetData><row r=\"1\"><?pi?><c r=\"A1\">"
        "<v>4<!--x-->2</v></c></row></sheetData></worksheet>\n<!-- after -->",
        // rows out of order, gaps, missing references, odd values the cell typing must survive
        sheet("<row r=\"3\"><c><v>1</v></c><c><v>+2</v></c><c t=\"d\"><v>2024-03-11T08:30:00</v></c></row>"
              "<row r=\"2\"><c><v>9</v></c></row><row><c r=\"B5\" t=\"s\"><v>99</v></c><c t=\"zz\"><v>q</v></c></row>"),
        // a sheet the reader drops although it parses: a bad row number, and a root that is not a worksheet
        sheet("<row r=\"0\"><c><v>1</v></c></row>"),
        "<workbook><sheetData/></workbook>",
        // attribute values made of references and line ends only (each decodes shorter
        // than it is written), on many attributes of one tag
        sheet("<row r=\"1\"><c r=\"&#65;&#x31;\" s=\"&#x31;\" t=\"&#115;\" a=\"&#65536;&#x10FFFF;&lt;\" b=\"\r\n\t\r\" "
              "d=\"&amp;&quot;&apos;&gt;\" e=\"\"><v>0</v></c><c r=\"B1\" s=\"1\"><v>45000</v></c></row>"),
        // nothing after the sheet data is looked at
        sheet("<row r=\"1\"><c><v>1</v></c></row>") + "<<<not xml",
    };
    for (std::size_t i = 0; i < cases.size(); ++i) {
        SCOPED_TRACE("case " + std::to_string(i));
        expect_agree(cases[i], true);
    }
    auto rows = read_sheet_xml(cases[3], SheetPath::scanner_only, 5).rows;
    ASSERT_TRUE(rows.has_value());
    EXPECT_TRUE(same_rows(*rows, {{"text:a&b<>\"'中文\rx\ny\nz", "text:<b>&amp;]]\n"}}));
}

TEST(SheetScan, DeclinesWhatItMustNotGuess) {
    const std::vector<std::string> cases = {
        // declarations and other encodings
        "<?xml version=\"1.0\"?><!DOCTYPE w [<!ENTITY e \"x\">]><worksheet><sheetData/></worksheet>",
        "<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?><worksheet><sheetData><row><c t=\"inlineStr\"><is><t>\xE9</t>"
        "</is></c></row></sheetData></worksheet>",
        std::string("\xFF\xFE<\0w\0/\0>\0", 10),
        // malformed before the sheet data ends: every one is dropped by the parser too
        sheet("<row><c><v>1</v></row>"),
        sheet("<row><c><v>&nbsp;</v></c></row>"),
        sheet("<row><c><v>&#0;</v></c></row>"),
        sheet("<row><c r=\"A1\" r=\"B1\"><v>1</v></c></row>"),
        sheet("<row><c r=\"A1\"t=\"n\"><v>1</v></c></row>"),
        sheet("<row><c r=\"A<1\"><v>1</v></c></row>"),
        sheet("<row><c><v>a]]>b</v></c></row>"),
        sheet("<row><c><v>\x01</v></c></row>"),
        sheet("<row><c t=\"inlineStr\"><is><t>\xC0\xAF</t></is></c></row>"),
        sheet("<row><c t=\"inlineStr\"><is><t>\xED\xA0\x80</t></is></c></row>"),
        sheet("<!-- a -- b --><row/>"),
        sheet("<?xml version=\"1.0\"?><row/>"),
        "<worksheet><sheetData><row>",
        "",
    };
    for (std::size_t i = 0; i < cases.size(); ++i) {
        SCOPED_TRACE("case " + std::to_string(i));
        expect_agree(cases[i], false);
    }
}
