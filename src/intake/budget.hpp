// What one workbook may cost to read: cells held, text held and bytes inflated, counted
// over all its sheets, and the plain reason shown to the auditor when a file would cost
// more. A small file can describe billions of cells or one enormous string; the readers
// stop such a file at the first limit it passes rather than exhaust the machine.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace hj::intake {

// A held cell costs about 32 bytes; the limits keep a workbook near a gigabyte.
inline constexpr std::size_t MAX_BOOK_CELLS = 30'000'000;                  // cells held, each row counting one
inline constexpr std::size_t MAX_BOOK_TEXT_BYTES = std::size_t{1} << 30;    // text held, a shared text once
inline constexpr std::size_t CELL_TEXT_MAX = 32u << 20;                    // one cell's text
inline constexpr std::uint64_t MAX_BOOK_INFLATED = std::uint64_t{4} << 30;  // bytes inflated from a zip package
// A zip member inflating to more than this multiple of its compressed size, once past
// ZIP_RATIO_GRACE bytes, is a bomb, not a worksheet.
inline constexpr std::uint64_t ZIP_MAX_RATIO = 1000;
inline constexpr std::uint64_t ZIP_RATIO_GRACE = std::uint64_t{4} << 20;
// Elements open inside one another: tables and spreadsheets nest a few dozen deep at
// most, while a parser keeps every open element until it closes.
inline constexpr std::size_t MAX_BOOK_DEPTH = 4096;

namespace detail {
// How worksheet parts of an .xlsx package are read: by the fast scanner, falling back to
// the full parser for parts it declines (scanner), by the full parser alone (parser), or
// by the scanner with no fallback (scanner_only, to compare the two).
enum class SheetPath : unsigned char { scanner, parser, scanner_only };
}  // namespace detail

struct ReadLimits {
    std::size_t max_cells = MAX_BOOK_CELLS;
    std::size_t max_text_bytes = MAX_BOOK_TEXT_BYTES;
    std::uint64_t max_inflated = MAX_BOOK_INFLATED;
    std::size_t max_depth = MAX_BOOK_DEPTH;
    detail::SheetPath sheet_path = detail::SheetPath::scanner;
    // Rows held per sheet by the readers that stream rows (.xlsx, XML spreadsheets); the
    // rows after them are read, counted and spent from the budget as usual but come back
    // blank, so a caller that only needs a sheet's head and size holds no more than that.
    std::size_t keep_rows = SIZE_MAX;
};

// The limit a workbook passed.
// `depth`: elements nested deeper than max_depth; `stream`: a binary workbook describes
// more cells than its size can hold.
enum class Limit : unsigned char { cells, cell_text, text, inflated, ratio, depth, stream };

// A sheet that was not read whole: rows read, rows holding data that were not, and why.
struct SheetCut {
    std::string sheet;
    std::size_t rows_read = 0;
    std::size_t rows_left_out = 0;
    std::string reason;
};

// The budget of one read of one workbook. Not thread-safe; one per read.
class Budget {
public:
    explicit Budget(const ReadLimits& limits = {}) : limits_(limits) {}

    // Spends n cells (or text bytes) for a sheet; false, with the refusal recorded, once
    // the workbook passes its limit. Refused stays refused.
    bool cells(std::size_t n, std::string_view sheet);
    bool text(std::size_t n, std::string_view sheet);
    // Checks an element's nesting depth; false, with the refusal recorded, past the limit.
    bool depth(std::size_t depth, std::string_view sheet);
    // Records that the workbook passed a limit while `sheet` was read (the first one counts).
    void refuse(Limit which, std::string_view sheet);

    bool refused() const { return reason_.has_value(); }
    // "工作表「…」超出…，已停止读取此文件", when refused.
    const std::optional<std::string>& reason() const { return reason_; }
    const ReadLimits& limits() const { return limits_; }
    // Records a sheet that was not read whole; the read's result carries the list.
    void cut(SheetCut c) { cuts_.push_back(std::move(c)); }
    const std::vector<SheetCut>& cuts() const { return cuts_; }

private:
    ReadLimits limits_;
    // Adds n to one counter; past its limit the file is refused with that limit's reason.
    bool spend(std::size_t& spent, std::size_t n, std::size_t limit, Limit which, std::string_view sheet);
    std::size_t cells_ = 0;
    std::size_t text_ = 0;
    std::optional<std::string> reason_;
    std::vector<SheetCut> cuts_;
};

// The auditor's words for a passed limit; an empty sheet name speaks of the file's parts.
std::string limit_reason(Limit which, std::string_view sheet, const ReadLimits& limits);

}  // namespace hj::intake
