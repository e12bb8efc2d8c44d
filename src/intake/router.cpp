#include "intake/router.hpp"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <memory>

#include "intake/html_reader.hpp"
#include "intake/spreadsheetml_reader.hpp"
#include "intake/xls_reader.hpp"
#include "intake/xlsx_reader.hpp"

namespace hj::intake {

namespace {

using Reader = SheetList (*)(const std::filesystem::path&);

bool has_rows(const SheetList& sheets) {
    return std::any_of(sheets.begin(), sheets.end(), [](const Sheet& s) { return !s.rows.empty(); });
}

std::string lower_extension(const std::filesystem::path& path) {
    std::string ext = path.filename().extension().string();
    for (char& c : ext)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c + 32);
    return ext;
}

}  // namespace

std::string sniff(const std::filesystem::path& path) {
    std::unique_ptr<FILE, int (*)(FILE*)> f(std::fopen(path.c_str(), "rb"), &std::fclose);
    if (!f) return "unknown";
    unsigned char head[8] = {};
    std::size_t n = std::fread(head, 1, sizeof head, f.get());
    if (std::ferror(f.get())) return "unknown";
    static const unsigned char kOle2[8] = {0xD0, 0xCF, 0x11, 0xE0, 0xA1, 0xB1, 0x1A, 0xE1};
    if (n >= 2 && head[0] == 'P' && head[1] == 'K') return "zip";
    if (n == 8 && std::memcmp(head, kOle2, 8) == 0) return "ole2";
    if (n >= 1 && head[0] == '<') return "markup";
    return "unknown";
}

SheetList read_all_sheets(const std::filesystem::path& path) {
    std::string kind = sniff(path);
    std::vector<Reader> order;
    if (kind == "zip") {
        order = {read_xlsx};
    } else if (kind == "ole2") {
        order = {read_xls};
    } else if (kind == "markup") {
        order = {read_spreadsheetml, read_html_tables};
    } else {
        std::string ext = lower_extension(path);
        if (ext == ".xlsx" || ext == ".xlsm")
            order = {read_xlsx, read_xls};
        else
            order = {read_xls, read_xlsx};
        order.push_back(read_spreadsheetml);
        order.push_back(read_html_tables);
    }
    for (Reader reader : order) {
        try {
            SheetList sheets = reader(path);
            if (has_rows(sheets)) return sheets;
        } catch (...) {
            // A reader that gives up hands over to the next one.
        }
    }
    return {};
}

std::pair<Rows, std::string> read_all(const std::filesystem::path& path) {
    SheetList sheets = read_all_sheets(path);
    if (sheets.empty()) return {};
    return {std::move(sheets.front().rows), std::move(sheets.front().name)};
}

}  // namespace hj::intake
