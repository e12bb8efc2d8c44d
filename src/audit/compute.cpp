// The computation driver: which workpapers the loaded tables allow, in panel order, and
// the flat metrics map the regression check compares.
#include "audit/concentration.hpp"
#include "audit/invoices.hpp"
#include "audit/pipeline.hpp"
#include "audit/values.hpp"
#include "audit/wp_k07.hpp"
#include "audit/workpapers.hpp"
#include "entities/party.hpp"

namespace hj::audit {

namespace {

// The status is "待核实" whenever any candidate exists; the count is cast so it stays a whole number
// in JSON.
Panel wp_a01(const entities::A01Lists& lists) {
    double cand_amt = 0;
    for (const auto& r : lists.candidates) cand_amt += r.amt;
    Panel p{lists.candidates.empty() ? "ok" : "待核实", entities::a01_html(lists), Json::object()};
    p.metrics["关联方候选家数"] = static_cast<long long>(lists.candidates.size());
    p.metrics["关联方候选金额"] = cand_amt;
    return p;
}

}  // namespace

// Panel order is A01, A02 and A03 as the invoices allow, then the shared workpapers, with WP-K07
// always last.
std::pair<Panels, Metrics> compute(const Dataset& ds, const Json& case_map) {
    Panels panels;
    Metrics metrics = Metrics::object();
    std::vector<std::string> names = client_names(case_map);
    const Json& related = case_map.contains("related_parties") ? case_map["related_parties"] : Json();
    entities::PartyResolver resolver(related);
    InvoiceSplit inv = split_invoices(ds, names);
    // Each side is decided by whether split_invoices found any lines for it.
    const bool buys = !inv.purchases.empty();
    const bool sells = !inv.sales.empty();

    // WP-A01 needs invoices on either side; WP-A02 and WP-A03 each need only their own side.
    if (buys || sells) {
        auto txns = entities::txns_from_invoices(inv.purchases, inv.sales, num, date);
        panels.emplace_back("WP-A01", wp_a01(entities::build_a01(resolver, txns)));
    }
    if (buys) {
        Concentration c = concentrate(inv.purchases, "seller", resolver);
        panels.emplace_back("WP-A02", wp_a02(c, inv.orphans, resolver));
        metrics["关联方采购占比"] = c.share(c.related);
        metrics["独立第三方采购"] = c.total - c.related;
        metrics["采购发票行数"] = static_cast<long long>(inv.purchases.size());
        // Groups are sorted by descending amount, so the front holds the largest supplier.
        if (!c.groups.empty()) metrics["最大供应商占比"] = c.share(c.groups.front().amount);
    }
    if (sells) {
        Concentration c = concentrate(inv.sales, "buyer", resolver);
        panels.emplace_back("WP-A03", wp_a03(c, resolver));
        metrics["关联方销售占比"] = c.share(c.related);
        metrics["销售发票行数"] = static_cast<long long>(inv.sales.size());
    }
    append_workpapers(panels, ds, case_map, inv, resolver);
    panels.emplace_back("WP-K07", wp_k07(ds));

    // Panel metrics are copied in panel order, so a later panel overwrites an earlier one with the
    // same name, and any panel overwrites a key set above.
    for (const auto& [id, panel] : panels)
        for (const auto& [name, value] : panel.metrics.items()) metrics[name] = value;
    return {std::move(panels), std::move(metrics)};
}

}  // namespace hj::audit
