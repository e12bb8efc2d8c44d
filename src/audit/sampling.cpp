/*
 * Builds the control-testing sample of purchase batches. sample_settings reads the thresholds from
 * the control_testing member. purchase_sample groups positive, dated purchase lines by supplier
 * key and calendar month into batches and labels each batch with its supplier group's party label
 * from supplier_groups. Batches at or above the full-check amount go to the full tier, and the
 * rest are drawn stratum by stratum with one Draw seeded from seed(case_map, "WP-K04").
 * sample_scope_note turns the resulting Sample's counts and amounts into note markup.
 */
#include "audit/sampling.hpp"

#include <openssl/evp.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <stdexcept>
#include <utility>

#include "audit/draw.hpp"
#include "audit/values.hpp"
#include "core/format.hpp"
#include "core/text.hpp"
#include "workbench/case.hpp"
#include "workbench/components.hpp"

namespace hj::audit {

namespace {

// Each stratum's quota is at least this; stratum_quota also returns it when rest is zero or
// negative.
constexpr long long kMinPerStratum = 5;
// Length limit passed to text::head for each batch's space-free product texts.
constexpr std::size_t kSpecChars = 16;
// The three party labels; count_by_party seeds each with 0, so by_party and pop_by_party always
// hold all three.
constexpr const char* kLabels[] = {"关联方", "候选·待核实", "第三方"};

// A threshold object's `value`: unset when absent or null, and when 0 unless zero is
// meaningful for it.
std::optional<double> threshold(const Json& ct, const char* name, bool zero_is_set = false) {
    // Unset when control_testing is not an object or the member is absent or null. A member that
    // is present but not an object throws. With zero_is_set, {"value": 0} gives 0; without it, the
    // threshold stays unset.
    if (!ct.is_object() || !ct.contains(name) || ct[name].is_null()) return std::nullopt;
    const Json& obj = ct[name];
    if (!obj.is_object())
        throw std::runtime_error(std::string("audit_spec.json 的 control_testing.") + name + " 应为含 value 的对象");
    if (!obj.contains("value") || obj["value"].is_null()) return std::nullopt;
    const Json& v = obj["value"];
    if (!v.is_number())
        throw std::runtime_error(std::string("audit_spec.json 的 control_testing.") + name + ".value 不是数字");
    double x = v.get<double>();
    if (x == 0 && !zero_is_set) return std::nullopt;
    return x;
}

// A non-string value becomes its JSON text, so a numeric period still feeds the seed by its value.
// An absent or null member gives the empty text.
std::string json_text(const Json& case_map, const char* member) {
    if (!case_map.is_object() || !case_map.contains(member)) return {};
    const Json& v = case_map[member];
    if (v.is_null()) return {};
    if (v.is_string()) return v.get<std::string>();
    return v.dump();
}

std::string year_month(const Date& d) {
    char buf[16];
    std::snprintf(buf, sizeof buf, "%04d-%02d", d.year, d.month);
    return buf;
}

// A count that the audit spec may hold as a number with a fraction: printed whole
// when it is whole.
std::string plain_number(double x) {
    // The 1e15 bound keeps the cast inside long long and the double exact: 30.0 prints "30", and
    // 30.5 goes to float_text.
    if (std::floor(x) == x && std::fabs(x) < 1e15) return std::to_string(static_cast<long long>(x));
    return float_text(x);
}

// The grouping key of each written name, computed once per name.
class KeyCache {
public:
    explicit KeyCache(const PartyLookup& p) : parties_(p) {}
    // Looks up the key only on the first sight of a name. The returned reference stays valid
    // across later inserts because unordered_map nodes do not move.
    const std::string& operator()(const std::string& written) {
        auto it = keys_.find(written);
        if (it == keys_.end()) it = keys_.emplace(written, parties_.key(written)).first;
        return it->second;
    }

private:
    // Held by reference, so the PartyLookup must outlive the cache.
    const PartyLookup& parties_;
    std::unordered_map<std::string, std::string> keys_;
};

// A batch whose party is outside kLabels still gets its own entry next to the three seeded ones.
std::map<std::string, long long> count_by_party(const std::vector<Batch>& batches) {
    std::map<std::string, long long> out;
    for (const char* l : kLabels) out[l] = 0;
    for (const auto& b : batches) ++out[b.party];
    return out;
}

}  // namespace

long long Sample::party_count(const std::string& label) const {
    auto it = by_party.find(label);
    return it == by_party.end() ? 0 : it->second;
}
long long Sample::pop_party_count(const std::string& label) const {
    auto it = pop_by_party.find(label);
    return it == pop_by_party.end() ? 0 : it->second;
}

// The tolerable deviation rate is the only threshold for which 0 counts as set.
SampleSettings sample_settings(const Json& ct) {
    SampleSettings s;
    s.n_target = workbench::sample_size("每笔", &ct);
    s.quote_at = threshold(ct, "quote_required_amount");
    s.full_ratio = threshold(ct, "full_scope_ratio");
    s.full_amount = threshold(ct, "full_scope_amount");
    s.warn_at = threshold(ct, "full_scope_workload_warn");
    s.tolerable_rate = threshold(ct, "tolerable_deviation_rate", true);
    return s;
}

// Any exception is rethrown as runtime_error. The audit_spec.json prefix is added only when the
// message does not already name that file, so errors from threshold are not prefixed twice.
SampleSettings load_sample_settings() {
    try {
        return sample_settings(workbench::control_testing_spec());
    } catch (const std::exception& e) {
        std::string m = e.what();
        if (m.find("audit_spec.json") == std::string::npos) m = "无法读取审计规范 audit_spec.json：" + m;
        throw std::runtime_error(m);
    }
}

// Joins client, period and workpaper id with "|"; an absent client or period contributes empty
// text. The same three values always yield the same seed.
std::uint32_t seed(const Json& case_map, const std::string& wp_id) {
    std::string s = json_text(case_map, "client") + "|" + json_text(case_map, "period") + "|" + wp_id;
    unsigned char md[EVP_MAX_MD_SIZE];
    unsigned int len = 0;
    // Fewer than four digest bytes would leave the seed short, so that case throws like a failed
    // digest.
    if (EVP_Digest(s.data(), s.size(), md, &len, EVP_md5(), nullptr) != 1 || len < 4)
        throw std::runtime_error("抽样种子计算失败（MD5 不可用）");
    return (std::uint32_t{md[0]} << 24) | (std::uint32_t{md[1]} << 16) | (std::uint32_t{md[2]} << 8) | std::uint32_t{md[3]};
}

// Display names are computed once per written seller name. Lines whose names share a key form one
// group, and keep_longer settles between the stored display name and each later one.
SupplierGroups supplier_groups(const Lines& purchases, const PartyLookup& parties) {
    SupplierGroups g;
    KeyCache key(parties);
    std::unordered_map<std::string, std::string> shown;  // written name -> display form
    for (const Record& r : purchases) {
        std::string written = name_text(r.get("seller"));
        auto sit = shown.find(written);
        if (sit == shown.end()) sit = shown.emplace(written, parties.display(written)).first;
        auto [it, fresh] = g.name.try_emplace(key(written), sit->second);
        if (!fresh) keep_longer(it->second, sit->second);
    }
    // Labels are set after every line has been grouped, so each group gets one label from its
    // final display name, whatever the line order.
    for (const auto& [k, name] : g.name) g.label[k] = party_label(parties.status(name));
    return g;
}

// Rounds target × size ÷ rest half to even. Target 25, size 3, rest 10: q=75, whole 7, rem 5 is a
// tie and 7 is odd, so 8. Size 1: q=25, whole 2, tie with 2 even stays 2, then raised to 5. A
// negative target counts as 0.
long long stratum_quota(long long target, long long size, long long rest) {
    if (rest <= 0) return kMinPerStratum;
    long long q = std::max(0LL, target) * size;
    long long whole = q / rest, rem = q % rest;
    if (2 * rem > rest || (2 * rem == rest && whole % 2 == 1)) ++whole;
    return std::max(kMinPerStratum, whole);
}

Sample purchase_sample(const Lines& purchases, const PartyLookup& parties, const Json& case_map,
                       const SampleSettings& settings) {
    Sample s;
    s.n_target = settings.n_target;
    s.quote_at = settings.quote_at;
    s.full_ratio = settings.full_ratio;
    s.warn_at = settings.warn_at;

    SupplierGroups groups = supplier_groups(purchases, parties);
    KeyCache key(parties);
    std::vector<Batch> pop;
    std::unordered_map<std::string, std::size_t> batch_at;
    for (const Record& r : purchases) {
        auto amt = num(r.get("amount"));
        // Zero and negative amounts, unreadable amounts and undated lines are skipped and not
        // counted in rows_n.
        if (!amt || !(*amt > 0)) continue;
        auto d = date(r.get("date"));
        if (!d) continue;
        const std::string& k = key(name_text(r.get("seller")));
        std::string ym = year_month(*d);
        // The 0x1f separator keeps the supplier key and month from running together. batch_at
        // holds the index into pop, so pop stays in first-met order.
        auto [it, fresh] = batch_at.try_emplace(k + '\x1f' + ym, pop.size());
        if (fresh) {
            Batch b;
            auto nit = groups.name.find(k);
            // Groups come from every purchase line with the same key function; the raw key is used
            // only when a group is missing or has an empty display name.
            b.sup = (nit == groups.name.end() || nit->second.empty()) ? k : nit->second;
            auto lit = groups.label.find(k);
            b.party = lit == groups.label.end() ? "第三方" : lit->second;
            b.ym = ym;
            pop.push_back(std::move(b));
        }
        Batch& b = pop[it->second];
        ++b.n;
        b.amt += *amt;
        std::string spec = text::head(text::remove_space(name_text(r.get("product"))), kSpecChars);
        if (!spec.empty()) b.specs.insert(std::move(spec));
        ++s.rows_n;
    }

    s.pop_n = static_cast<long long>(pop.size());
    for (const auto& b : pop) s.pop_amt += b.amt;
    // Ratio 0.05 of a 2,000,000 population gives 100,000, lowered to full_amount 80,000 when that
    // is smaller. With neither setting there is no full tier.
    if (settings.full_ratio) {
        s.full_at = *settings.full_ratio * s.pop_amt;
        if (settings.full_amount) s.full_at = std::min(*s.full_at, *settings.full_amount);
    } else if (settings.full_amount) {
        s.full_at = settings.full_amount;
    }

    // One generator serves every stratum in this label order, so the order is part of what the
    // seed reproduces.
    std::map<std::string, std::vector<Batch>> strata;  // label -> batches, labels in code-point order
    long long rest_n = 0;
    for (const auto& b : pop) {
        // Counted over every batch, the full tier included.
        if (s.quote_at && b.amt >= *s.quote_at) {
            ++s.need_quote_n;
            s.need_quote_amt += b.amt;
        }
        if (s.full_at && b.amt >= *s.full_at) {
            s.full.push_back(b);
        } else {
            strata[b.party].push_back(b);
            ++rest_n;
        }
    }

    if (rest_n > 0) {
        // The workpaper id is fixed here, so every caller draws with the same seed for a case.
        Draw gen(seed(case_map, "WP-K04"));
        for (auto& [label, batches] : strata) {
            // Puts each stratum in supplier-then-month order before the draw, so the input to pick
            // does not depend on line order.
            std::stable_sort(batches.begin(), batches.end(), [](const Batch& a, const Batch& b) {
                if (a.sup != b.sup) return a.sup < b.sup;
                return a.ym < b.ym;
            });
            // Quotas are shares of the non-full batches. Target 25 over strata of 40, 8 and 2
            // batches gives 20, 4→5 and 1→5, so 30 are asked for.
            long long quota = stratum_quota(s.n_target, static_cast<long long>(batches.size()), rest_n);
            auto drawn = gen.pick(std::move(batches), static_cast<std::size_t>(quota));
            for (auto& b : drawn) s.picked.push_back(std::move(b));
        }
    }

    s.sample = s.full;
    s.sample.insert(s.sample.end(), s.picked.begin(), s.picked.end());
    // Stable, so batches of equal amount keep full-tier batches before drawn ones.
    std::stable_sort(s.sample.begin(), s.sample.end(), [](const Batch& a, const Batch& b) { return a.amt > b.amt; });
    for (const auto& b : s.sample) s.smp_amt += b.amt;
    // pop_amt sums only positive amounts, so it is zero only with no batches, and cover then stays
    // unset.
    if (s.pop_amt != 0) s.cover = s.smp_amt / s.pop_amt;
    s.by_party = count_by_party(s.sample);
    s.pop_by_party = count_by_party(pop);
    return s;
}

std::string sample_scope_note(const Sample& s, const std::string& extra) {
    auto n = [](long long v) { return std::to_string(v); };
    std::string t = "<b>抽样单元</b>：采购批次 = 供应商 × 年月。" + fmt0(static_cast<double>(s.rows_n)) + " 行进项发票聚合为 <b>" +
                    fmt0(static_cast<double>(s.pop_n)) + "</b> 个批次（关联方 " + n(s.pop_party_count("关联方")) + " · 候选 " +
                    n(s.pop_party_count("候选·待核实")) + " · 第三方 " + n(s.pop_party_count("第三方")) + "），合计 " +
                    fmt(s.pop_amt) + " 元。";
    t += "<br><b>抽样方法</b>：单批次 ≥ " + fmt(s.full_at) + " 元（= 总体金额的 " + pct(s.full_ratio) + "，个别重大项目）全查 <b>" +
         n(static_cast<long long>(s.full.size())) + "</b> 个；其余按对手方性质分层随机抽 <b>" +
         n(static_cast<long long>(s.picked.size())) + "</b> 个（目标样本量 " + n(s.n_target) +
         "，取自 audit_spec 的「每笔」频率档，每层不少于 5 个）。";
    t += "<br><b>样本</b>：" + n(static_cast<long long>(s.sample.size())) + " 个批次 / " + fmt(s.smp_amt) + " 元，金额覆盖 <b>" +
         pct(s.cover) + "</b>；关联方 " + n(s.party_count("关联方")) + " · 候选 " + n(s.party_count("候选·待核实")) + " · 第三方 " +
         n(s.party_count("第三方")) +
         "。<br><b>随机种子由「客户名+期间+底稿号」哈希得出</b>，任何人任何时候重跑都抽出同一批样本 —— 样本不是挑出来的，可复核。";
    // The warning appears only when warn_at is set and the full tier holds more batches than it.
    if (s.warn_at && static_cast<double>(s.full.size()) > *s.warn_at)
        t += "<br><b class=\"bad\">全查层 " + n(static_cast<long long>(s.full.size())) + " 个批次已超过 " + plain_number(*s.warn_at) +
             " 个</b>——一个批次就是一次调档，现场做不完的抽样计划就是假底稿。请按 R-23 授权审批权限表校准 audit_spec 的全查档位后重跑。";
    // extra is appended as markup after a line break.
    if (!extra.empty()) t += "<br>" + extra;
    return workbench::note(t);
}

}  // namespace hj::audit
