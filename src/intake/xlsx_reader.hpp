// The .xlsx reader: every worksheet of an Office Open XML workbook as rows of
// raw cell values (cached formula results, dates by number format, the workbook's date
// system), read from memory and streamed sheet by sheet through the bounded row reader.
// Also keeps the record of sheets that declare an enormous used range.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "core/value.hpp"
#include "intake/rows_limited.hpp"

namespace hj::intake {

// Every visible worksheet of the file, then the hidden ones (marked so) as far as the
// budget the visible ones left allows; empty when it is not a readable workbook.
SheetList read_xlsx(const std::filesystem::path& path);
// The same from the package bytes. `declared_key` names the file in the declared-size
// record (empty: record nothing); `limits` bound each sheet.
SheetList read_xlsx_bytes(std::string_view bytes, const std::string& declared_key = {},
                          const ReadLimits& limits = {});
// The same, spending from a workbook budget that says why, when it does, the file was stopped.
SheetList read_xlsx_bytes(std::string_view bytes, const std::string& declared_key, Budget& budget);

// The package with every member named "...styles.xml" replaced by MINIMAL_STYLESHEET;
// nothing when the file is not a readable zip archive.
std::optional<std::string> strip_styles(const std::filesystem::path& path);
std::optional<std::string> strip_styles_bytes(std::string_view bytes);
extern const std::string_view MINIMAL_STYLESHEET;

// The largest declared cell count above DECLARE_ALERT seen for this path (as passed to
// the reader) among its visible sheets; 0 when none. The record only grows.
std::int64_t declared_size(const std::string& path_key);

namespace detail {
// Whether a number format shows a date or time ("date"), an elapsed duration ("duration") or neither ("").
const char* number_format_kind(std::string_view code);
// A serial day number under the 1900 or 1904 date system as a date-time, or a time of
// day below 1; nothing when it lies outside the calendar (the number then stays a number).
std::optional<Cell> serial_date(double serial, bool date1904);
// ISO 8601 text of a date cell ("2024-03-11", "2024-03-11T08:30:00", "08:30:00").
std::optional<Cell> iso_date(std::string_view s);
// Decodes the _xHHHH_ escapes of stored strings.
std::string unescape_xstring(std::string_view s);

// One worksheet part's XML, split into chunks of `chunk` bytes, read against a small fixed
// workbook (shared strings "甲", "b"; style 1 a date): the rows, nothing when the sheet is
// dropped; `refused` when SheetPath::scanner_only and the scanner declined it.
struct SheetXml {
    bool refused = false;
    std::optional<Rows> rows;
};
SheetXml read_sheet_xml(std::string_view xml, SheetPath path, std::size_t chunk);
}  // namespace detail

}  // namespace hj::intake
