/*
 * Turns the table list a report page sends into an .xlsx file. `read_list` checks the JSON and
 * turns it into `Table`s, or throws `BadShape` with a message for the user. `sheet_names` then
 * picks a unique, valid name for each table. `write_workbook` writes the sheets with the library
 * into a file in a scratch folder, and `write_tables_xlsx` writes the bytes that come back to the
 * user's path atomically. Every failure comes back as text in `ExcelResult.error`; nothing is
 * thrown to the caller.
 */
#include "dashboards/front/excel_export.hpp"

#include <xlsxwriter.h>

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <cstdio>
#include <cstring>
#include <map>
#include <memory>
#include <set>
#include <stdexcept>
#include <system_error>

#include "core/format.hpp"  // plain_text
#include "core/text.hpp"
#include "platform/files.hpp"

namespace hj::dash::front {

namespace fs = std::filesystem;

namespace {

constexpr std::size_t kSheetNameMax = 31;     // Excel's limit, in characters
constexpr std::size_t kCellTextMax = 32767;   // Excel's limit for one cell, in characters
constexpr std::size_t kWidthCap = 60;         // wider columns wrap rather than stretch
constexpr std::size_t kWidthMin = 6;
constexpr int kSignificantMax = 15;           // what a double keeps exactly
constexpr lxw_color_t kNavy = 0x1F3864;
constexpr lxw_color_t kWhite = 0xFFFFFF;

// Characters a sheet name cannot hold; control characters are refused too.
bool bad_in_sheet_name(char32_t c) {
    // Anything below 0x20 covers all the C0 control characters. DEL is listed on its own.
    return c < 0x20 || c == 0x7F || c == U'[' || c == U']' || c == U':' || c == U'*' || c == U'?' || c == U'/' ||
           c == U'\\';
}

// Lowers ASCII letters only, so the case-blind check on sheet names treats "Sales" and "sales" as
// the same but leaves other scripts as they are.
std::string ascii_lower(std::string s) {
    for (char& c : s)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    return s;
}

// The first code points of s that fit in `units` UTF-16 units: Excel measures a sheet
// name in those, so a character beyond the basic plane takes two of the 31.
std::u32string cut_utf16(std::u32string s, std::size_t units) {
    // With 31 units, 30 basic-plane characters followed by an emoji give used = 32 at the emoji,
    // so the loop stops with keep = 30 and the emoji is dropped whole rather than split.
    std::size_t used = 0, keep = 0;
    for (; keep < s.size(); ++keep) {
        used += s[keep] > 0xFFFF ? 2 : 1;
        if (used > units) break;
    }
    s.resize(keep);
    return s;
}

std::string clean_sheet_name(std::string_view wanted) {
    std::u32string cps = text::to_u32(wanted);
    for (char32_t& c : cps)
        if (bad_in_sheet_name(c)) c = U'_';
    // Trimming happens after replacement, and the apostrophe checks happen after trimming, so they
    // look at the name's final first and last characters.
    cps = cut_utf16(std::move(cps), kSheetNameMax);
    // Excel refuses a name that begins or ends with an apostrophe.
    if (!cps.empty() && cps.front() == U'\'') cps.front() = U'_';
    if (!cps.empty() && cps.back() == U'\'') cps.back() = U'_';
    return text::from_u32(cps);
}

bool is_wide(char32_t c) {
    static constexpr char32_t kWide[][2] = {
        {0x1100, 0x115F},   {0x2E80, 0x303E},   {0x3041, 0x33FF},   {0x3400, 0x4DBF}, {0x4E00, 0x9FFF},
        {0xA000, 0xA4CF},   {0xAC00, 0xD7A3},   {0xF900, 0xFAFF},   {0xFE30, 0xFE4F}, {0xFF00, 0xFF60},
        {0xFFE0, 0xFFE6},   {0x1F300, 0x1F64F}, {0x1F900, 0x1F9FF}, {0x20000, 0x3FFFD},
    };
    // A linear scan over inclusive ranges. Any code point outside them counts as one column.
    for (const auto& r : kWide)
        if (c >= r[0] && c <= r[1]) return true;
    return false;
}

// ---- The list the page sends ---------------------------------------------------------

struct Table {
    std::string name;
    std::vector<std::string> headers;
    std::vector<std::vector<std::string>> rows;
    // The widest of the header row and all data rows. Rows may be ragged, so column widths are
    // sized from this and not from the header count.
    std::size_t columns = 0;
};

struct BadShape : std::runtime_error {
    using std::runtime_error::runtime_error;
};

std::string cell_of(const Json& v, std::size_t table) {
    // Only scalars become cells. Arrays, objects and booleans fail the whole export and name the
    // table by its position, counted from 1.
    if (v.is_string() || v.is_null() || v.is_number()) return plain_text(v);
    throw BadShape("第 " + std::to_string(table + 1) + " 张表里有无法导出的单元格");
}

std::vector<Table> read_list(const Json& list) {
    if (!list.is_array()) throw BadShape("导出的表格清单格式不对");
    std::vector<Table> out;
    for (std::size_t i = 0; i < list.size(); ++i) {
        const Json& t = list[i];
        const std::string bad = "第 " + std::to_string(i + 1) + " 张表的格式不对";
        if (!t.is_object()) throw BadShape(bad);
        Table table;
        // A missing or null "name" leaves the name empty; `sheet_names` later turns it into 表N.
        if (auto it = t.find("name"); it != t.end() && !it->is_null()) {
            if (!it->is_string()) throw BadShape(bad);
            table.name = it->get<std::string>();
        }
        auto heads = t.find("headers");
        auto rows = t.find("rows");
        if (heads == t.end() || !heads->is_array() || rows == t.end() || !rows->is_array()) throw BadShape(bad);
        for (const Json& h : *heads) table.headers.push_back(cell_of(h, i));
        table.columns = table.headers.size();
        for (const Json& r : *rows) {
            if (!r.is_array()) throw BadShape(bad);
            std::vector<std::string> row;
            row.reserve(r.size());
            for (const Json& c : r) row.push_back(cell_of(c, i));
            table.columns = std::max(table.columns, row.size());
            table.rows.push_back(std::move(row));
        }
        // The + 1 counts the header row, which takes sheet row 0.
        if (table.rows.size() + 1 > LXW_ROW_MAX)
            throw BadShape("「" + table.name + "」超过 Excel 的行数上限（1,048,576 行）");
        if (table.columns > LXW_COL_MAX) throw BadShape("「" + table.name + "」超过 Excel 的列数上限（16,384 列）");
        out.push_back(std::move(table));
    }
    // An empty array is refused here, so a workbook never ends up with no sheet.
    if (out.empty()) throw BadShape("没有可导出的表格");
    return out;
}

// ---- Writing -------------------------------------------------------------------------

struct WorkbookDeleter {
    void operator()(lxw_workbook* wb) const { lxw_workbook_free(wb); }
};

void check(lxw_error err, const std::string& sheet) {
    // Turns any library error into an exception naming the sheet; `write_tables_xlsx` catches it
    // and turns it into the message it returns.
    if (err == LXW_NO_ERROR) return;
    throw std::runtime_error("无法写入工作表「" + sheet + "」（" + lxw_strerror(err) + "）");
}

// Number cells keep the look they had on the page: grouping when the text had it, and
// as many decimals as it showed.
class NumberFormats {
public:
    explicit NumberFormats(lxw_workbook* wb) : wb_(wb) {}
    lxw_format* for_text(std::string_view text) {
        // "1,234.50" gives grouped = true and 2 decimals, so the format code "#,##0.00". Decimals
        // are capped at 10.
        const bool grouped = text.find(',') != std::string_view::npos;
        std::size_t point = text.find('.');
        const int decimals = point == std::string_view::npos ? 0 : static_cast<int>(std::min<std::size_t>(text.size() - point - 1, 10));
        // A plain integer such as "42" needs no number format, so the cell keeps the default.
        if (!grouped && decimals == 0) return nullptr;
        // A reference into the map slot: a new key starts as nullptr and is filled below. Each
        // combination of grouping and decimals therefore creates only one workbook format.
        lxw_format*& f = cache_[{grouped, decimals}];
        if (!f) {
            std::string code = grouped ? "#,##0" : "0";
            if (decimals > 0) code += "." + std::string(static_cast<std::size_t>(decimals), '0');
            f = workbook_add_format(wb_);
            format_set_num_format(f, code.c_str());
        }
        return f;
    }

private:
    lxw_workbook* wb_;
    std::map<std::pair<bool, int>, lxw_format*> cache_;
};

struct Formats {
    lxw_format* head;    // the header row: bold, white on navy
    lxw_format* wrap;    // a text wider than its capped column
    NumberFormats numbers;
};

void write_cell(lxw_worksheet* ws, lxw_row_t r, lxw_col_t c, const std::string& s, bool header, Formats& formats,
                const std::string& sheet) {
    if (header) {
        // Headers are always written as text, even when they look like numbers, and always in the
        // header format.
        check(worksheet_write_string(ws, r, c, text::head(s, kCellTextMax).c_str(), formats.head), sheet);
        return;
    }
    if (s.empty()) return;
    // Only text that reads fully as a plain number becomes a number cell. Its format follows the
    // trimmed text, so the cell shows the page's grouping and decimals.
    if (std::optional<double> v = detail::plain_number(s)) {
        check(worksheet_write_number(ws, r, c, *v, formats.numbers.for_text(text::trim(s))), sheet);
        return;
    }
    // Text wider than the column cap wraps inside the capped column instead of spilling over into
    // the next cells.
    lxw_format* f = detail::display_width(s) > kWidthCap ? formats.wrap : nullptr;
    check(worksheet_write_string(ws, r, c, text::head(s, kCellTextMax).c_str(), f), sheet);
}

void write_workbook(const std::vector<Table>& tables, const std::vector<std::string>& names, const fs::path& file) {
    lxw_workbook_options options{};
    std::unique_ptr<lxw_workbook, WorkbookDeleter> wb(workbook_new_opt(file.c_str(), &options));
    if (!wb) throw std::runtime_error("无法创建工作簿");

    lxw_format* head = workbook_add_format(wb.get());
    format_set_bold(head);
    format_set_pattern(head, LXW_PATTERN_SOLID);
    format_set_bg_color(head, kNavy);
    format_set_font_color(head, kWhite);
    format_set_align(head, LXW_ALIGN_VERTICAL_CENTER);
    lxw_format* wrap = workbook_add_format(wb.get());
    format_set_text_wrap(wrap);
    format_set_align(wrap, LXW_ALIGN_VERTICAL_TOP);
    Formats formats{head, wrap, NumberFormats(wb.get())};

    for (std::size_t t = 0; t < tables.size(); ++t) {
        const Table& table = tables[t];
        const std::string& name = names[t];
        lxw_worksheet* ws = workbook_add_worksheet(wb.get(), name.c_str());
        if (!ws) throw std::runtime_error("无法添加工作表「" + name + "」");
        // `widths` is sized from `table.columns`, which is at least every header count and every
        // row length, so the indexing below stays in range.
        std::vector<std::size_t> widths(table.columns, kWidthMin);
        for (std::size_t c = 0; c < table.headers.size(); ++c) {
            write_cell(ws, 0, static_cast<lxw_col_t>(c), table.headers[c], true, formats, name);
            // The + 2 leaves some padding; the cap is applied only when the widths are set.
            widths[c] = std::max(widths[c], detail::display_width(table.headers[c]) + 2);
        }
        for (std::size_t r = 0; r < table.rows.size(); ++r)
            for (std::size_t c = 0; c < table.rows[r].size(); ++c) {
                write_cell(ws, static_cast<lxw_row_t>(r + 1), static_cast<lxw_col_t>(c), table.rows[r][c], false,
                           formats, name);
                widths[c] = std::max(widths[c], detail::display_width(table.rows[r][c]) + 2);
            }
        for (std::size_t c = 0; c < widths.size(); ++c) {
            const auto col = static_cast<lxw_col_t>(c);
            check(worksheet_set_column(ws, col, col, static_cast<double>(std::min(widths[c], kWidthCap)), nullptr), name);
        }
        worksheet_freeze_panes(ws, 1, 0);  // the header row stays in view
    }

    // Clearing errno first means any value found after the close came from the close.
    errno = 0;
    // Ownership is released before the call, so the deleter cannot free the workbook a second
    // time.
    lxw_error err = workbook_close(wb.release());  // frees the workbook whatever the outcome
    if (err != LXW_NO_ERROR) {
        const int sys = errno;
        // The system's reason is added only when errno was set.
        throw std::runtime_error(std::string(lxw_strerror(err)) + (sys ? std::string("；") + std::strerror(sys) : ""));
    }
}

}  // namespace

namespace detail {

std::vector<std::string> sheet_names(const std::vector<std::string>& wanted) {
    std::vector<std::string> out;
    // Entries are stored lower-cased, so the check for repeats ignores ASCII case, while the name
    // stored keeps its own case.
    std::set<std::string> taken = {"history"};  // Excel keeps this name for itself
    for (std::size_t i = 0; i < wanted.size(); ++i) {
        std::string base = clean_sheet_name(wanted[i]);
        // N is the table's position counted from 1, so a nameless third table becomes 表3.
        if (text::trim(base).empty()) base = "表" + std::to_string(i + 1);
        std::string name = base;
        // For {"Sales", "sales"} the second name collides, so n = 2 gives "sales(2)". The suffix
        // is ASCII, so its byte count equals its UTF-16 units, and the base is cut short enough
        // that the whole name still fits in 31.
        for (int n = 2; taken.count(ascii_lower(name)); ++n) {
            const std::string suffix = "(" + std::to_string(n) + ")";
            name = text::from_u32(cut_utf16(text::to_u32(base), kSheetNameMax - suffix.size())) + suffix;
        }
        taken.insert(ascii_lower(name));
        out.push_back(std::move(name));
    }
    return out;
}

std::optional<double> plain_number(std::string_view raw) {
    const std::string s = text::trim(raw);
    std::size_t i = 0;
    if (i < s.size() && (s[i] == '+' || s[i] == '-')) ++i;
    const std::size_t int_start = i;
    std::string digits;
    bool grouped = false;
    std::size_t group = 0;  // digits since the last comma
    for (; i < s.size(); ++i) {
        if (s[i] >= '0' && s[i] <= '9') {
            digits += s[i];
            ++group;
        } else if (s[i] == ',') {
            // A comma follows one to three digits at first and exactly three after that.
            if (group == 0 || group > 3 || (grouped && group != 3)) return std::nullopt;
            grouped = true;
            group = 0;
        } else {
            break;
        }
    }
    if (digits.empty() || (grouped && group != 3)) return std::nullopt;
    if (digits.size() > 1 && digits[0] == '0') return std::nullopt;  // a code such as 007
    if (grouped && s[int_start] == '0') return std::nullopt;
    std::string fraction;
    if (i < s.size() && s[i] == '.') {
        for (++i; i < s.size() && s[i] >= '0' && s[i] <= '9'; ++i) fraction += s[i];
        if (fraction.empty()) return std::nullopt;
    }
    if (i != s.size()) return std::nullopt;

    // An integer part of "0" is dropped, so "0.000123" counts 3 significant digits. Leading and
    // trailing zeros are trimmed before counting, so "100" counts as 1.
    std::string all = digits == "0" ? std::string() : digits;
    all += fraction;
    std::size_t lead = all.find_first_not_of('0');
    std::size_t trail = all.find_last_not_of('0');
    if (lead != std::string::npos && static_cast<int>(trail - lead + 1) > kSignificantMax) return std::nullopt;

    // The number is parsed without its sign; the sign is applied afterwards.
    std::string plain = digits;
    if (!fraction.empty()) plain += "." + fraction;
    double v = 0;
    auto [end, ec] = std::from_chars(plain.data(), plain.data() + plain.size(), v);
    if (ec != std::errc() || end != plain.data() + plain.size()) return std::nullopt;
    // The check on v != 0 turns "-0" into 0 rather than negative zero.
    if (s[0] == '-' && v != 0) v = -v;
    return v;
}

std::size_t display_width(std::string_view s) {
    std::size_t best = 0, line = 0;
    // For "ab\n中文字" the first line counts 2 and the second counts 6 (each CJK character takes 2),
    // so the result is 6.
    for (std::size_t i = 0; i < s.size();) {
        char32_t c = text::next_cp(s, i);
        if (c == U'\n') {
            best = std::max(best, line);
            line = 0;
            continue;
        }
        line += is_wide(c) ? 2 : 1;
    }
    return std::max(best, line);
}

}  // namespace detail

ExcelResult write_tables_xlsx(const Json& list, const fs::path& path) {
    ExcelResult result;
    std::vector<Table> tables;
    // A list of the wrong shape returns its message before anything is written to disk.
    try {
        tables = read_list(list);
    } catch (const BadShape& e) {
        result.error = e.what();
        return result;
    }
    std::vector<std::string> wanted;
    for (const Table& t : tables) wanted.push_back(t.name);
    const std::vector<std::string> names = detail::sheet_names(wanted);

    // The library writes to a path of its own choosing: it writes into a private folder,
    // and the workbook goes on to the chosen name through the link-safe writer, so a
    // failed export never leaves half a workbook where the user expects one.
    std::string workbook;
    try {
        workbook = platform::build_through_scratch("导出.xlsx", [&](const fs::path& file) { write_workbook(tables, names, file); });
    } catch (const std::exception& e) {
        result.error = "无法写入：" + path.string() + "（" + e.what() + "）";
        return result;
    }
    try {
        // This step runs only after the whole workbook was built, so the user's path is only ever
        // given a complete file.
        platform::write_file_atomic(path, workbook, platform::FileAccess::usual);
    } catch (const std::exception& e) {
        result.error = e.what();
        return result;
    }
    // The sheet count is set only on success; every failure path leaves it at 0.
    result.sheets = static_cast<int>(tables.size());
    return result;
}

std::string excel_file_name(const std::string& report_file_name) {
    // `filename` drops the folders and `stem` drops the last extension, so "/tmp/报告.html" becomes
    // "报告.xlsx". A name with nothing usable falls back to 策览报告.
    fs::path name = fs::path(report_file_name).filename();
    std::string stem = name.stem().string();
    if (stem.empty() || stem == "." || stem == "..") stem = "策览报告";
    return stem + ".xlsx";
}

}  // namespace hj::dash::front
