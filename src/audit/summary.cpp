/*
 * Builds the case-summary JSON from the case map, the optional dataset, the panels and the
 * regression rows. member returns a shared null for any absent key or non-object, so every field
 * reader copes with missing parts of the case map.
 */
#include "audit/summary.hpp"


#include "core/truth.hpp"

namespace hj::audit {

namespace {

// Returned by reference for missing members, so member never hands back a reference to a
// temporary.
const Json kNullJson;

const Json& member(const Json& m, const char* key) {
    if (!m.is_object()) return kNullJson;
    auto it = m.find(key);
    return it == m.end() ? kNullJson : *it;
}

// A text member; absent or null gives the empty text, another value its JSON form.
std::string text_of(const Json& v) {
    if (v.is_null()) return "";
    if (v.is_string()) return v.get<std::string>();
    return v.dump();
}

// Any value other than an array or object counts as 0.
long long count_of(const Json& v) { return v.is_array() || v.is_object() ? static_cast<long long>(v.size()) : 0; }

// Sum of the phases' person-days, kept whole when every addend is whole.
Json persondays(const Json& phases) {
    // Non-numeric entries are skipped. Addends 3 and 2 give the integer 5; 3 and 2.5 give 5.5 as a
    // double.
    long long whole = 0;
    double sum = 0;
    bool fractional = false;
    if (phases.is_array())
        for (const auto& p : phases) {
            const Json& d = member(p, "persondays");
            if (d.is_number_integer()) {
                whole += d.get<long long>();
                sum += d.get<double>();
            } else if (d.is_number()) {
                sum += d.get<double>();
                fractional = true;
            }
        }
    if (fractional) return sum;
    return whole;
}

}  // namespace

// Empty tables are left out; order follows iteration of dataset.tables.
std::string tables_text(const Dataset& dataset) {
    std::string out;
    for (const auto& [type, table] : dataset.tables) {
        if (table.empty()) continue;
        if (!out.empty()) out += "\u3000";
        out += type + " " + std::to_string(table.size()) + " 行";
    }
    return out;
}

Json case_summary(const Json& case_map, const Dataset* dataset, const Panels& panels, const RegressionRows& rows) {
    long long pending = 0;
    const Json& findings = member(case_map, "findings");
    if (findings.is_array())
        for (const auto& f : findings) {
            const Json& g = member(f, "grade");
            // Both grades count as pending; other grades and missing grades do not.
            if (g == "待核实" || g == "方向性判断") ++pending;
        }
    long long pass = 0, total = 0;
    for (const auto& r : rows) {
        // Rows without a result count in neither pass nor total.
        if (!r.result) continue;
        ++total;
        if (*r.result) ++pass;
    }
    Json s = Json::object();
    s["client"] = text_of(member(case_map, "client"));
    s["period"] = text_of(member(case_map, "period"));
    s["demo"] = truthy(member(case_map, "demo"));
    s["site"] = text_of(member(case_map, "site"));
    s["source"] = text_of(member(case_map, "source"));
    s["wps"] = count_of(member(case_map, "workpapers"));
    s["findings"] = count_of(findings);
    s["docs"] = count_of(member(case_map, "documents"));
    s["pending"] = pending;
    s["persondays"] = persondays(member(case_map, "phases"));
    // A dataset counts as loaded only when it is present and its ledger is non-empty; with a null
    // dataset, sheets is 0 and tables is empty.
    s["loaded"] = dataset != nullptr && !dataset->ledger.empty();
    s["sheets"] = dataset ? static_cast<long long>(dataset->ledger.size()) : 0LL;
    s["tables"] = dataset ? tables_text(*dataset) : std::string();
    s["autowp"] = static_cast<long long>(panels.size());
    s["verify_pass"] = pass;
    s["verify_total"] = total;
    return s;
}

}  // namespace hj::audit
