// Files made to cost minutes or gigabytes, each read as the program reads a client file
// (through the inspection a data load shares), in a child process that must hold under
// 1 GB at its peak (less where a case says so), guarded against hangs by 10 s of processor time.
// Each reproducer is a named generator here or a named fixture
// (tests/fixtures/make_fixtures_hostile.py).
#include <gtest/gtest.h>

#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <functional>

#include "core/text.hpp"
#include "intake/inspect.hpp"
#include "intake/router.hpp"
#include "intake/zip_archive.hpp"
#include "reader_test_util.hpp"

using namespace hj;
using namespace hj::intake;
using hj::testing::fixture;

namespace {

const char* kMain = "http://schemas.openxmlformats.org/spreadsheetml/2006/main";
const char* kRel = "http://schemas.openxmlformats.org/officeDocument/2006/relationships";
const char* kPkgRel = "http://schemas.openxmlformats.org/package/2006/relationships";

// A package of sheets "S1".."Sn", each holding `sheet_data`, with these shared strings.
std::string package(int sheets, const std::string& sheet_data, const std::vector<std::string>& shared = {}) {
    std::string list, rels;
    std::vector<std::pair<std::string, std::string>> parts;
    for (int i = 1; i <= sheets; ++i) {
        std::string n = std::to_string(i);
        list += "<sheet name=\"S" + n + "\" sheetId=\"" + n + "\" r:id=\"rId" + n + "\"/>";
        rels += "<Relationship Id=\"rId" + n + "\" Type=\"" + kRel + "/worksheet\" Target=\"worksheets/s" + n + ".xml\"/>";
        parts.push_back({"xl/worksheets/s" + n + ".xml",
                         std::string("<worksheet xmlns=\"") + kMain + "\"><sheetData>" + sheet_data + "</sheetData></worksheet>"});
    }
    rels += "<Relationship Id=\"rIdS\" Type=\"" + std::string(kRel) + "/sharedStrings\" Target=\"sharedStrings.xml\"/>";
    std::string sst = std::string("<sst xmlns=\"") + kMain + "\">";
    for (const auto& s : shared) sst += "<si><t>" + s + "</t></si>";
    sst += "</sst>";
    parts.insert(parts.begin(),
                 {{"_rels/.rels", std::string("<Relationships xmlns=\"") + kPkgRel + "\"><Relationship Id=\"rId1\" Type=\"" +
                                      kRel + "/officeDocument\" Target=\"xl/workbook.xml\"/></Relationships>"},
                  {"xl/workbook.xml", std::string("<workbook xmlns=\"") + kMain + "\" xmlns:r=\"" + kRel + "\"><sheets>" +
                                          list + "</sheets></workbook>"},
                  {"xl/_rels/workbook.xml.rels", std::string("<Relationships xmlns=\"") + kPkgRel + "\">" + rels +
                                                     "</Relationships>"},
                  {"xl/sharedStrings.xml", sst}});
    return zip::write(parts).value();
}

std::string repeat(const std::string& s, std::size_t n) {
    std::string out;
    out.reserve(s.size() * n);
    for (std::size_t i = 0; i < n; ++i) out += s;
    return out;
}

std::string ssml(const std::string& worksheets) {
    return "<?xml version=\"1.0\"?><Workbook xmlns=\"urn:schemas-microsoft-com:office:spreadsheet\" "
           "xmlns:ss=\"urn:schemas-microsoft-com:office:spreadsheet\">" +
           worksheets + "</Workbook>";
}

std::string ssml_sheet(const std::string& name, const std::string& rows) {
    return "<Worksheet ss:Name=\"" + name + "\"><Table>" + rows + "</Table></Worksheet>";
}

// ---- the generators ----------------------------------------------------------------

std::string ssml_row_index_last_row_many_sheets() {
    std::string ws;
    for (int i = 0; i < 20; ++i) ws += ssml_sheet("表" + std::to_string(i), "<Row ss:Index=\"1048576\"/>");
    return ssml(ws);
}

std::string ssml_cell_index_far_column_1500_rows() {
    return ssml(ssml_sheet("宽", repeat("<Row><Cell><Data>a</Data></Cell><Cell ss:Index=\"16384\"><Data>z</Data></Cell></Row>", 1500)));
}

std::string ssml_merge_across_to_last_column_1500_rows() {
    return ssml(ssml_sheet("并", repeat("<Row><Cell ss:MergeAcross=\"16382\"><Data>a</Data></Cell><Cell><Data>z</Data></Cell></Row>", 1500)));
}

std::string xlsx_one_cell_in_xfd_1360_rows() { return package(1, repeat("<row><c r=\"XFD1\"><v>1</v></c></row>", 1360)); }

std::string xlsx_one_cell_in_xfd_four_sheets() { return package(4, repeat("<row><c r=\"XFD1\"><v>1</v></c></row>", 1360)); }

// Letters that do not pack a thousandfold, as a real long text does not.
std::string xlsx_30mb_shared_string_in_33_cells() {
    std::string s(30u << 20, 'a');
    std::uint32_t x = 1;
    for (char& c : s) c = static_cast<char>('a' + ((x = x * 1103515245u + 12345u) >> 28));
    return package(1, repeat("<row><c t=\"s\"><v>0</v></c></row>", 33), {s});
}

std::string xlsx_two_million_small_shared_strings() {
    std::vector<std::string> shared;
    shared.reserve(2'000'000);
    for (int i = 0; i < 2'000'000; ++i) shared.push_back(std::to_string(i));
    return package(1, "<row><c t=\"s\"><v>1999999</v></c></row>", shared);
}

std::string html_million_nested_tables() {
    return "<html><body>" + repeat("<table>", 1'000'000) + "<tr><td>x</td></tr></table></body></html>";
}

// A whole year's ledger: more rows than a sheet was once cut to, every one of them read.
std::string xlsx_450000_row_ledger() {
    return package(1, repeat("<row><c><v>1250.5</v></c></row>", 450'000));
}

// 33 MB: each table closed again, so the whole page is well-formed XML a million deep.
std::string html_million_nested_tables_closed() {
    return "<html><body>" + repeat("<table><tr><td>", 1'000'000) + "x" + repeat("</td></tr></table>", 1'000'000) +
           "</body></html>";
}

std::string html_60000_rows_of_cells() {
    return "<table>" + repeat("<tr>" + repeat("<td>1</td>", 50) + "</tr>", 60'000) + "</table>";
}

// ---- reading in a limited child -------------------------------------------------------

// The guard is against hangs, not a speed test: sanitizer builds run several times
// slower, and the suite runs two tests at a time.
#if defined(__SANITIZE_ADDRESS__)
constexpr bool kSanitized = true;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
constexpr bool kSanitized = true;
#else
constexpr bool kSanitized = false;
#endif
#else
constexpr bool kSanitized = false;
#endif
constexpr unsigned kGuardSeconds = kSanitized ? 60 : 10;
// The sanitizer's shadow memory and quarantine hold several times what the read itself
// does, so a resident bound there says nothing about the program's own.
constexpr long kMemorySlack = kSanitized ? 4 : 1;

struct Outcome {
    bool finished = false;  // the child ended normally within the guard
    std::string report;     // what it read: "sheets rows width" per sheet, then the refusal
};

// Reads `path` as --inspect does, in a child that fails above `max_mb` resident or after the guard.
Outcome read_limited(const std::filesystem::path& path, long max_mb) {
    int fds[2];
    if (pipe(fds) != 0) return {};
    pid_t pid = fork();
    if (pid == 0) {
        close(fds[0]);
        // The program's allocator reserves address space far ahead of use and aborts when an
        // address-space limit refuses a reservation, so the bound is on what the read
        // holds: peak resident memory, measured after the read.

        // The guard counts processor time, so a busy machine does not fail a read that is
        // merely waiting its turn; the wall-clock alarm behind it catches a read that blocks.
        const rlimit cpu{kGuardSeconds, kGuardSeconds + 1};
        setrlimit(RLIMIT_CPU, &cpu);
        alarm(kGuardSeconds * 6);
        std::string why;
        Workbook book = read_workbook(path);
        inspect_file(path, &why);
        rusage ru{};
        getrusage(RUSAGE_SELF, &ru);
        if (ru.ru_maxrss > max_mb * 1024) _exit(4);  // KiB: more than allowed held
        std::string out;
        for (const Sheet& s : book.sheets) {
            std::size_t width = 0;
            for (const Row& r : s.rows) width = std::max(width, r.size());
            out += s.name + " " + std::to_string(s.rows.size()) + " " + std::to_string(width) + ";";
        }
        out += "|" + book.refusal.value_or("") + "|" + why;
        if (write(fds[1], out.data(), out.size()) < 0) _exit(3);
        _exit(0);
    }
    close(fds[1]);
    std::string report;
    char buf[4096];
    for (ssize_t n; (n = read(fds[0], buf, sizeof buf)) > 0;) report.append(buf, static_cast<std::size_t>(n));
    close(fds[0]);
    int status = 0;
    waitpid(pid, &status, 0);
    if (!(WIFEXITED(status) && WEXITSTATUS(status) == 0))
        report += "[status " + std::to_string(status) + "]";
    return {WIFEXITED(status) && WEXITSTATUS(status) == 0, report};
}

std::filesystem::path written(const std::string& name, const std::string& bytes) {
    const char* keep = std::getenv("HJ_KEEP_HOSTILE");
    auto dir = keep ? std::filesystem::path(keep)
                    : std::filesystem::temp_directory_path() / ("hj_hostile_" + std::to_string(getpid()));
    std::filesystem::create_directories(dir);
    auto p = dir / name;
    std::ofstream(p, std::ios::binary).write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    return p;
}

}  // namespace

TEST(HostileFiles, ReadWithinOneGigabyteAndTheGuard) {
    struct Case {
        const char* name;
        std::function<std::string()> make;  // null: a committed fixture of that name
        const char* want;                   // what the report starts with
        long max_mb = 1024;                 // peak resident memory allowed
    };
    const Case cases[] = {
        // every worksheet jumps to the grid's last row: a blank run, no sheet with rows
        {"ssml_row_index_last_row_many_sheets.xls", ssml_row_index_last_row_many_sheets, "||"},
        {"ssml_cell_index_far_column_1500_rows.xls", ssml_cell_index_far_column_1500_rows, "宽 1500 16384;||"},
        {"ssml_merge_across_to_last_column_1500_rows.xls", ssml_merge_across_to_last_column_1500_rows,
         "并 1500 16384;||"},
        {"xlsx_one_cell_in_xfd_1360_rows.xlsx", xlsx_one_cell_in_xfd_1360_rows, "S1 1360 16384;||"},
        {"xlsx_one_cell_in_xfd_four_sheets.xlsx", xlsx_one_cell_in_xfd_four_sheets,
         "S1 1360 16384;S2 1360 16384;S3 1360 16384;S4 1360 16384;||"},
        {"xlsx_30mb_shared_string_in_33_cells.xlsx", xlsx_30mb_shared_string_in_33_cells, "S1 33 1;||"},
        {"xlsx_two_million_small_shared_strings.xlsx", xlsx_two_million_small_shared_strings, "S1 1 1;||"},
        // tried as an XML spreadsheet first, whose parser would hold every open element
        {"html_million_nested_tables.xls", html_million_nested_tables,
         "|文件内容的元素嵌套超过 4096 层，已停止读取此文件|", 400},
        {"html_million_nested_tables_closed.xls", html_million_nested_tables_closed,
         "|文件内容的元素嵌套超过 4096 层，已停止读取此文件|", 400},
        {"xlsx_450000_row_ledger.xlsx", xlsx_450000_row_ledger, "S1 450000 1;||"},
        {"html_60000_rows_of_cells.xls", html_60000_rows_of_cells, "表1 60000 50;||"},
        {"xlsx_shared_string_600mb.xlsx", nullptr, "|文件内容解压后超过压缩大小的 1000 倍，疑为压缩炸弹，已停止读取此文件|"},
        {"xlsx_zip_bomb_sheet_inflates_1gb.xlsx", nullptr,
         "|工作表「明细」解压后超过压缩大小的 1000 倍，疑为压缩炸弹，已停止读取此文件|"},
        // the table is read only as far as the sheet's cells reach
        {"xlsx_480mb_of_one_letter_shared_strings_two_rows.xlsx", nullptr, "明细 2 1;||", 300},
    };
    for (const Case& c : cases) {
        auto path = c.make ? written(c.name, c.make()) : fixture(std::string("hostile/") + c.name);
        auto t0 = std::chrono::steady_clock::now();
        Outcome o = read_limited(path, c.max_mb * kMemorySlack);
        double s = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
        EXPECT_TRUE(o.finished) << c.name << " did not finish within " << c.max_mb << " MB and " << kGuardSeconds << " s";
        EXPECT_TRUE(o.report.starts_with(c.want)) << c.name << ": " << text::head(o.report, 300);
        std::printf("  %-50s %.2f s\n", c.name, s);
        // The hostile benchmark keeps the files it asks for, to time the program on them.
        if (c.make && o.finished && !std::getenv("HJ_KEEP_HOSTILE")) std::filesystem::remove(path);
    }
}

TEST(HostileFiles, SharedStringIsHeldOnce) {
    auto path = written("shared.xlsx", package(1, repeat("<row><c t=\"s\"><v>0</v></c></row>", 3), {std::string(100, 'y')}));
    SheetList sheets = read_all_sheets(path);
    ASSERT_EQ(sheets.size(), 1u);
    const Rows& rows = sheets[0].rows;
    ASSERT_EQ(rows.size(), 3u);
    EXPECT_EQ(text_of(rows[2][0]), std::string(100, 'y'));
    EXPECT_TRUE(std::get<Text>(rows[0][0]).shares_with(std::get<Text>(rows[2][0])));
    std::filesystem::remove(path);
}

TEST(HostileFiles, BudgetStopsTheFileAndNamesSheetAndLimit) {
    ReadLimits tight;
    tight.max_cells = 10;
    tight.max_text_bytes = 100;
    struct Case {
        const char* name;
        std::string bytes;
        ReadLimits limits;
        const char* sheets;  // names of the sheets kept, joined
        const char* reason;
    };
    ReadLimits text_only = tight;
    text_only.max_cells = 1000;
    const Case cases[] = {
        // each row and each cell held costs one: the first sheet (3 + 3) fits, the second does not
        {"cells.xlsx", package(2, repeat("<row><c><v>1</v></c></row>", 3)), tight, "S1",
         "工作表「S2」超出单元格上限（全文件 10 个），已停止读取此文件"},
        {"cells.xls", ssml(ssml_sheet("甲", repeat("<Row><Cell><Data>1</Data></Cell></Row>", 6))), tight, "",
         "工作表「甲」超出单元格上限（全文件 10 个），已停止读取此文件"},
        {"cells.html.xls", "<table>" + repeat("<tr><td>1</td></tr>", 6) + "</table>", tight, "",
         "工作表「表1」超出单元格上限（全文件 10 个），已停止读取此文件"},
        {"text.xlsx", package(1, repeat("<row><c t=\"inlineStr\"><is><t>" + std::string(60, 'x') + "</t></is></c></row>", 2)),
         text_only, "", "工作表「S1」超出文字上限（全文件 100 字节），已停止读取此文件"},
    };
    for (const Case& c : cases) {
        auto path = written(c.name, c.bytes);
        Workbook book = read_workbook(path, c.limits);
        std::string kept;
        for (const Sheet& s : book.sheets) kept += (kept.empty() ? "" : ",") + s.name;
        EXPECT_EQ(kept, c.sheets) << c.name;
        EXPECT_EQ(book.refusal.value_or(""), c.reason) << c.name;
        std::filesystem::remove(path);
    }
}
