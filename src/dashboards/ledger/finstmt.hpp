// The financial statements health check: reads the balance sheet, income statement and
// cash-flow statement out of any sheets of a load by their national-standard item names
// (line numbers differ between bookkeeping programs, the names do not), and turns the
// figures into key figures, plain-language conclusions and item tables.
#pragma once

#include <map>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

#include "core/value.hpp"
#include "dashboards/section.hpp"

namespace hj::dash::finstmt {

inline constexpr std::string_view TAB = "财务体检";

// Item name -> yuan, in first-met order; setting a known name replaces its amount in place.
class Items {
public:
    void set(const std::string& name, double amount);
    bool has(const std::string& name) const { return index_.count(name) != 0; }
    bool empty() const { return items_.empty(); }
    std::size_t size() const { return items_.size(); }
    const std::vector<std::pair<std::string, double>>& items() const { return items_; }
    // The amount of the first candidate named exactly, else of the first item containing a
    // candidate (candidate by candidate), else 0.
    double get(std::initializer_list<std::string_view> candidates) const;
    void merge(const Items& other);

private:
    std::vector<std::pair<std::string, double>> items_;
    std::unordered_map<std::string, std::size_t> index_;
};

struct Balance {
    Items items;
    int header = -1;
};
struct Flat {
    Items current;
    Items comparison;
    int header = -1;
};

// "bs", "is", "cf" or none, from the sheet name and the first rows.
std::optional<std::string> classify(std::span<const Row> rows, std::string_view sheet_name = "");
// A two-half balance sheet's items from the current column of each half.
Balance parse_balance(std::span<const Row> rows);
// An income or cash-flow statement's items (项目 | 行次 | amounts).
Flat parse_flat(std::span<const Row> rows);

struct Conclusion {
    std::string tone;
    std::string tag;
    std::string message;  // mark-up (figures only; no client text)
};
struct KeyFigure {
    std::string label;
    std::string value;
    std::string unit;
    std::string tone;
};
struct Health {
    std::vector<std::string> read;  // statement names read, in first-noted order
    std::map<std::string, std::vector<std::string>> sheets;  // statement name → the sheets it was read from
    Items bs, is, cf;
    std::vector<KeyFigure> figures;
    std::vector<Conclusion> conclusions;
};

// Everything the tab shows, from a load's sheets.
Health health(const SheetList& sheets);
// The tab body.
std::string body(const Health& h, std::string_view company);
// A full page around the body.
std::string build(const SheetList& sheets, std::string_view company);

}  // namespace hj::dash::finstmt
