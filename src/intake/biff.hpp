// BIFF workbook-stream reader: turns the record stream of a binary workbook (BIFF8,
// and BIFF5/7 with its code-page text) into the worksheets' rows.
//
// Values are raw: every number, dates included, is fractional (serial days, the
// workbook's 1900/1904 date mode not applied); booleans are the whole numbers 1/0,
// error cells their whole-number error code, formulas their cached result; cells the
// sheet does not fill are empty text and rows are rectangular (as wide as the widest
// row). Counts, offsets and lengths in the stream are never trusted: a damaged stream
// gives fewer cells or sheets, and the work and memory spent stay proportional to the
// stream's size.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/value.hpp"

namespace hj::intake::biff {

struct SheetEntry {
    std::string name;
    std::uint32_t offset = 0;  // of the sheet's BOF in the stream
    std::uint8_t visibility = 0;  // 0 visible, 1 hidden, 2 very hidden
    std::uint8_t kind = 0;  // 0 worksheet, 1 macro sheet, 2 chart, 6 module
};

struct Globals {
    int version = 8;  // 8 for BIFF8, 5 for BIFF5/7
    int codepage = 1252;
    bool date1904 = false;  // recorded, never applied to values
    bool encrypted = false;
    std::vector<Text> sst;  // shared strings (BIFF8), each held once however many cells show it
    std::vector<SheetEntry> sheets;  // workbook order
};

// The workbook globals; nullopt unless the stream starts with a BIFF5/7 or BIFF8
// workbook BOF.
std::optional<Globals> read_globals(std::string_view stream);

// The rows of the sheet whose BOF is at `offset`; nullopt when no sheet starts there.
std::optional<Rows> read_sheet(std::string_view stream, const Globals& globals, std::uint32_t offset);

// Every visible worksheet, in workbook order, then the hidden ones (marked so). Empty for
// an encrypted workbook or a stream that is not a workbook; a sheet that cannot be read is
// dropped. When a visible sheet spends the budget its stream's size allows, reading stops
// there and `stopped_at`, when given, receives the name of the sheet being read; a hidden
// sheet that would spend it is left out and stops nothing.
SheetList read_workbook(std::string_view stream, std::optional<std::string>* stopped_at = nullptr);

}  // namespace hj::intake::biff
