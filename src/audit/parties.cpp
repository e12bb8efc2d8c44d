/*
 * Builds a PartyLookup whose three closures hold heap state through shared_ptr. Copies of the
 * lookup therefore share one key cache, one name cache and one resolver copy, and all of them
 * outlive this call. Small helpers for labels, display names and dates follow.
 */
#include "audit/parties.hpp"

#include <cstdio>
#include <memory>
#include <unordered_map>

#include "audit/values.hpp"

#include "core/text.hpp"

namespace hj::audit {

PartyLookup party_lookup(const entities::PartyResolver& resolver) {
    // Copies the resolver, so the lookup does not depend on the caller's resolver staying alive.
    auto res = std::make_shared<entities::PartyResolver>(resolver);
    auto keys = std::make_shared<std::unordered_map<std::string, std::string>>();
    auto names = std::make_shared<entities::NameCache>();
    PartyLookup p;
    p.key = [keys](const std::string& name) {
        auto it = keys->find(name);
        // Computes the key once per distinct written name and serves later calls from the map.
        if (it == keys->end()) it = keys->emplace(name, key(Cell{name})).first;
        return it->second;
    };
    p.display = [names](const std::string& name) { return names->get(name).display; };
    p.status = [res](const std::string& name) { return res->classify(name).status; };
    return p;
}

// Any status other than "confirmed" or "candidate", including an empty one, becomes "第三方".
const char* party_label(std::string_view status) {
    if (status == "confirmed") return "关联方";
    if (status == "candidate") return "候选·待核实";
    return "第三方";
}

void keep_longer(std::string& current, const std::string& seen) {
    // Most lines repeat the name already kept; skip the code-point count for them.
    if (seen.size() == current.size() && seen == current) return;
    // A strictly longer name wins, so on equal length the current name stays.
    if (text::length(seen) > text::length(current)) current = seen;
}

std::string name_text(const Cell& v) { return cell_text(v); }


// (month − 1) / 3 + 1 maps months 1–3 to Q1. For example, May gives (5 − 1) / 3 + 1 = 2, so
// "2023Q2".
std::string quarter_label(const Date& d) { return std::to_string(d.year) + "Q" + std::to_string((d.month - 1) / 3 + 1); }

std::string iso_date(const Date& d) {
    char buf[32];
    std::snprintf(buf, sizeof buf, "%04d-%02d-%02d", d.year, d.month, d.day);
    return buf;
}

}  // namespace hj::audit
