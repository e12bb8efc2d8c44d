// The workbook reader's entry point: routes a client file to the reader that its
// content (not its extension) calls for, and returns every visible sheet. Bookkeeping
// systems label their exports carelessly (workbooks, XML spreadsheets and HTML tables
// all arrive as ".xls"), so the first bytes decide and the extension only breaks ties.
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "core/value.hpp"
#include "intake/budget.hpp"

namespace hj::intake {

// What was read of one file, why reading stopped when the file passed the budget of a
// workbook (a sentence naming the sheet and the limit, for the auditor), and the sheets
// of which rows holding data were left out.
struct Workbook {
    SheetList sheets;
    std::optional<std::string> refusal;
    std::vector<SheetCut> cuts = {};  // sheets not read whole, in reading order
    SheetList hidden = {};            // hidden sheets holding data, in workbook order
};

// Every visible sheet of the file, in order, with the refusal when the file was stopped;
// the sheets read before the one that passed the budget are kept. Hidden sheets that hold
// data are kept apart, read in the same pass. Never fails.
Workbook read_workbook(const std::filesystem::path& path, const ReadLimits& limits = {});

// What the reader did not read of a workbook, in the auditor's words, one line for each
// sheet it did not read whole ("工作表「明细」读入 1200 行；连续 500 行空白之后的 30 行数据未读入")
// and one for the refusal with the rows read before it. Empty when everything was read.
std::vector<std::string> cut_notes(const Workbook& book);

// Every visible sheet of the file, in order; empty when nothing could be read. Never fails.
SheetList read_all_sheets(const std::filesystem::path& path);

// The rows and name of the first sheet; no rows and empty text when there is none.
std::pair<Rows, std::string> read_all(const std::filesystem::path& path);

// "zip", "ole2", "markup" or "unknown", from the file's first 8 bytes.
std::string sniff(const std::filesystem::path& path);

}  // namespace hj::intake
