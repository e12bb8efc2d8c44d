/*
 * Builds the invoice- and table-driven workpaper panels in a fixed order, appending each only when
 * its inputs are present. One party lookup serves every counterparty workpaper, so all of them
 * group names the same way. The purchase control tests share one sample drawn once from the
 * purchase lines.
 */
#include "audit/workpapers.hpp"

#include "audit/benford.hpp"
#include "audit/control_tests.hpp"
#include "audit/parties.hpp"
#include "audit/price_trading.hpp"
#include "audit/sampling.hpp"
#include "audit/statements.hpp"

namespace hj::audit {

void append_workpapers(Panels& panels, const Dataset& ds, const Json& case_map, const InvoiceSplit& inv,
                       const entities::PartyResolver& resolver) {
    const bool buys = !inv.purchases.empty();
    const bool sells = !inv.sales.empty();
    PartyLookup parties = party_lookup(resolver);

    if (buys) panels.emplace_back("WP-C01", wp_c01(inv.purchases, parties));
    if (buys && sells) panels.emplace_back("WP-C03", wp_c03(inv.purchases, inv.sales, parties));
    if (ds.n("财务报表")) panels.emplace_back("WP-E03", wp_e03(ds.table("财务报表")));
    if (ds.n("凭证序时簿")) panels.emplace_back("WP-E08", wp_e08(ds.table("凭证序时簿")));
    if (auto g01 = wp_g01(ds)) panels.emplace_back("WP-G01", std::move(*g01));
    if (ds.n("应收账龄")) panels.emplace_back("WP-E05", wp_e05(ds.table("应收账龄"), parties));
    if (buys) {
        // Settings are read only when purchase lines exist. K02, K04 and K05 all read the same
        // sample s, while K03 works from the full purchase lines.
        SampleSettings settings = load_sample_settings();
        Sample s = purchase_sample(inv.purchases, parties, case_map, settings);
        panels.emplace_back("WP-K02", wp_k02(s, settings.tolerable_rate));
        panels.emplace_back("WP-K03", wp_k03(inv.purchases, parties));
        panels.emplace_back("WP-K04", wp_k04(s));
        panels.emplace_back("WP-K05", wp_k05(s));
    }
}

}  // namespace hj::audit
