// The profit-and-loss statement of a sales ledger in the accounting-standard layout:
// revenue, cost of sales, surcharges, freight and other expenses from the records; the
// period expenses a sales ledger does not hold are typed in by the owner, and income tax
// and net profit follow in the page.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "dashboards/generators.hpp"

namespace hj::dash::pnl {

inline constexpr std::string_view TAB = "利润表";

// One statement line as the page script reads it.
struct Line {
    std::string k;
    std::string label;
    std::string type;          // "data", "input" or "calc"
    std::optional<double> val;  // 万元
    std::optional<std::string> note;
};

struct Statement {
    double rev = 0, cogs = 0, gross = 0;  // 万元, one decimal
    double surtax = 0, freight = 0, other = 0, vat = 0;
    std::vector<Line> lines;  // the 17 lines
};

// The figures and lines of a sales sheet.
Statement compute(RowSpan rows, const FieldMapping& res);
// The lines as the page's JSON array.
std::string lines_json(const std::vector<Line>& lines);
// The tab body.
std::string body(const Statement& s, std::string_view company);
// A full page around the body.
std::string build(RowSpan rows, const FieldMapping& res, std::string_view company);

}  // namespace hj::dash::pnl
