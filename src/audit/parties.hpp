// How the workpapers see a counterparty: its grouping key, its display name and its
// related-party status. The computation wires these to the entity names and the
// related-party resolver of the case; tests pass small stand-ins. Only "confirmed"
// counts as related anywhere.
#pragma once

#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "core/dataset.hpp"
#include "core/value.hpp"
#include "entities/party.hpp"

namespace hj::audit {

// Invoice lines of one side, in input order.
using Lines = Table;

struct PartyLookup {
    std::function<std::string(const std::string&)> key;      // grouping key of a written name
    std::function<std::string(const std::string&)> display;  // display form of a written name
    std::function<std::string(const std::string&)> status;   // "confirmed", "candidate" or "third"
};

// The lookup of one computation: grouping keys and display names computed once per
// written name, statuses from (a copy of) the case's resolver.
PartyLookup party_lookup(const entities::PartyResolver& resolver);

// "关联方", "候选·待核实" or "第三方" for a status.
const char* party_label(std::string_view status);

// Keeps the longer of the current display name and a new one (code points; the first
// seen wins on equal length).
void keep_longer(std::string& current, const std::string& seen);

// A record field as a name: its text, empty when missing.
std::string name_text(const Cell& v);

// Quarter label of a date, e.g. "2023Q2".
std::string quarter_label(const Date& d);
// "YYYY-MM-DD".
std::string iso_date(const Date& d);

}  // namespace hj::audit
