// Company names as counterparties: telling real counterparties from placeholder and
// total lines, the cleaned display name, and the matching key under which variants of
// one company's name fall together (while a bracketed region keeps companies apart).
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

#include "core/dataset.hpp"
#include "core/value.hpp"

namespace hj::entities {

// The legal-form suffixes, in the order they are tried.
const std::vector<std::string>& ORG_SUFFIX();
// Final characters that mark a region ("省", "市", …).
const std::vector<std::string>& REGION_HINT();
// Region names (北京, 中山, 香港, …).
const std::vector<std::string>& REGION_SET();
// Placeholder words (其他, 合计, …).
const std::vector<std::string>& NON_ENTITY();

// Whether the name is a real counterparty rather than a placeholder or total line.
bool is_entity(const Cell& name);
bool is_entity(std::string_view name);
// The display name: brackets full-width, remark after ★ ☆ * cut, all white space removed.
std::string canonical(const Cell& name);
std::string canonical(std::string_view name);
// The matching key: the display name without its legal-form suffix and without a
// trailing bracketed remark that is not a region, upper-cased.
std::string entity_key(const Cell& name);
std::string entity_key(std::string_view name);
// Texts go to the text forms (a Cell would also accept them).
inline bool is_entity(const std::string& name) { return is_entity(std::string_view(name)); }
inline bool is_entity(const char* name) { return is_entity(std::string_view(name)); }
inline std::string canonical(const std::string& name) { return canonical(std::string_view(name)); }
inline std::string canonical(const char* name) { return canonical(std::string_view(name)); }
inline std::string entity_key(const std::string& name) { return entity_key(std::string_view(name)); }
inline std::string entity_key(const char* name) { return entity_key(std::string_view(name)); }

namespace detail {
std::string fullwidth_brackets(std::string_view s);
std::string strip_annotations(std::string_view s);
bool is_region(std::string_view inner);
std::string upper(std::string_view s);
}  // namespace detail

// The display name, matching key and placeholder test of one raw name, computed once.
struct NameInfo {
    std::string display;
    std::string key;
    bool entity = false;
    std::size_t display_len = 0;  // code points of display
};

// Remembers NameInfo per distinct name text, so a long list with few counterparties
// does the name rules once per counterparty. Not thread-safe; one per computation.
class NameCache {
public:
    const NameInfo& get(const Cell& name);
    const NameInfo& get(std::string_view name);
    const NameInfo& get(const std::string& name) { return get(std::string_view(name)); }

private:
    struct Hash {
        using is_transparent = void;
        std::size_t operator()(std::string_view s) const noexcept { return std::hash<std::string_view>{}(s); }
    };
    std::unordered_map<std::string, NameInfo, Hash, std::equal_to<>> map_;
};

// One entity across tables: the longest display name seen, the first record per table
// and the tables in order of first occurrence.
struct EntityEntry {
    std::string key;
    std::string display;
    std::vector<std::pair<std::string, Record>> in;
    std::vector<std::string> tables;
};
using EntityIndex = std::vector<EntityEntry>;  // keys in order of first occurrence
using NamedTables = std::vector<std::pair<std::string, std::vector<Record>>>;

// Groups the records (counterparty under `name`) of several named tables by matching key.
EntityIndex link_tables(const NamedTables& tables);

}  // namespace hj::entities
