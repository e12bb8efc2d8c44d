/*
 * Builds the inspect report for one file together with plain-language problem lines. inspect_file
 * reads the workbook and records any refusal. It then runs inspect_sheet on each sheet worth
 * reporting, adding row-cut notes and, for a sheet with no type, the reason from
 * explain_detection. explain_detection follows the detection's best candidate to name the check
 * that failed. unreadable_reason probes the path from outside to say why no sheet came back.
 */
#include "intake/inspect.hpp"

#include <algorithm>
#include <fstream>
#include <span>
#include <system_error>

#include "intake/recognise.hpp"
#include "intake/router.hpp"

namespace hj::intake {

namespace {

std::string lower_ext(const std::filesystem::path& p) {
    std::string e = p.extension().string();
    // Each byte is lowered through unsigned char, as std::tolower requires; the extension keeps
    // its dot, so ".CSV" becomes ".csv".
    std::transform(e.begin(), e.end(), e.begin(), [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return e;
}

// Why a file gave no sheet at all, from what can be seen of it from outside.
std::string unreadable_reason(const std::filesystem::path& path, const std::string& kind) {
    // The checks run in this order, each assuming the earlier ones passed. The error_code
    // overloads keep failures from throwing, and file_size returns the all-ones value on error
    // rather than 0, so only a truly empty file is called empty.
    std::error_code ec;
    if (!std::filesystem::exists(path, ec)) return "文件不存在，请检查路径";
    if (std::filesystem::is_directory(path, ec)) return "这是一个文件夹，不是数据文件";
    if (!std::ifstream(path, std::ios::binary)) return "无法打开文件（没有读取权限，或正被其他程序占用）";
    if (std::filesystem::file_size(path, ec) == 0) return "文件是空的";
    if (kind == "unknown") {
        if (lower_ext(path) == ".csv") return "CSV 文件不读取：请在表格软件中另存为 .xlsx 后再装载";
        return "无法识别文件格式：既不是 .xlsx/.xls 工作簿，也不是另存为 .xls 的 XML 表格或 HTML 表格";
    }
    return "文件格式为 " + kind + "，但没读到任何可见 sheet：文件可能已损坏或加密，或所有 sheet 都已隐藏";
}

}  // namespace

bool refused_as_statement(const Detection& d) {
    // There is nothing to say when a type was recognised or when there is no best candidate to
    // judge.
    if (d.type || d.best >= d.candidates.size()) return false;
    // Its signature was met, so the rows were what failed.
    const Candidate& c = d.candidates[d.best];
    // The signature counts as met with two hits, or with one hit plus a context hit.
    return c.type == "财务报表" && !c.no_money && (c.sig_hit >= 2 || (c.sig_hit >= 1 && c.ctx >= 1));
}

std::string explain_detection(const Detection& d) {
    if (d.type) return {};
    // A negative header_row means no header was found, before any candidate could be compared.
    if (d.mapping.header_row < 0)
        return "前 18 行中找不到像列标题的一行（标题行需至少 3 个简短的文字单元格，且与已知列名相近）";
    if (d.best >= d.candidates.size()) return "没有可比的报表类型";
    const Candidate* best = &d.candidates[d.best];
    std::string mapped;
    for (const auto& [field, a] : best->res.mapping) {
        if (!mapped.empty()) mapped += "、";
        mapped += field + "←" + a.header;
    }
    if (mapped.empty()) mapped = "无";
    // header_row is zero-based, so adding 1 gives the row number the auditor sees in the sheet.
    std::string why = "最接近「" + best->type + "」（表头在第 " + std::to_string(best->res.header_row + 1) +
                      " 行，已映射：" + mapped + "）";
    if (best->no_money) return why + "，但没有任何金额或数量列映射成功";
    if (refused_as_statement(d))
        return why + "，但表里没有资产负债表、利润表或现金流量表的项目（像是申报表或空白表样），不当作财务报表读";
    std::string sigs;
    if (const Schema* s = find_schema(best->type))
        for (const std::string& f : s->sig) sigs += (sigs.empty() ? "" : "、") + f;
    return why + "，签名字段（" + sigs + "）只命中 " + std::to_string(best->sig_hit) +
           " 个；需要 2 个，或 1 个且文件名、sheet 名或表头上方出现该类报表的关键词";
}

Json inspect_sheet(const Sheet& sheet, std::string_view file_base, Detection* detection) {
    RecognisedSheet r = recognise(sheet.rows, sheet.name, file_base);
    const Detection& d = r.detection;
    Json mapping = Json::array();
    for (const auto& [field, a] : d.mapping.mapping) mapping.push_back(Json::array({field, a.col, a.header, a.conf, a.level}));
    Json out = Json::object();
    out["name"] = sheet.name;
    out["rows"] = sheet.rows.size();
    out["type"] = r.type ? Json(*r.type) : Json(nullptr);
    out["header_row"] = d.mapping.header_row;
    out["data_start"] = d.mapping.data_start;
    out["mapping"] = std::move(mapping);
    out["records"] = count_records_of(r);
    // Moved out last: d refers to r.detection, so moving it earlier would empty the mapping read
    // above.
    if (detection) *detection = std::move(r.detection);
    return out;
}

Json inspect_file(const std::filesystem::path& path, std::string* why) {
    const std::string base = path.filename().string();
    const std::string kind = sniff(path);
    Workbook book = read_workbook(path);
    const SheetList& sheets = book.sheets;
    Json out = Json::object();
    out["file"] = path.string();
    out["kind"] = kind;
    out["sheets"] = Json::array();
    if (book.refusal) {
        out["refusal"] = *book.refusal;
        if (why) *why += base + "：" + *book.refusal + "\n";
    }
    if (sheets.empty()) {
        // A refusal line has already been written as the reason, so no second line is added.
        if (book.refusal) return out;
        if (why) *why += base + "：读取失败，" + unreadable_reason(path, kind) + "\n";
        return out;
    }
    for (const Sheet& s : sheets) {
        auto cut = std::find_if(book.cuts.begin(), book.cuts.end(), [&](const SheetCut& c) { return c.sheet == s.name; });
        // Empty sheets are skipped unless they were cut, so a sheet whose rows were all left out
        // is still reported.
        if (s.rows.empty() && cut == book.cuts.end()) continue;
        Detection d;
        Json sheet = inspect_sheet(s, base, &d);
        if (cut != book.cuts.end()) {
            sheet["rows_left_out"] = cut->rows_left_out;
            sheet["cut"] = cut->reason;
            if (why) *why += base + "/" + s.name + "：读入 " + std::to_string(s.rows.size()) + " 行，" + cut->reason + "\n";
        }
        out["sheets"].push_back(std::move(sheet));
        if (why && !d.type) *why += base + "/" + s.name + "：未识别，" + explain_detection(d) + "\n";
    }
    return out;
}

}  // namespace hj::intake
