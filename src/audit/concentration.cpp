/*
 * Groups invoice lines by counterparty and renders the purchase and sales concentration panels.
 * concentrate sums each line's non-zero amount under the party's matching key, using norm_name
 * when the name cache gives no key. It keeps the longest display name per group, then totals the
 * groups and asks the resolver, by that display name, which amounts are related. wp_a02 and wp_a03
 * turn the result into a top-group table with nature badges and a note, and set the total and
 * related metrics.
 */
#include "audit/concentration.hpp"

#include <algorithm>
#include <unordered_map>

#include "audit/values.hpp"
#include "core/format.hpp"
#include "core/text.hpp"
#include "workbench/components.hpp"

namespace hj::audit {

namespace {

// Only this many groups are listed, but shares are still taken against the full total.
constexpr std::size_t kTopRows = 12;

std::string nature_badge(const entities::PartyResolver& resolver, const std::string& display) {
    const std::string& s = resolver.classify(display).status;
    // Any status other than confirmed or candidate shows as a third party.
    if (s == "confirmed") return entities::gb("g-todo", "关联方");
    if (s == "candidate") return entities::gb("g-dir", "候选·未计入");
    return entities::gb("g-ok", "第三方");
}

std::string top_table(const Concentration& c, const char* who, const entities::PartyResolver& resolver) {
    std::vector<std::vector<std::string>> rows;
    for (std::size_t i = 0; i < c.groups.size() && i < kTopRows; ++i) {
        const auto& g = c.groups[i];
        rows.push_back({esc(g.display), fmt(g.amount), pct(c.share(g.amount)), nature_badge(resolver, g.display)});
    }
    return workbench::table({{who}, {"金额", "num"}, {"占比", "num"}, {"性质"}}, rows);
}

std::string head_note(const Concentration& c, const char* what, const char* total_label) {
    return "共 " + std::to_string(c.groups.size()) + " 家" + what + "（按工商口径归一）· " + total_label + " " +
           fmt(c.total) + " · 关联方占 <b>" + pct(c.share(c.related)) + "</b>";
}

}  // namespace

Concentration concentrate(const std::vector<const Record*>& lines, const char* field,
                          const entities::PartyResolver& resolver) {
    Concentration c;
    std::unordered_map<std::string, std::size_t> at;
    entities::NameCache names;
    for (const Record* r : lines) {
        std::optional<double> amt = num(r->get("amount"));
        // Missing and zero amounts are skipped; negative amounts are kept and lower their group's
        // sum.
        if (!amt || *amt == 0) continue;
        const Cell& party = r->get(field);
        const entities::NameInfo& info = names.get(party);
        std::string k = info.key.empty() ? norm_name(party) : info.key;
        // The stored index is the group's position before the push that follows.
        auto [pos, fresh] = at.emplace(k, c.groups.size());
        if (fresh) c.groups.push_back({k, info.display, 0, info.display_len});
        CounterpartyGroup& g = c.groups[pos->second];
        g.amount += *amt;
        // Strictly longer only: "某丰" seen first is replaced by a longer full name, but not by
        // another name of the same length.
        if (info.display_len > g.display_len) {
            g.display = info.display;
            g.display_len = info.display_len;
        }
    }
    for (const auto& g : c.groups) {
        c.total += g.amount;
        // Relatedness is judged once per group, on its final display name, after all lines are
        // summed.
        if (resolver.is_related(g.display)) c.related += g.amount;
    }
    // A stable sort keeps groups with equal amounts in first-appearance order.
    std::stable_sort(c.groups.begin(), c.groups.end(),
                     [](const CounterpartyGroup& a, const CounterpartyGroup& b) { return a.amount > b.amount; });
    return c;
}

Panel wp_a02(const Concentration& c, long long orphans, const entities::PartyResolver& resolver) {
    std::string n = head_note(c, "供应商", "采购总额");
    // The orphan count is mentioned only when it is positive.
    if (orphans > 0) n += " · 另有 " + std::to_string(orphans) + " 行买卖双方均非本企业，已排除";
    n += "<br><b>「候选·未计入」的对手方不计入关联方占比</b>，须先在 WP-A01 凭工商档案确认。确认后关联方占比只会上升。";
    Panel p{"ok", top_table(c, "供应商", resolver) + workbench::note(n), Json::object()};
    p.metrics["采购总额"] = c.total;
    p.metrics["关联方采购"] = c.related;
    return p;
}

Panel wp_a03(const Concentration& c, const entities::PartyResolver& resolver) {
    Panel p{"ok", top_table(c, "客户", resolver) + workbench::note(head_note(c, "客户", "销售总额")), Json::object()};
    p.metrics["销售总额"] = c.total;
    p.metrics["关联方销售"] = c.related;
    return p;
}

}  // namespace hj::audit
