// The values one data load produces and the views consume: records, the load ledger,
// the dataset, workpaper panels and regression rows. Filled by the audit computation,
// read by the workbench views and the shell.
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "core/json.hpp"
#include "core/value.hpp"

namespace hj {

// The field list that every record of one extracted table shares: the mapped field
// names in the mapping's order and each field's column. `owner` keeps the rows the
// records refer to alive; it is empty when the caller keeps them alive instead.
struct RecordLayout {
    std::vector<std::string> names;
    std::vector<std::size_t> cols;
    std::shared_ptr<const void> owner;
};

// One data row of a recognised sheet: schema field name -> raw cell value. Only the
// fields the mapping found are present; a present field may hold null. An extracted
// record refers to its row in the sheet instead of copying the cells, so a load holds
// each cell once; fields put with `set` (and hand-built records) are held by the record.
class Record {
public:
    Record() = default;
    // The record of `row` under a table's layout; the row must live as long as the layout's
    // owner (or, without one, as long as the caller keeps the rows).
    Record(std::shared_ptr<const RecordLayout> layout, const Row& row) : layout_(std::move(layout)), row_(&row) {}

    // The field's value; null when the field is absent.
    const Cell& get(std::string_view field) const;
    bool has(std::string_view field) const;
    // Adds a field or replaces the value of a present one (the sheet is never written).
    void set(std::string field, Cell value);

    // The fields in order (the mapping's, then those added by `set`), by position.
    std::size_t size() const;
    std::string_view name(std::size_t k) const;
    const Cell& value(std::size_t k) const;

private:
    const Cell* own(std::string_view field) const;
    // The field's position in the layout; shared_size() when it has none.
    std::size_t layout_index(std::string_view field) const;
    bool in_layout(std::string_view field) const;
    std::size_t shared_size() const { return layout_ ? layout_->names.size() : 0; }

    std::shared_ptr<const RecordLayout> layout_;
    const Row* row_ = nullptr;
    std::vector<std::pair<std::string, Cell>> own_;  // set() values; they win over the row's
};

// One line of the load ledger; member order is the order of the published map.
struct LedgerEntry {
    std::string file;
    std::string sheet;
    std::string type;   // report type, or "未识别"
    long long rows = 0;
    std::string conf;   // two decimals, or empty
    std::string note;
};

using Table = std::vector<Record>;

// One load of client data.
class Dataset {
public:
    // Report type -> records, in the order the types were first met.
    std::vector<std::pair<std::string, Table>> tables;
    std::vector<LedgerEntry> ledger;
    std::vector<std::string> errors;

    // The records of a type; empty when the type was never met.
    const Table& table(std::string_view type) const;
    // The table of a type, created (at the end) when missing.
    Table& table_for(std::string_view type);
    // True when every named type has at least one record (true for no names).
    bool has(std::initializer_list<std::string_view> types) const;
    bool has(const std::vector<std::string>& types) const;
    // Number of records of a type (0 when absent).
    std::size_t n(std::string_view type) const;
};

// One computed workpaper: status "ok", "缺数据" or "待核实"; the body HTML; its metrics
// (metric name -> number or null, in the order written).
struct Panel {
    std::string status;
    std::string html;
    Json metrics = Json::object();
};

// Workpaper id -> panel, in insertion order.
using Panels = std::vector<std::pair<std::string, Panel>>;
const Panel* find_panel(const Panels& panels, std::string_view id);

// Metric name -> number or null, in insertion order.
using Metrics = Json;

struct RegressionRow {
    std::string metric;
    double baseline = 0;
    std::optional<double> computed;
    std::optional<bool> result;
};
using RegressionRows = std::vector<RegressionRow>;

Json ledger_json(const LedgerEntry& e);

}  // namespace hj
