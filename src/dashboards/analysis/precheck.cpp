#include "dashboards/analysis/precheck.hpp"

#include <algorithm>
#include <array>
#include <cmath>

#include "core/format.hpp"
#include "core/text.hpp"
#include "dashboards/analysis/names.hpp"
#include "dashboards/analysis/report_files.hpp"
#include "dashboards/analysis/sheet_cache.hpp"
#include "dashboards/analysis/workbook_check.hpp"
#include "intake/encryption.hpp"
#include "intake/recognise.hpp"
#include "intake/router.hpp"
#include "intake/xlsx_reader.hpp"
#include "shell/run_dir.hpp"

namespace hj::dash {

namespace fs = std::filesystem;

namespace {

constexpr auto FIN_HINTS = std::to_array<std::string_view>({
    "收入", "支出", "费用", "成本", "毛利", "利润",   "余额",   "应收", "应付", "发票", "工资", "薪酬", "银行",
    "流水", "库存", "存货", "销售", "采购", "凭证",   "报表",   "资产", "负债", "现金流", "税", "申报", "明细账",
    "日记账", "对账", "回款", "报销", "差旅", "招待", "科目", "借方", "贷方", "账龄",
});
constexpr auto NON_FIN_HINTS = std::to_array<std::string_view>({
    "会议", "进度", "需求", "设计", "思路", "工单", "通讯录", "排班", "考勤", "简历", "培训", "课程", "问卷", "名单",
});

constexpr const char* kUnsupportedLog = "未支持报表线索.log";

std::string lower_ext(const fs::path& p) {
    std::string ext = p.filename().extension().string();
    for (char& c : ext)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c + 32);
    return ext;
}

std::string shown_ext(const fs::path& p) {
    std::string ext = lower_ext(p);
    return ext.empty() ? "（无）" : ext;
}

// Format name and note from what the content is, not what the name says. Gives the name
// the unsupported-kinds log may carry: one of a fixed few, since a name taken from the
// file (its extension) could hold a line end and forge lines, or identify the client.
std::string describe_format(const fs::path& path, PrecheckItem& item) {
    std::string kind = intake::sniff(path);
    std::string ext = lower_ext(path);
    if (kind == "zip") {
        item.fmt = "xlsx（新版 Excel）";
        if (ext != ".xlsx" && ext != ".xlsm") item.note = "后缀是 " + shown_ext(path) + "，实际是 xlsx，已按实际格式读取";
    } else if (kind == "ole2") {
        item.fmt = "xls（老版 Excel）";
        if (ext != ".xls") item.note = "后缀是 " + shown_ext(path) + "，实际是老版 xls，已按实际格式读取";
    } else if (kind == "markup") {
        item.fmt = "网页/XML 表格";
        item.note = "这是网页/XML 格式的表格（常见于 ERP 导出），已自动解析";
    } else {
        item.fmt = ext.size() > 1 ? ext.substr(1) : "未知";
        return "未知格式";
    }
    return item.fmt;
}

// The text that tells a financial file from any other: file name, sheet names, and the
// first cells of the first sheets.
std::string sample_text(const PrecheckItem& item, const SheetList& sheets) {
    std::string t = item.file;
    for (const Sheet& s : sheets) t += "\n" + s.name;
    for (std::size_t i = 0; i < sheets.size() && i < 3; ++i) {
        const Rows& rows = sheets[i].rows;
        for (std::size_t r = 0; r < rows.size() && r < 8; ++r)
            for (std::size_t c = 0; c < rows[r].size() && c < 30; ++c)
                if (!is_empty(rows[r][c])) t += "\n" + cell_text(rows[r][c]);
    }
    return t;
}

template <std::size_t N>
bool has_any(const std::string& text, const std::array<std::string_view, N>& words) {
    return std::any_of(words.begin(), words.end(), [&](std::string_view w) { return text::contains(text, w); });
}

// The sheets with their first rows held and the others counted as blank: the pre-check
// looks at no more than a sheet's head (recognition, the purchase test and the sample
// text) and its size, and the user waits on it before anything else. It leaves the sheet
// cache alone, so the analysis that follows reads the files as they are then.
intake::Workbook read_heads(const fs::path& path) {
    static_assert(intake::kRecognitionRows >= 8, "the sample text looks at the first 8 rows");
    intake::ReadLimits limits;
    limits.keep_rows = intake::kRecognitionRows;
    return intake::read_workbook(reader_key(path), limits);
}

void add_note(PrecheckItem& item, const std::string& note) { item.note += (item.note.empty() ? "" : "；") + note; }

void set_verdict(PrecheckItem& item, const char* verdict, std::string note) {
    item.verdict = verdict;
    item.note = std::move(note);
}

PrecheckItem check_one(const fs::path& path) {
    PrecheckItem item;
    item.file = path.filename().string();
    item.path = path.string();
    std::error_code ec;
    auto size = fs::file_size(path, ec);
    if (ec) {
        set_verdict(item, "bad", "文件打不开或已被移动");
        return item;
    }
    const double mb = static_cast<double>(size) / 1e6;
    item.size_mb = std::round(mb * 100.0) / 100.0;
    if (size > static_cast<std::uintmax_t>(MAX_FILE_MB) * 1000000u) {
        set_verdict(item, "bad", fixed(mb, 0) + " MB，超出 " + std::to_string(MAX_FILE_MB) +
                                     " MB 上限。这多半不是财务报表（视频/数据库备份？）");
        return item;
    }
    if (intake::is_encrypted(path)) {
        set_verdict(item, "bad", std::string(intake::kPasswordCause));
        return item;
    }
    const std::string logged_fmt = describe_format(path, item);

    const intake::Workbook book = read_heads(path);
    const SheetList& sheets = book.sheets;
    item.sheets = static_cast<int>(sheets.size());
    for (const Sheet& s : sheets) item.rows += static_cast<long long>(s.rows.size());
    if (item.rows == 0 && (book.refusal || !book.cuts.empty())) {
        item.verdict = "bad";
        for (const std::string& line : intake::cut_notes(book)) add_note(item, line);
        return item;
    }
    if (item.rows == 0) {
        // The reader never fails, so a damaged file would look empty; tell them apart.
        if (size > 0)
            if (auto why = unreadable_reason(path)) {
                set_verdict(item, "bad", "读取失败：" + text::head(*why, 50));
                return item;
            }
        set_verdict(item, "empty", "这份是空表，里面没有数据");
        return item;
    }
    if (std::int64_t declared = intake::declared_size(reader_key(path)); declared > 0)
        item.note = "表格自称有 " + fixed(static_cast<double>(declared) / 1e8, 0) + " 亿个单元格（Excel 里整列设过格式会这样），实际只有 " +
                    std::to_string(item.rows) + " 行，已按实际数据读取";
    // Whatever the reader left out is said, with the rows it read.
    for (const std::string& line : intake::cut_notes(book)) add_note(item, line);
    if (item.sheets > 25) add_note(item, "共 " + std::to_string(item.sheets) + " 个工作表，会生成多标签看板");

    const std::string base = path.filename().string();
    bool header_only = false;  // a recognised sheet whose header has no record below it: a blank template
    for (const Sheet& s : sheets) {
        if (s.rows.empty()) continue;
        std::string kind;
        try {
            intake::RecognisedSheet r = intake::recognise(s.rows, s.name, base);
            if (r.kind == intake::SheetKind::none) continue;
            if (r.type && intake::count_records_of(r) == 0) {
                header_only = true;
                continue;
            }
            kind = r.kind == intake::SheetKind::purchases ? "采购台账" : *r.type;
        } catch (...) {
            continue;  // a recognition failure counts as no type
        }
        if (std::find(item.types.begin(), item.types.end(), kind) == item.types.end()) item.types.push_back(kind);
    }
    if (!item.types.empty()) {
        item.verdict = "ok";
        return item;
    }
    if (header_only) {
        set_verdict(item, "empty", "这份只有表头，没有数据行（像是空白模板）");
        return item;
    }
    std::string text = sample_text(item, sheets);
    if (has_any(text, FIN_HINTS) && !has_any(text, NON_FIN_HINTS)) {
        set_verdict(item, "unsupported", "看着是财务资料，但不属于目前支持的 9 类报表");
        detail::log_unsupported(logged_fmt, item.sheets, item.rows, text);
    } else {
        set_verdict(item, "notfinance", "这看起来不是财务报表");
    }
    return item;
}

}  // namespace

namespace detail {

long long eta_seconds(long long rows) {
    if (rows <= 0) return 0;
    long long s = std::llround(std::nearbyint(static_cast<double>(rows) / ROWS_PER_SEC));
    return std::max(1LL, s);
}

fs::path unsupported_log_path() { return temp_folder() / kUnsupportedLog; }

void log_unsupported(const std::string& fmt, int sheets, long long rows, const std::string& text) {
    std::vector<std::string> words;
    for (std::string_view w : FIN_HINTS)
        if (text::contains(text, w)) words.emplace_back(w);
    if (words.empty()) return;
    std::sort(words.begin(), words.end());
    if (words.size() > 8) words.resize(8);
    try {
        std::string line = fmt + "\t" + std::to_string(sheets) + "表\t" + std::to_string(rows) + "行\t" +
                           text::join(words, ",") + "\n";
        shell::append_file_in(temp_folder(), kUnsupportedLog, line);
    } catch (...) {
        // The log is a courtesy; it never stops the pre-check.
    }
}

}  // namespace detail

Precheck precheck(const std::vector<fs::path>& paths, const std::function<void(const std::string&)>& progress) {
    clear_sheet_cache();
    Precheck out;
    long long ok_rows = 0;
    for (const fs::path& p : paths) {
        if (progress)
            progress("检查 " + p.filename().string() + "（" + std::to_string(out.items.size() + 1) + "/" +
                     std::to_string(paths.size()) + "）…");
        PrecheckItem item;
        try {
            item = check_one(p);
        } catch (const std::exception& e) {
            item = PrecheckItem{};
            item.file = p.filename().string();
            item.path = p.string();
            set_verdict(item, "bad", "读取失败：" + text::head(e.what(), 50));
        }
        if (item.verdict == "ok") {
            ++out.analyzable;
            ok_rows += item.rows;
        }
        out.items.push_back(std::move(item));
    }
    out.eta = detail::eta_seconds(ok_rows);
    return out;
}

Json to_json(const Precheck& result) {
    Json items = Json::array();
    for (const PrecheckItem& it : result.items) {
        Json j = Json::object();
        j["file"] = it.file;
        j["path"] = it.path;
        j["verdict"] = it.verdict;
        j["note"] = it.note;
        j["fmt"] = it.fmt;
        j["sheets"] = it.sheets;
        j["rows"] = it.rows;
        j["types"] = it.types;
        if (it.size_mb) j["size_mb"] = *it.size_mb;
        items.push_back(std::move(j));
    }
    Json out = Json::object();
    out["ok"] = true;
    out["items"] = std::move(items);
    out["analyzable"] = result.analyzable;
    out["eta"] = result.eta;
    return out;
}

}  // namespace hj::dash
