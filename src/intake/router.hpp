// The workbook reader's entry point: routes a client file to the reader that its
// content (not its extension) calls for, and returns every visible sheet. Bookkeeping
// systems label their exports carelessly (workbooks, XML spreadsheets and HTML tables
// all arrive as ".xls"), so the first bytes decide and the extension only breaks ties.
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <utility>

#include "core/value.hpp"
#include "intake/budget.hpp"

namespace hj::intake {

// What was read of one file, and why reading stopped when the file passed the budget
// of a workbook (a sentence naming the sheet and the limit, for the auditor).
struct Workbook {
    SheetList sheets;
    std::optional<std::string> refusal;
};

// Every visible sheet of the file, in order, with the refusal when the file was stopped;
// the sheets read before the one that passed the budget are kept. Never fails.
Workbook read_workbook(const std::filesystem::path& path, const ReadLimits& limits = {});

// Every visible sheet of the file, in order; empty when nothing could be read. Never fails.
SheetList read_all_sheets(const std::filesystem::path& path);

// The rows and name of the first sheet; no rows and empty text when there is none.
std::pair<Rows, std::string> read_all(const std::filesystem::path& path);

// "zip", "ole2", "markup" or "unknown", from the file's first 8 bytes.
std::string sniff(const std::filesystem::path& path);

}  // namespace hj::intake
