// Related-party resolution: is a counterparty a registered related party of the client
// (confirmed), merely alike in trade name (candidate, never counted), or neither (third)?
// Also the WP-A01 list of counterparties to verify, with the timing signal.
#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

#include "core/dataset.hpp"
#include "core/json.hpp"
#include "core/value.hpp"
#include "entities/entity.hpp"

namespace hj::entities {

// The trade name: the matching key without one leading region word.
std::string brand(std::string_view name);

struct Classification {
    std::string status;              // "confirmed", "candidate" or "third"
    const Json* entry = nullptr;     // the registered entry matched, or null
    std::string why;                 // the reason text, empty for third parties
};

// Built once per computation from the case's related_parties (null or absent: empty).
class PartyResolver {
public:
    static constexpr std::size_t BRAND_PREFIX_MIN = 2;

    PartyResolver() = default;
    explicit PartyResolver(const Json& related_parties);

    // Three-way classification of a counterparty name; remembered per distinct name.
    const Classification& classify(const std::string& name) const;
    const Classification& classify(const Cell& name) const;
    // True only for confirmed related parties.
    bool is_related(const std::string& name) const;
    // The display name (canonical form).
    std::string display(const std::string& name) const;

    const std::vector<Json>& rows() const { return *rows_; }

private:
    Classification compute(const std::string& name) const;

    // Shared so that copies of a resolver keep the entry pointers of their classifications valid.
    std::shared_ptr<const std::vector<Json>> rows_ = std::make_shared<const std::vector<Json>>();  // case order
    std::unordered_map<std::string, std::size_t> confirmed_keys_;  // key -> index into rows_
    std::vector<std::pair<std::u32string, std::size_t>> brands_;   // trade name -> index into rows_
    mutable NameCache names_;
    mutable std::unordered_map<std::string, Classification> memo_;
};

// One invoice line seen from the counterparty.
struct Transaction {
    Cell name;
    std::optional<Date> date;
    std::string cat;   // product text, first 12 characters
    double amt = 0;
    std::string side;  // "采购" or "销售"
};

using NumReader = std::function<std::optional<double>(const Cell&)>;
using DateReader = std::function<std::optional<Date>(const Cell&)>;

// Purchases (seller as counterparty, side 采购) first, then sales (buyer, side 销售).
std::vector<Transaction> txns_from_invoices(const std::vector<const Record*>& purchases,
                                            const std::vector<const Record*>& sales, const NumReader& num,
                                            const DateReader& date);

// One counterparty of WP-A01.
struct A01Record {
    std::string key;
    std::string name;
    double amt = 0;
    long long lines = 0;
    std::optional<Date> first;
    std::vector<std::string> cats;
    std::vector<std::string> sides;
    std::string hit;
    std::string why;
};

struct A01Lists {
    std::vector<A01Record> confirmed;
    std::vector<A01Record> candidates;
    std::vector<A01Record> others;
};

// Aggregates the transactions by counterparty, classifies them and adds the timing signal;
// each list sorted by descending amount, ties in first-appearance order.
A01Lists build_a01(const PartyResolver& resolver, const std::vector<Transaction>& txns);
// The WP-A01 panel body.
std::string a01_html(const A01Lists& lists);

// A status badge span of class "gb <cls>".
std::string gb(std::string_view cls, std::string_view text);

}  // namespace hj::entities
