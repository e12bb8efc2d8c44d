#include "intake/router.hpp"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <memory>

#include "intake/encryption.hpp"
#include "intake/file_bytes.hpp"
#include "intake/html_reader.hpp"
#include "intake/spreadsheetml_reader.hpp"
#include "intake/xls_reader.hpp"
#include "intake/xlsx_reader.hpp"

namespace hj::intake {

namespace {

// Every reader takes the file's bytes, read once; the path only names the file in the
// record of sheets that declare an enormous range.
// Each reader spends from the budget of one workbook; a binary workbook's reader is bounded
// by its own stream's size instead, and only says where that stopped it.
using Reader = SheetList (*)(std::string_view bytes, const std::string& path_key, Budget& budget);

SheetList xlsx(std::string_view bytes, const std::string& key, Budget& b) { return read_xlsx_bytes(bytes, key, b); }
SheetList xls(std::string_view bytes, const std::string&, Budget& b) { return read_xls_bytes(bytes, b); }
SheetList spreadsheetml(std::string_view bytes, const std::string&, Budget& b) {
    return read_spreadsheetml_bytes(bytes, b);
}
SheetList html(std::string_view bytes, const std::string&, Budget& b) { return read_html_bytes(bytes, b); }

bool has_rows(const SheetList& sheets) {
    return std::any_of(sheets.begin(), sheets.end(), [](const Sheet& s) { return !s.rows.empty(); });
}

bool holds_data(const Sheet& s) {
    return std::any_of(s.rows.begin(), s.rows.end(),
                       [](const Row& r) { return std::any_of(r.begin(), r.end(), [](const Cell& c) { return !is_empty(c); }); });
}

// Hidden sheets go apart, and only those holding data: every reader of the visible
// sheets sees the workbook as before, and the analysis says what the hidden ones hold.
Workbook split(SheetList sheets, std::optional<std::string> refusal, std::vector<SheetCut> cuts) {
    Workbook book{{}, std::move(refusal), std::move(cuts)};
    for (Sheet& s : sheets) {
        if (s.visibility == Visibility::visible)
            book.sheets.push_back(std::move(s));
        else if (holds_data(s))
            book.hidden.push_back(std::move(s));
    }
    return book;
}

std::string lower_extension(const std::filesystem::path& path) {
    std::string ext = path.filename().extension().string();
    for (char& c : ext)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c + 32);
    return ext;
}

std::string sniff_head(std::string_view head) {
    static const unsigned char kOle2[8] = {0xD0, 0xCF, 0x11, 0xE0, 0xA1, 0xB1, 0x1A, 0xE1};
    if (head.size() >= 2 && head[0] == 'P' && head[1] == 'K') return "zip";
    if (head.size() >= 8 && std::memcmp(head.data(), kOle2, 8) == 0) return "ole2";
    if (!head.empty() && head[0] == '<') return "markup";
    return "unknown";
}

}  // namespace

std::string sniff(const std::filesystem::path& path) {
    std::unique_ptr<FILE, int (*)(FILE*)> f(std::fopen(path.c_str(), "rb"), &std::fclose);
    if (!f) return "unknown";
    char head[8] = {};
    std::size_t n = std::fread(head, 1, sizeof head, f.get());
    if (std::ferror(f.get())) return "unknown";
    return sniff_head(std::string_view(head, n));
}

Workbook read_workbook(const std::filesystem::path& path, const ReadLimits& limits) {
    auto bytes = read_file(path);
    if (!bytes) return {};
    std::string kind = sniff_head(std::string_view(*bytes).substr(0, 8));
    std::vector<Reader> order;
    if (kind == "zip") {
        order = {xlsx};
    } else if (kind == "ole2") {
        order = {xls};
    } else if (kind == "markup") {
        order = {spreadsheetml, html};
    } else {
        std::string ext = lower_extension(path);
        if (ext == ".xlsx" || ext == ".xlsm")
            order = {xlsx, xls};
        else
            order = {xls, xlsx};
        order.push_back(spreadsheetml);
        order.push_back(html);
    }
    const std::string key = path.string();
    for (Reader reader : order) {
        // Each reader tried starts from the whole budget: a reader that declines the file has held nothing.
        Budget budget(limits);
        try {
            SheetList sheets = reader(*bytes, key, budget);
            // A file that passed the budget is stopped there: no other reader is tried on it.
            if (budget.refused()) return split(std::move(sheets), budget.reason(), budget.cuts());
            if (has_rows(sheets) || !budget.cuts().empty()) return split(std::move(sheets), std::nullopt, budget.cuts());
        } catch (const std::bad_alloc&) {
            return {{}, "文件过大，内存不足，已停止读取此文件"};
        } catch (...) {
            // A reader that gives up hands over to the next one.
            if (budget.refused()) return {{}, budget.reason()};
        }
    }
    // Nothing read: a password is the one cause the user can remove themselves.
    if (is_encrypted_bytes(*bytes)) return {{}, std::string(kPasswordCause)};
    return {};
}

std::vector<std::string> cut_notes(const Workbook& book) {
    std::vector<std::string> lines;
    std::size_t read = 0;
    for (const Sheet& s : book.sheets) read += s.rows.size();
    for (const SheetCut& c : book.cuts)
        lines.push_back("工作表「" + c.sheet + "」读入 " + std::to_string(c.rows_read) + " 行；" + c.reason);
    if (book.refusal) lines.push_back(*book.refusal + "（此前读入 " + std::to_string(read) + " 行，其余未读入）");
    return lines;
}

SheetList read_all_sheets(const std::filesystem::path& path) { return read_workbook(path).sheets; }

std::pair<Rows, std::string> read_all(const std::filesystem::path& path) {
    SheetList sheets = read_all_sheets(path);
    if (sheets.empty()) return {};
    return {std::move(sheets.front().rows), std::move(sheets.front().name)};
}

}  // namespace hj::intake
