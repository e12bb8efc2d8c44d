/*
 * Turns the case map into client names, then sorts invoice lines into purchases and sales by
 * checking where a client name occurs. The output of client_names is the name list that
 * split_invoices expects. A line is a purchase when only the buyer matches and a sale when only
 * the seller matches. All other lines are counted as orphans rather than kept.
 */
#include "audit/invoices.hpp"

#include <unordered_map>

#include "audit/values.hpp"
#include "core/error.hpp"
#include "core/text.hpp"

namespace hj::audit {

namespace {

// Any non-string value, such as a number, becomes empty, so a client given as a number fails the
// check below.
std::string clean(const Json& v) { return v.is_string() ? text::remove_space(v.get<std::string>()) : ""; }

}  // namespace

std::vector<std::string> client_names(const Json& case_map) {
    const Json* client = nullptr;
    if (case_map.is_object() && case_map.contains("client")) client = &case_map["client"];
    // Throws both when "client" is absent and when it is blank once white space is removed.
    if (!client || clean(*client).empty()) throw Error("案卷缺少被审计单位名称（client），无法计算自动底稿");
    std::vector<std::string> names;
    auto add = [&](const Json& v) {
        std::string n = clean(v);
        if (!n.empty()) names.push_back(std::move(n));
    };
    // When client_aliases is present and not null, it replaces the client name rather than adding
    // to it. Aliases that are empty once cleaned are dropped. If no names remain, every line ends
    // up as an orphan.
    auto it = case_map.find("client_aliases");
    if (it != case_map.end() && !it->is_null()) {
        if (it->is_array())
            for (const auto& a : *it) add(a);
        else
            add(*it);
    } else {
        add(*client);
    }
    return names;
}

InvoiceSplit split_invoices(const Dataset& ds, const std::vector<std::string>& names) {
    InvoiceSplit out;
    // Invoice lists repeat the same few parties; test each distinct text once.
    std::unordered_map<std::string, bool> memo;
    // Keyed by the raw text: white space is removed once per distinct text.
    auto is_client = [&](const Cell& party) {
        std::string k = cell_text(party);
        auto it = memo.find(k);
        if (it != memo.end()) return it->second;
        std::string s = text::remove_space(k);
        bool hit = false;
        // This is a substring test: the name "ABC" matches the party "ABC Trading".
        for (const auto& n : names) hit = hit || s.find(n) != std::string::npos;
        return memo.emplace(k, hit).first->second;
    };
    const Table& lines = ds.table("发票明细");
    // Both vectors reserve the full line count, so neither reallocates while filling. Their
    // pointers refer into ds and are valid only while ds lives.
    out.purchases.reserve(lines.size());
    out.sales.reserve(lines.size());
    for (const Record& r : lines) {
        bool buys = is_client(r.get("buyer"));
        bool sells = is_client(r.get("seller"));
        // A line where the client appears on both sides, or on neither, counts as an orphan.
        if (buys && !sells) out.purchases.push_back(&r);
        else if (sells && !buys) out.sales.push_back(&r);
        else ++out.orphans;
    }
    return out;
}

}  // namespace hj::audit
