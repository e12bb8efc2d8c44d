/*
 * Resolves record fields and dataset tables by linear search over small vectors. A record looks
 * for a field first among its own set() values, then through its table layout into the shared row.
 * A miss returns a reference to a static empty value.
 */
#include "core/dataset.hpp"

namespace hj {

namespace {
// These are static so that get() and table() can return references on a miss that stay valid for
// the whole run.
const Cell kNull{};
const Table kEmptyTable{};
}  // namespace

const Cell* Record::own(std::string_view field) const {
    for (const auto& [name, value] : own_)
        if (name == field) return &value;
    return nullptr;
}

const Cell& Record::get(std::string_view field) const {
    // The scan is skipped when nothing was set. With no layout, shared_size() is 0, so every
    // lookup ends at the null cell and row_ is never read.
    if (!own_.empty())
        if (const Cell* c = own(field)) return *c;
    const std::size_t k = layout_index(field);
    return k < shared_size() ? cell_at(*row_, layout_->cols[k]) : kNull;
}

bool Record::has(std::string_view field) const { return own(field) || in_layout(field); }

// A name already held is overwritten in place, so own_ never holds the same name twice.
void Record::set(std::string field, Cell value) {
    for (auto& f : own_)
        if (f.first == field) {
            f.second = std::move(value);
            return;
        }
    own_.emplace_back(std::move(field), std::move(value));
}

std::size_t Record::layout_index(std::string_view field) const {
    std::size_t k = 0;
    for (const std::size_t n = shared_size(); k < n; ++k)
        if (layout_->names[k] == field) break;
    return k;
}

bool Record::in_layout(std::string_view field) const { return layout_index(field) < shared_size(); }

std::size_t Record::size() const {
    std::size_t n = shared_size();
    // A set() value for a layout field replaces that field rather than adding one, so only names
    // outside the layout raise the count.
    for (const auto& f : own_) n += in_layout(f.first) ? 0 : 1;
    return n;
}

std::string_view Record::name(std::size_t k) const {
    if (k < shared_size()) return layout_->names[k];
    k -= shared_size();
    // Positions past the layout count only own fields that are not in the layout, in set() order.
    // A position past the end gives an empty name.
    for (const auto& f : own_)
        if (!in_layout(f.first) && k-- == 0) return f.first;
    return {};
}

const Cell& Record::value(std::size_t k) const { return get(name(k)); }

const Table& Dataset::table(std::string_view type) const {
    for (const auto& [name, t] : tables)
        if (name == type) return t;
    return kEmptyTable;
}

Table& Dataset::table_for(std::string_view type) {
    for (auto& [name, t] : tables)
        if (name == type) return t;
    // Appending can reallocate tables, so references from earlier table() or table_for() calls may
    // not survive this call.
    tables.emplace_back(std::string(type), Table{});
    return tables.back().second;
}

bool Dataset::has(std::initializer_list<std::string_view> types) const {
    for (auto t : types)
        if (table(t).empty()) return false;
    return true;
}

bool Dataset::has(const std::vector<std::string>& types) const {
    for (const auto& t : types)
        if (table(t).empty()) return false;
    return true;
}

std::size_t Dataset::n(std::string_view type) const { return table(type).size(); }

const Panel* find_panel(const Panels& panels, std::string_view id) {
    for (const auto& [pid, p] : panels)
        if (pid == id) return &p;
    return nullptr;
}

Json ledger_json(const LedgerEntry& e) {
    Json j = Json::object();
    j["file"] = e.file;
    j["sheet"] = e.sheet;
    j["type"] = e.type;
    j["rows"] = e.rows;
    j["conf"] = e.conf;
    j["note"] = e.note;
    return j;
}

}  // namespace hj
