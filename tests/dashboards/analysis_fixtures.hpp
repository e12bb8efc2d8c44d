// Small sheets and folders for the analysis router's tests: report-type sheets built in
// memory (so each test shows the layout it is about) and a private temporary-files
// folder per test.
#pragma once

#include <gtest/gtest.h>
#include <stdlib.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "core/value.hpp"

namespace hj::test {

inline Cell T(const char* s) { return Cell(std::string(s)); }
inline Cell N(double v) { return Cell(v); }
inline Cell D(int y, int m, int d) { return Cell(DateTime{Date{y, m, d}, {}}); }

// A bank statement: 交易日期 | 摘要 | 收入金额 | 支出金额 | 余额 | 对方户名, `n` rows from `seed`.
inline Rows bank_rows(int n, double seed = 1000) {
    Rows rows{{T("交易日期"), T("摘要"), T("收入金额"), T("支出金额"), T("余额"), T("对方户名")}};
    for (int i = 0; i < n; ++i)
        rows.push_back({D(2024, 1, 1 + i), T("货款"), N(seed + i), N(0), N(50000 + seed + i), T("甲公司")});
    return rows;
}

// Invoice lists in three column layouts; `layout` 0, 1 or 2.
inline Rows invoice_rows(int layout, int n = 3) {
    Rows rows;
    if (layout == 0) rows.push_back({T("发票号码"), T("开票日期"), T("购买方名称"), T("销方名称"), T("金额"), T("税额")});
    if (layout == 1)
        rows.push_back({T("开票日期"), T("发票号码"), T("购买方名称"), T("销方名称"), T("税率"), T("金额"), T("税额")});
    if (layout == 2) rows.push_back({T("购买方名称"), T("发票号码"), T("开票日期"), T("销方名称"), T("金额")});
    for (int i = 0; i < n; ++i) {
        Cell no = T(("No." + std::to_string(100 + i)).c_str());
        if (layout == 0) rows.push_back({no, D(2024, 2, 1 + i), T("甲公司"), T("乙公司"), N(100.0 * (i + 1)), N(13)});
        if (layout == 1)
            rows.push_back({D(2024, 2, 1 + i), no, T("甲公司"), T("乙公司"), N(0.13), N(100.0 * (i + 1)), N(13)});
        if (layout == 2) rows.push_back({T("甲公司"), no, D(2024, 2, 1 + i), T("乙公司"), N(100.0 * (i + 1))});
    }
    return rows;
}

inline std::string slurp(const std::filesystem::path& p) {
    std::ifstream in(p, std::ios::binary);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

inline void spit(const std::filesystem::path& p, const std::string& bytes) {
    std::ofstream(p, std::ios::binary) << bytes;
}

// One HTML table, as ERP systems save it under an .xls name.
inline std::string html_table(const std::vector<std::vector<std::string>>& rows) {
    std::string h = "<html><body><table>";
    for (const auto& r : rows) {
        h += "<tr>";
        for (const auto& c : r) h += "<td>" + c + "</td>";
        h += "</tr>";
    }
    return h + "</table></body></html>";
}

// An XML spreadsheet whose one sheet holds `rows` and then, below 600 blank rows, one more
// row: the reader ends the sheet at the blank run and counts that row as left out.
inline std::string ssml_with_a_row_below_a_blank_run(const std::string& sheet,
                                                     const std::vector<std::vector<std::string>>& rows) {
    auto row = [](const std::vector<std::string>& cells, const std::string& index) {
        std::string r = "<Row" + index + ">";
        for (const auto& c : cells) r += "<Cell><Data ss:Type=\"String\">" + c + "</Data></Cell>";
        return r + "</Row>";
    };
    std::string x = "<?xml version=\"1.0\"?><Workbook xmlns=\"urn:schemas-microsoft-com:office:spreadsheet\" "
                    "xmlns:ss=\"urn:schemas-microsoft-com:office:spreadsheet\"><Worksheet ss:Name=\"" + sheet + "\"><Table>";
    for (const auto& r : rows) x += row(r, "");
    x += row(rows.back(), " ss:Index=\"" + std::to_string(rows.size() + 601) + "\"");
    return x + "</Table></Worksheet></Workbook>";
}

// Points the temporary-files folder (TMPDIR) at a fresh folder and gives a work folder.
class TempDirTest : public ::testing::Test {
protected:
    void SetUp() override {
        char tmpl[] = "/tmp/hj-dash-test-XXXXXX";
        root = ::mkdtemp(tmpl);
        tmp = root / "tmp";
        work = root / "work";
        std::filesystem::create_directories(tmp);
        std::filesystem::create_directories(work);
        const char* old = ::getenv("TMPDIR");
        saved = old ? std::optional<std::string>(old) : std::nullopt;
        ::setenv("TMPDIR", tmp.c_str(), 1);
    }
    void TearDown() override {
        if (saved)
            ::setenv("TMPDIR", saved->c_str(), 1);
        else
            ::unsetenv("TMPDIR");
        std::error_code ec;
        std::filesystem::remove_all(root, ec);
    }
    std::filesystem::path root, tmp, work;
    std::optional<std::string> saved;
};

}  // namespace hj::test
