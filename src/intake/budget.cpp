/*
 * Builds the auditor's Chinese refusal messages and keeps the workbook's running counters for
 * cells and text. Each spend or depth check fails at once after the first refusal, and only that
 * first reason is stored.
 */
#include "intake/budget.hpp"

#include "core/format.hpp"

namespace hj::intake {

namespace {

// Whole gigabytes only for an exact multiple, so 4 << 30 gives "4 GB". Otherwise megabytes are
// truncated, so 32 << 20 gives "32 MB" and 1.5 GB gives "1536 MB". Below a megabyte the figure is
// in bytes.
std::string gigabytes(std::uint64_t bytes) {
    if (bytes >= (std::uint64_t{1} << 30) && bytes % (std::uint64_t{1} << 30) == 0)
        return std::to_string(bytes >> 30) + " GB";
    if (bytes >= (std::uint64_t{1} << 20)) return std::to_string(bytes >> 20) + " MB";
    return std::to_string(bytes) + " 字节";
}

}  // namespace

std::string limit_reason(Limit which, std::string_view sheet, const ReadLimits& limits) {
    // An empty sheet name speaks of the file's contents instead of a worksheet; each `what` is
    // worded to follow `where` directly.
    std::string where = sheet.empty() ? "文件内容" : "工作表「" + std::string(sheet) + "」";
    std::string what;
    switch (which) {
        case Limit::cells:
            what = "超出单元格上限（全文件 " + fmt0(static_cast<double>(limits.max_cells)) + " 个）";
            break;
        case Limit::cell_text:
            what = "有单元格的文字超过 " + gigabytes(CELL_TEXT_MAX);
            break;
        case Limit::text:
            what = "超出文字上限（全文件 " + gigabytes(limits.max_text_bytes) + "）";
            break;
        case Limit::inflated:
            what = "超出解压数据上限（全文件 " + gigabytes(limits.max_inflated) + "）";
            break;
        case Limit::depth:
            what = "的元素嵌套超过 " + std::to_string(limits.max_depth) + " 层";
            break;
        case Limit::stream:
            what = "描述的单元格远多于文件大小所能容纳的，疑为构造的文件";
            break;
        case Limit::ratio:
            what = "解压后超过压缩大小的 " + std::to_string(ZIP_MAX_RATIO) + " 倍，疑为压缩炸弹";
            break;
    }
    return where + what + "，已停止读取此文件";
}

bool Budget::spend(std::size_t& spent, std::size_t n, std::size_t limit, Limit which, std::string_view sheet) {
    if (refused()) return false;
    // The counter keeps the amount that passed the limit. Later calls return false through
    // refused() before adding anything.
    spent += n;
    if (spent <= limit) return true;
    refuse(which, sheet);
    return false;
}

bool Budget::cells(std::size_t n, std::string_view sheet) { return spend(cells_, n, limits_.max_cells, Limit::cells, sheet); }

bool Budget::text(std::size_t n, std::string_view sheet) {
    return spend(text_, n, limits_.max_text_bytes, Limit::text, sheet);
}

bool Budget::depth(std::size_t depth, std::string_view sheet) {
    if (refused()) return false;
    if (depth <= limits_.max_depth) return true;
    refuse(Limit::depth, sheet);
    return false;
}

void Budget::refuse(Limit which, std::string_view sheet) {
    // Later refusals never overwrite the first reason.
    if (!reason_) reason_ = limit_reason(which, sheet, limits_);
}

}  // namespace hj::intake
