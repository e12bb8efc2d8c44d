/*
 * Tells from a file's bytes whether it can be read as a workbook, and gives a reason the user can
 * act on when it cannot. A ZIP package must contain a workbook part, found either at its usual
 * path or through the root relationship confirmed by a content-type override. An OLE2 compound
 * file must hold a workbook stream, and text starting with '<' passes as markup. The XML parts are
 * scanned with plain loops in attribute and start_tags rather than parsed.
 */
#include "dashboards/analysis/workbook_check.hpp"

#include <algorithm>
#include <cstdint>
#include <vector>

#include "core/text.hpp"
#include "intake/file_bytes.hpp"
#include "intake/ole2.hpp"
#include "intake/zip_archive.hpp"

namespace hj::dash {

namespace {

// The package parts read for the checks are small; a larger one is not a workbook's.
constexpr std::size_t kMaxPart = 4u << 20;

// Only ASCII letters change; the bytes of multibyte UTF-8 characters pass through untouched.
std::string lower_ascii(std::string s) {
    for (char& c : s)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c + 32);
    return s;
}

// Only the two-byte prefix is tested here; Archive::open decides whether the rest is a usable
// archive.
bool is_zip(std::string_view b) { return b.size() >= 2 && b[0] == 'P' && b[1] == 'K'; }

// The value of one attribute inside an element's start tag (a plain scan: the parts
// come from the client's file, and a backtracking matcher could be made to run away).
std::string attribute(std::string_view tag, std::string_view name) {
    // A match must follow whitespace, so asking for "Type" skips the tail of "ContentType" and
    // finds the real Type attribute.
    for (std::size_t at = tag.find(name); at != std::string_view::npos; at = tag.find(name, at + 1)) {
        if (at == 0 || !(tag[at - 1] == ' ' || tag[at - 1] == '\t' || tag[at - 1] == '\n' || tag[at - 1] == '\r'))
            continue;
        std::size_t p = at + name.size();
        while (p < tag.size() && (tag[p] == ' ' || tag[p] == '\t' || tag[p] == '\n' || tag[p] == '\r')) ++p;
        if (p >= tag.size() || tag[p] != '=') continue;
        ++p;
        while (p < tag.size() && (tag[p] == ' ' || tag[p] == '\t' || tag[p] == '\n' || tag[p] == '\r')) ++p;
        if (p >= tag.size() || (tag[p] != '"' && tag[p] != '\'')) continue;
        std::size_t close = tag.find(tag[p], p + 1);
        // An unclosed quote ends the search with an empty value.
        if (close == std::string_view::npos) return "";
        return std::string(tag.substr(p + 1, close - p - 1));
    }
    return "";
}

// The start tags of an element, with or without a namespace prefix.
std::vector<std::string_view> start_tags(std::string_view xml, std::string_view element) {
    std::vector<std::string_view> tags;
    // Every '<' starts a candidate tag that runs to the next '>'; once no '>' remains, the scan
    // stops.
    for (std::size_t lt = xml.find('<'); lt != std::string_view::npos; lt = xml.find('<', lt + 1)) {
        std::size_t gt = xml.find('>', lt);
        if (gt == std::string_view::npos) break;
        std::string_view tag = xml.substr(lt, gt - lt + 1);
        std::size_t name_end = 1;
        while (name_end < tag.size() && tag[name_end] != ' ' && tag[name_end] != '>' && tag[name_end] != '/' &&
               tag[name_end] != '\t' && tag[name_end] != '\n' && tag[name_end] != '\r')
            ++name_end;
        std::string_view qname = tag.substr(1, name_end - 1);
        // The prefix is dropped, so "pkg:Relationship" and "Relationship" both match.
        if (std::size_t colon = qname.find(':'); colon != std::string_view::npos) qname.remove_prefix(colon + 1);
        if (qname == element) tags.push_back(tag);
    }
    return tags;
}

bool is_workbook_content_type(std::string type) {
    type = lower_ascii(std::move(type));
    // Needs the +xml suffix plus one of four main-part types, compared case-insensitively.
    return text::ends_with(type, "+xml") &&
           (text::contains(type, "spreadsheetml.sheet.main") || text::contains(type, "spreadsheetml.template.main") ||
            text::contains(type, "ms-excel.sheet.macroenabled.main") ||
            text::contains(type, "ms-excel.template.macroenabled.main"));
}

// The workbook part is xl/workbook.xml, or whatever the package's main relationship
// names when the content types declare that part a workbook.
bool has_workbook_part(const intake::zip::Archive& zip) {
    // The usual path is accepted without reading any other part.
    if (zip.find("xl/workbook.xml")) return true;
    auto rels = zip.read("_rels/.rels", kMaxPart);
    auto types = zip.read("[Content_Types].xml", kMaxPart);
    if (!rels || !types) return false;
    for (std::string_view rel : start_tags(*rels, "Relationship")) {
        if (!text::ends_with(attribute(rel, "Type"), "/officeDocument")) continue;
        std::string target = attribute(rel, "Target");
        while (!target.empty() && target.front() == '/') target.erase(0, 1);
        if (target.empty() || !zip.find(target)) continue;
        for (std::string_view o : start_tags(*types, "Override")) {
            std::string part = attribute(o, "PartName");
            while (!part.empty() && part.front() == '/') part.erase(0, 1);
            // The target must be in the archive and must also be declared a workbook by an
            // override whose part name matches it case-insensitively.
            if (lower_ascii(part) == lower_ascii(target) && is_workbook_content_type(attribute(o, "ContentType")))
                return true;
        }
    }
    return false;
}

}  // namespace

std::optional<std::string> unreadable_reason_bytes(std::string_view bytes, std::string_view extension) {
    // Empty content gives no reason here, so an empty file is not reported as unreadable by this
    // check.
    if (bytes.empty()) return std::nullopt;
    if (is_zip(bytes)) {
        auto zip = intake::zip::Archive::open(bytes, 64u << 20);
        if (!zip) return "压缩包已损坏，打不开（文件可能没下载完整）";
        if (!has_workbook_part(*zip)) return "这是压缩包，但里面没有 Excel 工作簿（可能是 Word 文档或其他格式）";
        return std::nullopt;
    }
    if (intake::ole2::has_signature(bytes)) {
        auto cf = intake::ole2::open(bytes);
        if (!cf) return "老版 Office 文件已损坏，结构读不出来";
        if (!intake::ole2::read_workbook_stream(*cf)) return "这个老版 Office 文件里没有 Excel 工作簿（可能是 Word 或 PPT 文件）";
        return std::nullopt;
    }
    // Content starting with '<' is left to the readers of web pages and XML tables.
    if (bytes.front() == '<') return std::nullopt;
    // The extension is lowercased first, so ".CSV" gets the same advice.
    if (lower_ascii(std::string(extension)) == ".csv") return "CSV 文本不直接读取，请在 Excel 里另存为 .xlsx 再导入";
    return "内容不是 Excel、网页或 XML 表格（可能是别的软件的文件，或已损坏）";
}

std::optional<std::string> unreadable_reason(const std::filesystem::path& path) {
    auto bytes = intake::read_file(path);
    // A read failure gets its own reason, separate from content that was read but is not a
    // workbook.
    if (!bytes) return "文件打不开（没有读取权限，或正被其他程序占用）";
    return unreadable_reason_bytes(*bytes, path.extension().string());
}

}  // namespace hj::dash
