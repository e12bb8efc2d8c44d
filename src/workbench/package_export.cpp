/*
 * Turns a case map into a four-sheet Excel workbook. Each sheet spec names a case list and its
 * columns, and each cell is filled by the column's Fill rule. package_sheets builds every sheet
 * and row in memory first, so a missing member throws before any file is written. write_workbook
 * then writes those rows with libxlsxwriter into a scratch file, and export_workpapers moves the
 * resulting bytes to the chosen path. Errors name the sheet and the cell, or the record that lacks
 * a member.
 */
#include "workbench/package_export.hpp"

#include <xlsxwriter.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <memory>
#include <stdexcept>
#include <system_error>

#include "core/truth.hpp"
#include "platform/files.hpp"
#include "workbench/case.hpp"

namespace hj::workbench {

namespace fs = std::filesystem;

namespace {

// How a column is filled from one case record.
enum class Fill {
    member,    // the record's member, required
    optional,  // the record's member, empty when absent
    blank,     // filled in on site
    sample,    // the sample size of a control-testing workpaper
    star,      // "★" when starred
    got,       // "是" / "否"
    tasks,     // "· " + task, one per line
};

// key is nullptr only for the blank and sample rules, which do not read it.
struct ColumnSpec {
    const char* heading;
    double width;
    Fill fill;
    const char* key;
};

struct SheetSpec {
    const char* name;
    const char* list;  // the case member holding the records
    const char* item;  // how messages name one record
    std::vector<ColumnSpec> columns;
};

// Built once on first use; the order here is the order of the sheets in the workbook and of the
// columns in each sheet.
const std::vector<SheetSpec>& sheet_specs() {
    static const std::vector<SheetSpec> kSheets = {
        {"底稿索引",
         "workpapers",
         "底稿",
         {
             {"编号", 10, Fill::member, "id"},
             {"条线", 10, Fill::member, "line"},
             {"底稿名称", 26, Fill::member, "name"},
             {"目的与关注点", 46, Fill::member, "purpose"},
             {"数据源", 30, Fill::member, "source"},
             {"主要审计程序", 52, Fill::member, "procedure"},
             {"判断标准", 34, Fill::member, "criteria"},
             {"控制点", 40, Fill::optional, "control"},
             {"控制类型", 10, Fill::optional, "ctype"},
             {"执行频率", 10, Fill::optional, "freq"},
             {"测试方法", 10, Fill::optional, "method"},
             {"样本量", 8, Fill::sample, nullptr},
             {"证据级别", 10, Fill::member, "evidence"},
             {"自动化", 10, Fill::member, "auto"},
             {"计划人天", 9, Fill::member, "days"},
             {"结论等级", 11, Fill::member, "grade"},
             {"实际人天", 9, Fill::blank, nullptr},
             {"编制人/日期", 14, Fill::blank, nullptr},
             {"复核人/日期", 14, Fill::blank, nullptr},
         }},
        {"已有发现",
         "findings",
         "发现",
         {
             {"编号", 10, Fill::member, "id"},
             {"条线", 10, Fill::member, "line"},
             {"发现事项", 40, Fill::member, "title"},
             {"涉及金额(元)", 16, Fill::member, "amount"},
             {"等级", 8, Fill::member, "severity"},
             {"当前结论", 14, Fill::member, "grade"},
             {"对应底稿", 16, Fill::member, "wp"},
             {"要点", 42, Fill::member, "note"},
             {"本期核实结果", 20, Fill::blank, nullptr},
             {"证据索引", 20, Fill::blank, nullptr},
         }},
        {"资料索取",
         "documents",
         "资料",
         {
             {"编号", 8, Fill::member, "id"},
             {"类别", 9, Fill::member, "cat"},
             {"资料名称", 46, Fill::member, "name"},
             {"需求时点", 12, Fill::member, "when"},
             {"是否★", 8, Fill::star, "star"},
             {"已提供", 9, Fill::got, "got"},
             {"提供日期", 12, Fill::blank, nullptr},
             {"经办人", 10, Fill::blank, nullptr},
         }},
        {"阶段与门禁",
         "phases",
         "阶段",
         {
             {"阶段", 8, Fill::member, "id"},
             {"名称", 20, Fill::member, "name"},
             {"形式", 10, Fill::member, "mode"},
             {"周期", 16, Fill::member, "days"},
             {"人天", 8, Fill::member, "persondays"},
             {"主要任务", 46, Fill::tasks, "tasks"},
             {"进入下一阶段的门槛", 50, Fill::member, "gate"},
             {"状态", 10, Fill::member, "state"},
         }},
    };
    return kSheets;
}

// Texts and numbers keep their type; a yes/no reads as "是"/"否", and a list or map where a
// text was expected is written as its JSON text rather than lost.
Json cell_value(const Json& v) {
    // Null passes through and is written later as a blank cell.
    if (v.is_string() || v.is_number() || v.is_null()) return v;
    if (v.is_boolean()) return v.get<bool>() ? "是" : "否";
    // Arrays and objects become their JSON text; for example ["a","b"] is written as the text
    // ["a","b"].
    return v.dump();
}

// The sample size when the workpaper has both a control point and a frequency; empty
// otherwise and when the lookup fails (an unreadable spec must not stop the export).
Json sample_cell(const Json& wp) {
    const Json* freq = find_member(wp, "freq");
    // A workpaper needs a non-null control and a text frequency; a numeric or absent freq leaves
    // the cell empty.
    if (!find_member(wp, "control") || !freq || !freq->is_string()) return nullptr;
    try {
        // With no settings passed, sample_size reads the audit spec, which is loaded once per
        // process.
        return sample_size(freq->get<std::string>());
    } catch (const std::exception&) {
        return nullptr;
    }
}

// For example, ["取数","比对"] gives "· 取数\n· 比对"; items that are not text are dumped as JSON, and an
// empty list gives an empty text that is written as a blank cell.
Json tasks_cell(const Json& tasks) {
    std::string text;
    for (const Json& t : tasks) {
        if (!text.empty()) text += '\n';
        text += "· ";
        text += t.is_string() ? t.get<std::string>() : t.dump();
    }
    return text;
}

// where names the record (for example "底稿 WP-A02") in the MissingMember message when a required
// member is absent.
Json fill_cell(const ColumnSpec& col, const Json& record, const std::string& where) {
    switch (col.fill) {
        case Fill::member: return cell_value(require_member(record, col.key, where));
        case Fill::optional: {
            const Json* v = find_member(record, col.key);
            return v ? cell_value(*v) : Json(nullptr);
        }
        case Fill::blank: return nullptr;
        case Fill::sample: return sample_cell(record);
        // Read with the same truth rule as the views, so the package never disagrees with them.
        case Fill::star: return truthy(require_member(record, col.key, where)) ? "★" : "";
        case Fill::got: return truthy(require_member(record, col.key, where)) ? "是" : "否";
        case Fill::tasks: return tasks_cell(require_member(record, col.key, where, Kind::array));
    }
    // Reached only for a value outside the listed Fill cases.
    return nullptr;
}

// ---- Writing ------------------------------------------------------------------------

constexpr lxw_color_t kNavy = 0x1F3864;
constexpr lxw_color_t kWhite = 0xFFFFFF;
constexpr lxw_color_t kRule = 0xD3DAE2;
constexpr double kHeaderHeight = 32;

struct WorkbookDeleter {
    void operator()(lxw_workbook* wb) const { lxw_workbook_free(wb); }
};

// Column index to Excel letters, zero-based: 0 gives "A", 25 gives "Z", 27 gives "AB", because
// each step takes (n−1) mod 26 and then divides (n−1) by 26.
std::string column_letters(std::size_t col) {
    std::string s;
    for (std::size_t n = col + 1; n > 0; n = (n - 1) / 26) s.insert(s.begin(), static_cast<char>('A' + (n - 1) % 26));
    return s;
}

// row and col are zero-based, and the message shows the Excel address, so row 0, col 2 reads "C1".
void check(lxw_error err, const PackageSheet& sheet, std::size_t row, std::size_t col) {
    if (err == LXW_NO_ERROR) return;
    throw std::runtime_error("无法写入「" + sheet.name + "」" + column_letters(col) + std::to_string(row + 1) + "：" +
                             (err == LXW_ERROR_MAX_STRING_LENGTH_EXCEEDED ? std::string("文本超过 Excel 单元格上限 32767 字")
                                                                          : std::string(lxw_strerror(err))));
}

// An empty string is written as a formatted blank, so the cell still gets its borders; headings
// and cell_value results are only text, numbers or null.
void write_cell(lxw_worksheet* ws, const PackageSheet& sheet, std::size_t row, std::size_t col, const Json& v, lxw_format* fmt) {
    const auto r = static_cast<lxw_row_t>(row);
    const auto c = static_cast<lxw_col_t>(col);
    lxw_error err = LXW_NO_ERROR;
    if (v.is_number())
        err = worksheet_write_number(ws, r, c, v.get<double>(), fmt);
    else if (v.is_string() && !v.get_ref<const std::string&>().empty())
        err = worksheet_write_string(ws, r, c, v.get_ref<const std::string&>().c_str(), fmt);
    else
        err = worksheet_write_blank(ws, r, c, fmt);
    check(err, sheet, row, col);
}

// Each call adds a new format to the workbook, so head and data can be changed without affecting
// each other.
lxw_format* border_format(lxw_workbook* wb) {
    lxw_format* f = workbook_add_format(wb);
    format_set_border(f, LXW_BORDER_THIN);
    format_set_border_color(f, kRule);
    format_set_text_wrap(f);
    return f;
}

void write_workbook(const std::vector<PackageSheet>& sheets, const fs::path& file) {
    lxw_workbook_options options{};
    // Zeroed options leave every workbook setting at the library default.
    std::unique_ptr<lxw_workbook, WorkbookDeleter> wb(workbook_new_opt(file.c_str(), &options));
    if (!wb) throw std::runtime_error("无法创建工作簿：" + file.string());

    lxw_format* head = border_format(wb.get());
    format_set_pattern(head, LXW_PATTERN_SOLID);
    format_set_bg_color(head, kNavy);
    format_set_font_color(head, kWhite);
    format_set_bold(head);
    format_set_font_size(head, 10);
    format_set_align(head, LXW_ALIGN_CENTER);
    format_set_align(head, LXW_ALIGN_VERTICAL_CENTER);

    lxw_format* data = border_format(wb.get());
    format_set_font_size(data, 9.5);
    format_set_align(data, LXW_ALIGN_VERTICAL_TOP);

    for (const PackageSheet& sheet : sheets) {
        lxw_worksheet* ws = workbook_add_worksheet(wb.get(), sheet.name.c_str());
        if (!ws) throw std::runtime_error("无法添加工作表「" + sheet.name + "」");
        // Headings go in row 0, and record r goes in row r + 1.
        for (std::size_t c = 0; c < sheet.columns.size(); ++c) write_cell(ws, sheet, 0, c, sheet.columns[c].heading, head);
        for (std::size_t r = 0; r < sheet.rows.size(); ++r)
            for (std::size_t c = 0; c < sheet.columns.size(); ++c) write_cell(ws, sheet, r + 1, c, sheet.rows[r][c], data);
        for (std::size_t c = 0; c < sheet.columns.size(); ++c) {
            const auto col = static_cast<lxw_col_t>(c);
            // check names only the column here, reported at row 1.
            check(worksheet_set_column(ws, col, col, sheet.columns[c].width, nullptr), sheet, 0, c);
        }
        worksheet_freeze_panes(ws, 1, 0);  // panes fixed at A2
        check(worksheet_set_row(ws, 0, kHeaderHeight, nullptr), sheet, 0, 0);
    }

    // errno is cleared so that a value seen after close comes from the close itself.
    errno = 0;
    // release hands ownership to workbook_close, which frees the workbook; otherwise the deleter
    // would free it a second time.
    lxw_error err = workbook_close(wb.release());  // frees the workbook whatever the outcome
    if (err != LXW_NO_ERROR) {
        // errno is captured before the message is built, since building it may change errno.
        const int sys = errno;
        throw std::runtime_error(std::string("保存底稿包失败：") + lxw_strerror(err) + (sys ? std::string("；") + std::strerror(sys) : ""));
    }
}

}  // namespace

std::vector<PackageSheet> package_sheets(const Json& case_map) {
    // Checked first, so a case without a text "short" fails before any sheet is built.
    require_member(case_map, "short", "案卷", Kind::text);
    std::vector<PackageSheet> out;
    for (const SheetSpec& spec : sheet_specs()) {
        // Rows start empty; a list with no records still yields a sheet with its heading row.
        PackageSheet sheet{spec.name, {}, {}};
        for (const ColumnSpec& col : spec.columns) sheet.columns.push_back({col.heading, col.width});
        // Each sheet's list must be an array; a missing list or one of another kind throws, naming
        // "案卷".
        const Json& list = require_member(case_map, spec.list, "案卷", Kind::array);
        for (std::size_t i = 0; i < list.size(); ++i) {
            const std::string where = item_where(spec.item, list[i], i);
            std::vector<Json> row;
            row.reserve(spec.columns.size());
            for (const ColumnSpec& col : spec.columns) row.push_back(fill_cell(col, list[i], where));
            sheet.rows.push_back(std::move(row));
        }
        out.push_back(std::move(sheet));
    }
    return out;
}

std::string package_file_name(const Json& case_map) {
    // Slashes, backslashes and control bytes become "_", so "A/B" gives "A_B内审底稿包.xlsx" in the
    // output folder; UTF-8 bytes are kept.
    std::string name = require_member(case_map, "short", "案卷", Kind::text).get<std::string>();
    for (char& ch : name)
        if (ch == '/' || ch == '\\' || static_cast<unsigned char>(ch) < 0x20) ch = '_';
    return name + "内审底稿包.xlsx";
}

fs::path export_workpapers(const Json& case_map, const fs::path& path) {
    // Every sheet is built before anything is written, so a case that lacks a member leaves the
    // target untouched.
    const std::vector<PackageSheet> sheets = package_sheets(case_map);

    // The library writes into a private folder; the package goes on to the chosen name
    // through the link-safe writer, so a failed save never leaves a half-written package
    // in place of the previous one, nor writes through a link planted beside it.
    std::string package;
    try {
        package = platform::build_through_scratch("底稿包.xlsx", [&](const fs::path& file) { write_workbook(sheets, file); });
    } catch (const std::exception& e) {
        // The library's error is wrapped with the target path so the message names the file the
        // user chose.
        throw std::runtime_error("无法写入：" + path.string() + "（" + e.what() + "）");
    }
    // The atomic write replaces any earlier package only once the new bytes are complete.
    platform::write_file_atomic(path, package, platform::FileAccess::usual);
    return path;
}

}  // namespace hj::workbench
