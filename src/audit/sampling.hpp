// The control-testing sample of purchase batches (one supplier in one calendar month):
// a full-check tier of large batches, the rest stratified by the supplier's related-
// party status and drawn at random from a seed made of client, period and workpaper
// id, so that anyone re-running the case on the same data draws the same sample. Also
// the scope note that every control-testing workpaper carries.
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <unordered_map>
#include <vector>

#include "audit/parties.hpp"
#include "core/dataset.hpp"
#include "core/json.hpp"

namespace hj::audit {

// The control-testing settings of the audit spec. An absent setting, an absent or
// null `value` and 0 leave a threshold unset (0 is a valid tolerable deviation rate).
struct SampleSettings {
    long long n_target = 25;                 // sample size of the "每笔" frequency
    std::optional<double> quote_at;          // quote_required_amount
    std::optional<double> full_ratio;        // full_scope_ratio
    std::optional<double> full_amount;       // full_scope_amount
    std::optional<double> warn_at;           // full_scope_workload_warn
    std::optional<double> tolerable_rate;    // tolerable_deviation_rate
};

// Reads the settings from a control_testing member; throws, naming the setting, on a
// value that is not a number.
SampleSettings sample_settings(const Json& control_testing);
// Reads them from the audit spec of this run; throws with a message naming
// audit_spec.json when the audit spec is missing or unreadable.
SampleSettings load_sample_settings();

struct Batch {
    std::string sup;    // supplier group's display name
    std::string party;  // "关联方", "候选·待核实" or "第三方"
    std::string ym;     // YYYY-MM
    long long n = 0;
    double amt = 0;
    std::set<std::string> specs;  // product texts, white space removed, first 16 characters
};

struct Sample {
    long long pop_n = 0;
    double pop_amt = 0;
    long long rows_n = 0;
    std::vector<Batch> full;    // population order
    std::vector<Batch> picked;  // draw order
    std::vector<Batch> sample;  // full then picked, by amount descending (stable)
    double smp_amt = 0;
    std::optional<double> cover;
    long long need_quote_n = 0;
    double need_quote_amt = 0;
    std::optional<double> full_at;
    std::optional<double> quote_at;
    long long n_target = 25;
    std::optional<double> full_ratio;
    std::optional<double> warn_at;
    std::map<std::string, long long> by_party;      // the three labels, 0 where none
    std::map<std::string, long long> pop_by_party;

    long long party_count(const std::string& label) const;
    long long pop_party_count(const std::string& label) const;
};

struct SupplierGroups {
    std::unordered_map<std::string, std::string> name;   // supplier key -> display name
    std::unordered_map<std::string, std::string> label;  // supplier key -> party label
};

// MD5 of "client|period|wp_id" (UTF-8); its first four bytes, big-endian.
std::uint32_t seed(const Json& case_map, const std::string& wp_id);

// Supplier groups over all purchase lines, each classified once by its display name.
SupplierGroups supplier_groups(const Lines& purchases, const PartyLookup& parties);

// max(5, target × size ÷ rest rounded to nearest, halves to even).
long long stratum_quota(long long target, long long size, long long rest);

// The sample of the purchase lines, seeded from the case's client and period.
Sample purchase_sample(const Lines& purchases, const PartyLookup& parties, const Json& case_map,
                       const SampleSettings& settings);

// The scope note, with an optional extra text (markup) after it.
std::string sample_scope_note(const Sample& s, const std::string& extra = "");

}  // namespace hj::audit
