/*
 * Checks intake, which turns workbook paths into a Dataset. apply_column_aliases adds
 * case-specific column names to the process-wide schema table. ingest reads each file in the order
 * given, appends recognised sheets to one table per type, and writes a ledger entry per sheet or
 * aborted read plus an error line per failure, echoing progress to an optional callback. Two tests
 * change the shared schema list, so an alias added in one test stays for later tests in the same
 * run. Ledger, error and log texts are compared word for word.
 */
#include <gtest/gtest.h>

#include <algorithm>

#include "audit/pipeline.hpp"
#include "audit/summary.hpp"
#include "intake/adapters.hpp"

namespace hj::audit {
namespace {

// Returns the amount field of the invoice schema held in SCHEMAS(), first appending a minimal
// invoice schema if the table has none. The result is a reference into that shared table, so
// aliases added by apply_column_aliases show up in it directly. Throws if the schema exists
// without an amount field.
intake::SchemaField& invoice_amount() {
    auto& table = intake::SCHEMAS();
    auto it = std::find_if(table.begin(), table.end(), [](const auto& s) { return s.name == "发票明细"; });
    if (it == table.end()) {
        table.push_back(intake::Schema{"发票明细", {}, {}, {{"amount", {"金额", "价税合计"}, "num"}}});
        it = table.end() - 1;
    }
    for (auto& f : it->fields)
        if (f.name == "amount") return f;
    throw std::logic_error("no amount field");
}

TEST(Ingest, ColumnAliasesGoInFrontOnce) {
    intake::SchemaField& f = invoice_amount();
    std::vector<std::string> before = f.aliases;
    // A single string is accepted as well as a list. The unknown field and the unknown table type
    // are skipped without error, so the count returned is 1.
    Json c = Json::parse(R"({"column_aliases":{"发票明细":{"amount":"不含税金额","no_such_field":["x"]},
                                               "不存在的类型":{"amount":["y"]}}})");
    EXPECT_EQ(apply_column_aliases(c), 1);
    ASSERT_EQ(f.aliases.size(), before.size() + 1);
    EXPECT_EQ(f.aliases.front(), "不含税金额");
    // The earlier aliases keep their order behind the new one.
    EXPECT_TRUE(std::equal(before.begin(), before.end(), f.aliases.begin() + 1));
    // Running the same config again finds the alias already present and adds nothing.
    EXPECT_EQ(apply_column_aliases(c), 0);
    // A list adds in the order given, skipping known and repeated texts and empty ones.
    Json two = Json::parse(R"({"column_aliases":{"发票明细":{"amount":["甲列","不含税金额","乙列","甲列",""]}}})");
    // Only 甲列 and 乙列 are new texts, so the count is 2.
    EXPECT_EQ(apply_column_aliases(two), 2);
    // The two new texts go in front, pushing the earlier 不含税金额 to third place.
    EXPECT_EQ(std::vector<std::string>(f.aliases.begin(), f.aliases.begin() + 3),
              (std::vector<std::string>{"甲列", "乙列", "不含税金额"}));
    EXPECT_EQ(apply_column_aliases(Json::parse(R"({"client":"x"})")), 0);
}

TEST(Ingest, EveryFileFailingLeavesNothingLoaded) {
    std::vector<std::string> log;
    // Both paths are missing, and a missing file gets the same words as a workbook without visible
    // sheets. The callback throws on every line, yet both lines reach the log, so ingest ignores
    // callback exceptions and carries on.
    Dataset ds = ingest({"/nonexistent/甲.xlsx", "/nonexistent/乙.xls"},
                        [&](const std::string& line) {
                            log.push_back(line);
                            throw std::runtime_error("callback failures are ignored");
                        });
    EXPECT_TRUE(ds.ledger.empty());
    EXPECT_TRUE(ds.tables.empty());
    // Error texts carry only the file name, without its directory, joined to the reason by a
    // full-width colon.
    EXPECT_EQ(ds.errors, (std::vector<std::string>{"甲.xlsx：没读到任何可见 sheet", "乙.xls：没读到任何可见 sheet"}));
    EXPECT_EQ(log, (std::vector<std::string>{"  ✗ 甲.xlsx 无可见 sheet", "  ✗ 乙.xls 无可见 sheet"}));
    // With nothing loaded, case_summary reports loaded as false.
    EXPECT_FALSE(case_summary(Json::object(), &ds, {}, {})["loaded"].get<bool>());
}

TEST(Ingest, AFileStoppedByTheReaderSaysWhyInTheLedger) {
    auto bomb = std::filesystem::path(HJ_TEST_DIR) / "fixtures/hostile/xlsx_zip_bomb_sheet_inflates_1gb.xlsx";
    Dataset ds = ingest({bomb}, [](const std::string&) {});
    const std::string why = "工作表「明细」解压后超过压缩大小的 1000 倍，疑为压缩炸弹，已停止读取此文件";
    // The aborted file leaves a single ledger entry whose note is the reader's reason; the same
    // reason appears in errors after the file name.
    ASSERT_EQ(ds.ledger.size(), 1u);
    EXPECT_EQ(ds.ledger[0].type, "读取中止");
    EXPECT_EQ(ds.ledger[0].note, why);
    EXPECT_EQ(ds.errors, (std::vector<std::string>{"xlsx_zip_bomb_sheet_inflates_1gb.xlsx：" + why}));
}

TEST(Ingest, RowsLeftOutOfASheetAreNamedInTheLedger) {
    auto cut = std::filesystem::path(HJ_TEST_DIR) / "fixtures/xlsx/xlsx_500_blank_rows_end_sheet.xlsx";
    Dataset ds = ingest({cut}, [](const std::string&) {});
    // The read stops after a run of 500 blank rows, so the one data row after them is counted as
    // left out. Sheet-level errors are prefixed file/sheet, not just the file.
    const std::string why = "连续 500 行空白之后的 1 行数据未读入";
    ASSERT_FALSE(ds.ledger.empty());
    EXPECT_EQ(ds.ledger[0].sheet, "S");
    EXPECT_EQ(ds.ledger[0].type, "未读全");
    EXPECT_EQ(ds.ledger[0].rows, 1);
    EXPECT_EQ(ds.ledger[0].note, why);
    EXPECT_EQ(ds.errors, (std::vector<std::string>{"xlsx_500_blank_rows_end_sheet.xlsx/S：" + why}));
}

}  // namespace
}  // namespace hj::audit

namespace hj::audit {
namespace {

std::filesystem::path fixture(const char* name) { return std::filesystem::path(HJ_TEST_DIR) / "fixtures/ingest" / name; }

// Serialises each ledger entry with ledger_json, so two datasets can be compared on every field at
// once.
std::vector<std::string> ledger_lines(const Dataset& ds) {
    std::vector<std::string> out;
    for (const auto& e : ds.ledger) out.push_back(ledger_json(e).dump());
    return out;
}

TEST(IngestFiles, SheetsOfOneTypeConcatenateAcrossFiles) {
    std::vector<std::string> log;
    auto paths = std::vector<std::filesystem::path>{fixture("invoices_first_half.xlsx"), fixture("not_a_workbook.xlsx"),
                                                    fixture("blank_and_unrecognised_sheets.xlsx"),
                                                    fixture("invoice_header_without_rows.xlsx"),
                                                    fixture("invoices_second_half.xlsx")};
    // The invoice sheets of three files land in one table in file order: 2 + 0 + 1 = 3 rows.
    Dataset ds = ingest(paths, [&](const std::string& l) { log.push_back(l); });
    ASSERT_EQ(ds.tables.size(), 1u);
    const Table& inv = ds.table("发票明细");
    ASSERT_EQ(inv.size(), 3u);
    EXPECT_EQ(cell_text(inv[0].get("seller")), "甲公司");
    EXPECT_EQ(cell_text(inv[2].get("seller")), "甲有限公司");  // file order
    // The four entries are the two halves, the unrecognised memo sheet and the header-only sheet
    // with 0 rows. The file that is not a workbook gets no ledger entry, only an error.
    ASSERT_EQ(ds.ledger.size(), 4u);
    EXPECT_EQ(ds.ledger[0].file, "invoices_first_half.xlsx");
    EXPECT_EQ(ds.ledger[0].sheet, "上半年");
    EXPECT_EQ(ds.ledger[0].rows, 2);
    EXPECT_EQ(ds.ledger[0].conf.size(), 4u);  // two decimals, e.g. "0.97"
    EXPECT_EQ(ds.ledger[0].note, "映射 7 列");
    // The blank sheet leaves no trace; the memo sheet is unrecognised with its raw row count.
    EXPECT_EQ(ledger_lines(ds)[1],
              R"({"file":"blank_and_unrecognised_sheets.xlsx","sheet":"备忘","type":"未识别","rows":3,"conf":"","note":"不属于已知 9 类"})");
    EXPECT_EQ(ds.ledger[2].type, "发票明细");
    EXPECT_EQ(ds.ledger[2].rows, 0);
    EXPECT_EQ(ds.errors, (std::vector<std::string>{"not_a_workbook.xlsx：没读到任何可见 sheet"}));
    // ✓ marks a mapped sheet with its type and row count, ✗ a file that yielded no sheet, and · an
    // unrecognised sheet.
    EXPECT_EQ(log, (std::vector<std::string>{
                       "  ✓ invoices_first_half.xlsx/上半年 → 发票明细  2 行", "  ✗ not_a_workbook.xlsx 无可见 sheet",
                       "  · blank_and_unrecognised_sheets.xlsx/备忘 未识别",
                       "  ✓ invoice_header_without_rows.xlsx/发票 → 发票明细  0 行",
                       "  ✓ invoices_second_half.xlsx/下半年 → 发票明细  1 行"}));
    EXPECT_EQ(tables_text(ds), "发票明细 3 行");

    // A second run without a callback must give the same ledger, errors and computed results, so
    // the callback does not affect what is loaded.
    Dataset again = ingest(paths);
    EXPECT_EQ(ledger_lines(again), ledger_lines(ds));
    EXPECT_EQ(again.errors, ds.errors);
    Json c = Json::parse(R"({"client":"本企业有限公司"})");
    EXPECT_EQ(compute(again, c).second.dump(), compute(ds, c).second.dump());
}

TEST(IngestFiles, AliasInjectionIsLogged) {
    std::vector<std::string> log;
    Json c = Json::parse(R"({"column_aliases":{"发票明细":{"tax":["税额（元）测试专用"]}}})");
    // An empty path list still applies the aliases from the case config.
    ingest({}, [&](const std::string& l) { log.push_back(l); }, &c);
    ingest({}, [&](const std::string& l) { log.push_back(l); }, &c);  // nothing new the second time
    // Only the first call adds the alias, so only it writes a log line.
    EXPECT_EQ(log, (std::vector<std::string>{"  已注入 1 条客户特有列名别名"}));
}

}  // namespace
}  // namespace hj::audit
