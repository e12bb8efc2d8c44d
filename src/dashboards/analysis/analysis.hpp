// The analysis router: client files in, one dashboard report out. It reads every sheet,
// recognises each sheet's report type, decides which sheet (or merged set of sheets)
// stands for each type, calls the report generators one by one (a failing generator
// loses only its own tab, named in the page's notice) and writes the tabbed page and its
// summary file. Without any tab it writes the account-balance report or, failing that,
// a page showing what was recognised. Everything stays on this machine.
#pragma once

#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/value.hpp"

namespace hj::dash {

// Receives the short progress texts of an analysis.
using ProgressLog = std::function<void(const std::string&)>;
// The default progress log: one line per text on standard output.
void print_progress(const std::string& line);

struct AnalysisResult {
    std::optional<std::filesystem::path> report;  // none when nothing could be read
    std::optional<std::string> label;
    std::string page;  // the page as written to the report file
};

// Anything that gives a sheet list, a company name, a report folder and a label.
struct SheetSource {
    virtual ~SheetSource() = default;
    virtual const SheetList& sheets() = 0;
    virtual std::string company() = 0;
    virtual std::filesystem::path out_dir() = 0;
    virtual std::string label() = 0;
};

// A sheet list already in memory (a local database export, a test).
struct SheetListSource : SheetSource {
    SheetList list;
    std::string company_name;
    std::filesystem::path folder;
    std::string label_text;
    const SheetList& sheets() override { return list; }
    std::string company() override { return company_name; }
    std::filesystem::path out_dir() override { return folder; }
    std::string label() override { return label_text; }
};

// One file: read through the sheet cache, company from the file name, report beside the
// file (or in `out`, created when missing).
AnalysisResult analyze(const std::filesystem::path& path, const ProgressLog& log = print_progress,
                       const std::optional<std::filesystem::path>& out = std::nullopt);

// Several files as one report, their sheets named "<file>·<sheet>"; files that cannot be
// read are skipped. Nothing read: no report. One path goes to analyze.
AnalysisResult analyze_many(const std::vector<std::filesystem::path>& paths, const ProgressLog& log = print_progress,
                            const std::optional<std::filesystem::path>& out = std::nullopt);

AnalysisResult analyze_source(SheetSource& source, const ProgressLog& log = print_progress);

// The common exit of every source. `warning` is mark-up put first in the page's notice.
// Throws when type detection, the account-balance model test or writing the report fails.
AnalysisResult analyze_sheets(const SheetList& sheets, std::string_view company, const std::filesystem::path& out_dir,
                              std::string_view label, const ProgressLog& log = print_progress,
                              std::string_view warning = "");

}  // namespace hj::dash
