#include "core/dataset.hpp"

namespace hj {

namespace {
const Cell kNull{};
const Table kEmptyTable{};
}  // namespace

const Cell& Record::get(std::string_view field) const {
    for (const auto& [name, value] : fields)
        if (name == field) return value;
    return kNull;
}

bool Record::has(std::string_view field) const {
    for (const auto& f : fields)
        if (f.first == field) return true;
    return false;
}

void Record::set(std::string field, Cell value) {
    for (auto& f : fields)
        if (f.first == field) {
            f.second = std::move(value);
            return;
        }
    fields.emplace_back(std::move(field), std::move(value));
}

const Table& Dataset::table(std::string_view type) const {
    for (const auto& [name, t] : tables)
        if (name == type) return t;
    return kEmptyTable;
}

Table& Dataset::table_for(std::string_view type) {
    for (auto& [name, t] : tables)
        if (name == type) return t;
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
