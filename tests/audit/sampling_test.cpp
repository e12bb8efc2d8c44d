/*
 * Checks reproducible sampling of purchase batches. seed hashes the case and workpaper id; Draw
 * turns that seed into bounded draws and picks; stratum_quota sizes each stratum. purchase_sample
 * groups invoice lines into supplier × month batches, checks large batches in full and draws the
 * rest by counterparty stratum. sample_scope_note renders the result as HTML text, and
 * sample_settings reads the thresholds from an audit_spec Json. Pinned draws and exact texts make
 * any change to grouping, seeding or drawing fail here.
 */
#include <gtest/gtest.h>

#include <stdexcept>

#include "audit/draw.hpp"
#include "audit/sampling.hpp"
#include "workpaper_fixtures.hpp"

using namespace hj;
using namespace hj::testing;

namespace {

// Shared case whose client and period feed the seed.
const Json& kCase = seed_case();

// Sets only the two full-check thresholds; every other setting keeps its default.
audit::SampleSettings settings(std::optional<double> ratio = std::nullopt, std::optional<double> absolute = std::nullopt) {
    audit::SampleSettings s;
    s.full_ratio = ratio;
    s.full_amount = absolute;
    return s;
}

// Status by name prefix: 关联… confirmed, 候选… candidate, else third.
audit::PartyLookup by_prefix() {
    // Starts from lookup() and replaces only the status function.
    audit::PartyLookup p = lookup();
    p.status = [](const std::string& n) {
        if (text::starts_with(n, "关联")) return std::string("confirmed");
        if (text::starts_with(n, "候选")) return std::string("candidate");
        return std::string("third");
    };
    return p;
}

// 60 third-party, 20 candidate and 10 related batches, all of distinct amounts.
Table mixed_population() {
    Table t;
    // Each supplier has a single line, so each line is its own batch.
    for (int i = 0; i < 60; ++i) t.push_back(purchase("第三方" + std::to_string(i), 1000 + i, 2023, 1 + i % 12));
    for (int i = 0; i < 20; ++i) t.push_back(purchase("候选" + std::to_string(i), 2000 + i, 2023, 1 + i % 12));
    for (int i = 0; i < 10; ++i) t.push_back(purchase("关联" + std::to_string(i), 3000 + i, 2023, 1 + i % 12));
    return t;
}

// Flattens batches to supplier/month so identity and order compare in one assertion.
std::vector<std::string> sups(const std::vector<audit::Batch>& bs) {
    std::vector<std::string> out;
    for (const auto& b : bs) out.push_back(b.sup + "/" + b.ym);
    return out;
}

}  // namespace

TEST(Seed, TextAndValue) {
    // MD5("甲公司|2023|WP-K04") = 6eadcf1a…
    EXPECT_EQ(audit::seed(kCase, "WP-K04"), 0x6eadcf1au);
    // An absent period is the empty text: MD5("甲公司||WP-K04").
    EXPECT_EQ(audit::seed(Json{{"client", "甲公司"}}, "WP-K04"), audit::seed(Json{{"client", "甲公司"}, {"period", nullptr}}, "WP-K04"));
    // A different period gives a different seed.
    EXPECT_NE(audit::seed(kCase, "WP-K04"), audit::seed(Json{{"client", "甲公司"}, {"period", "2024"}}, "WP-K04"));
}

// The first draws are pinned: any change to the engine, the bounded draw or the
// selection procedure changes every sample and must show up here. The expected values
// were computed by a separate implementation of the same procedure.
TEST(Draw, FirstDrawsArePinned) {
    audit::Draw raw(5489);
    EXPECT_EQ(raw.below(0xFFFFFFFFu), 3499211612u);  // the engine's first output for its default seed

    audit::Draw gen(0x6eadcf1au);
    // pick returns items in draw order, not sorted. All calls share one generator, so each
    // expectation depends on the state left by the calls before it, and reordering them changes
    // the values.
    EXPECT_EQ(gen.pick(std::vector<int>{0, 1, 2, 3, 4, 5, 6, 7, 8, 9}, 5), (std::vector<int>{6, 1, 5, 4, 9}));
    std::vector<int> hundred(100);
    for (int i = 0; i < 100; ++i) hundred[i] = i;
    EXPECT_EQ(gen.pick(hundred, 3), (std::vector<int>{27, 53, 64}));
    EXPECT_EQ(gen.below(7), 5u);
}

TEST(Draw, PicksAllOfASmallList) {
    audit::Draw gen(1);
    // Asking for more than the list holds returns every item. The order is not fixed, hence the
    // sort.
    auto got = gen.pick(std::vector<int>{1, 2, 3}, 5);
    std::sort(got.begin(), got.end());
    EXPECT_EQ(got, (std::vector<int>{1, 2, 3}));
}

TEST(StratumQuota, RoundsHalvesToEvenWithFloorOfFive) {
    struct Case {
        long long target, size, rest, want;
    };
    const Case cases[] = {
        {25, 40, 100, 10},  // 10
        {25, 10, 30, 8},    // 8.33
        {13, 1, 2, 6},      // 6.5 -> 6
        {15, 1, 2, 8},      // 7.5 -> 8
        {26, 5, 20, 6},     // 6.5 -> 6
        {25, 3, 100, 5},    // 0.75 -> at least 5
        {25, 50, 60, 21},   // 20.83
    };
    // The quota is target × stratum size ÷ rest, rounded half to even, then raised to at least 5.
    // The floor applies even above the stratum size, as 3 batches get 5.
    for (const auto& c : cases)
        EXPECT_EQ(audit::stratum_quota(c.target, c.size, c.rest), c.want) << c.target << "×" << c.size << "÷" << c.rest;
}

TEST(Sample, BatchesPerSupplierAndMonthUnderTheLongestName) {
    Table t;
    for (int i = 0; i < 40; ++i) t.push_back(purchase(i % 2 ? "某钢" : "某钢(简称)", 10, 2023, 3, i % 3 ? "螺纹钢 HRB400 φ12mm 9米定尺长材" : "线材"));
    for (int i = 0; i < 3; ++i) t.push_back(purchase("某钢", 5, 2023, 4));
    t.push_back(purchase("某钢", 0, 2023, 4));                       // no positive amount
    t.push_back(rec({{"seller", txt("某钢")}, {"amount", amount(9)}}));  // no date
    // Forty March lines under two spellings of one seller form a single batch named by the longer
    // spelling. April's three lines of 5 form the second batch, and the zero-amount and dateless
    // lines are dropped. That gives rows_n 43 and pop_amt 40 × 10 + 3 × 5 = 415.
    audit::Sample s = audit::purchase_sample(ptrs(t), lookup(), kCase, settings());
    EXPECT_EQ(s.pop_n, 2);
    EXPECT_EQ(s.rows_n, 43);
    EXPECT_DOUBLE_EQ(s.pop_amt, 415);
    ASSERT_EQ(s.sample.size(), 2u);
    EXPECT_EQ(s.sample[0].sup, "某钢(简称)");
    EXPECT_EQ(s.sample[0].ym, "2023-03");
    EXPECT_EQ(s.sample[0].n, 40);
    // Spaces are removed from the specs and the long one is shortened.
    EXPECT_EQ(s.sample[0].specs, (std::set<std::string>{"线材", "螺纹钢HRB400φ12mm9米"}));
    EXPECT_EQ(s.sample[1].ym, "2023-04");
    // Both batches fit within the target, so both are sampled, larger first. With an empty lookup
    // the seller is a third party.
    EXPECT_EQ(s.sample[1].party, "第三方");
}

TEST(Sample, FullCheckThreshold) {
    Table t = {purchase("大户", 400000, 2023, 1)};
    for (int i = 0; i < 96; ++i) t.push_back(purchase("供应商" + std::to_string(i), 100000, 2023, 2));
    struct Case {
        std::optional<double> ratio, absolute, full_at;
        std::size_t full;
    };
    const Case cases[] = {
        {0.05, 300000, 300000, 1},
        {0.05, std::nullopt, 500000, 0},
        {std::nullopt, 300000, 300000, 1},
        {std::nullopt, std::nullopt, std::nullopt, 0},
        {0.05, 800000, 500000, 0},
    };
    // The population totals 400000 + 96 × 100000 = 10,000,000. The full-check bound is the smaller
    // of ratio × total and the absolute amount. A ratio of 0.05 gives 500000, so with 300000 the
    // bound is 300000, and with 800000 it stays 500000. Only 大户 at 400000 can reach the bound.
    for (const auto& c : cases) {
        audit::Sample s = audit::purchase_sample(ptrs(t), lookup(), kCase, settings(c.ratio, c.absolute));
        EXPECT_DOUBLE_EQ(s.pop_amt, 10000000);
        EXPECT_EQ(s.full_at, c.full_at);
        EXPECT_EQ(s.full.size(), c.full);
        // The rest is one stratum of 96 (or 97) batches drawn to the target.
        EXPECT_EQ(s.picked.size(), 25u);
        EXPECT_EQ(s.sample.size(), c.full + 25);
        if (c.full) {
            EXPECT_EQ(s.sample.front().sup, "大户");
        }
    }
}

TEST(Sample, StrataQuotasOrderAndCounts) {
    audit::SampleSettings st = settings();
    st.quote_at = 2010;
    audit::Sample s = audit::purchase_sample(ptrs(mixed_population()), by_prefix(), kCase, st);
    // R = 90: third 60 -> 16.67 -> 17; candidate 20 -> 5.56 -> 6; related 10 -> 2.78 -> 5.
    EXPECT_EQ(s.picked.size(), 28u);
    // The quotas add to 28, above the target of 25, because of rounding up and the floor. picked
    // lists the candidate stratum first, then related, then third party, while sample runs by
    // amount descending.
    for (std::size_t i = 0; i < 6; ++i) EXPECT_EQ(s.picked[i].party, "候选·待核实");
    for (std::size_t i = 6; i < 11; ++i) EXPECT_EQ(s.picked[i].party, "关联方");
    for (std::size_t i = 11; i < 28; ++i) EXPECT_EQ(s.picked[i].party, "第三方");
    EXPECT_EQ(s.party_count("关联方"), 5);
    EXPECT_EQ(s.party_count("候选·待核实"), 6);
    EXPECT_EQ(s.party_count("第三方"), 17);
    EXPECT_EQ(s.pop_party_count("第三方"), 60);
    for (std::size_t i = 1; i < s.sample.size(); ++i) EXPECT_GE(s.sample[i - 1].amt, s.sample[i].amt);
    EXPECT_EQ(s.need_quote_n, 20);  // 10 candidate batches from 2010 and 10 related
    // That is 20145 + 30045 = 50190. The count is taken over the population: only 11 of these 20
    // batches are in the sample.
    EXPECT_DOUBLE_EQ(s.need_quote_amt, (2010 + 2019) * 5 + (3000 + 3009) * 5);
    double amt = 0;
    for (const auto& b : s.sample) amt += b.amt;
    EXPECT_DOUBLE_EQ(s.smp_amt, amt);
    // Coverage is the sampled amount over the population amount.
    EXPECT_DOUBLE_EQ(*s.cover, amt / s.pop_amt);
}

TEST(Sample, ReproducibleAndSeededByPeriod) {
    Table t = mixed_population();
    auto a = audit::purchase_sample(ptrs(t), by_prefix(), kCase, settings());
    auto b = audit::purchase_sample(ptrs(t), by_prefix(), kCase, settings());
    EXPECT_EQ(sups(a.sample), sups(b.sample));
    EXPECT_EQ(sups(a.picked), sups(b.picked));
    Json other = kCase;
    other["period"] = "2024";
    auto c = audit::purchase_sample(ptrs(t), by_prefix(), other, settings());
    // Changing the period alters the picks but not how many, since quotas depend on counts alone.
    EXPECT_NE(sups(a.picked), sups(c.picked));
    EXPECT_EQ(a.picked.size(), c.picked.size());
}

TEST(Sample, InputOrderOfTheStratumDoesNotMatter) {
    Table t = mixed_population();
    Table reversed(t.rbegin(), t.rend());
    auto a = audit::purchase_sample(ptrs(t), by_prefix(), kCase, settings());
    auto b = audit::purchase_sample(ptrs(reversed), by_prefix(), kCase, settings());
    // Reversing the rows must not change the picks, so the draw depends on the batches, not on
    // input order.
    EXPECT_EQ(sups(a.picked), sups(b.picked));
}

TEST(Sample, EmptyPopulation) {
    // The only line has amount 0, so no batch forms. cover stays unset instead of dividing by a
    // zero total, and the note prints it as empty.
    audit::Sample s = audit::purchase_sample(ptrs({purchase("甲", 0, 2023, 1)}), lookup(), kCase, settings(0.01));
    EXPECT_EQ(s.pop_n, 0);
    EXPECT_TRUE(s.sample.empty());
    EXPECT_FALSE(s.cover.has_value());
    std::string n = audit::sample_scope_note(s);
    EXPECT_NE(n.find("0 行进项发票聚合为 <b>0</b> 个批次（关联方 0 · 候选 0 · 第三方 0），合计 0.00 元。"), std::string::npos);
    EXPECT_NE(n.find("0 个批次 / 0.00 元，金额覆盖 <b></b>；"), std::string::npos);
}

TEST(ScopeNote, FullTextWithWarningAndExtra) {
    Table t;
    for (int i = 0; i < 35; ++i) t.push_back(purchase("关联大户" + std::to_string(i), 1000000, 2023, 1));
    for (int i = 0; i < 2; ++i) t.push_back(purchase("小户" + std::to_string(i), 1000, 2023, 2));
    audit::SampleSettings st = settings(std::nullopt, 500000);
    st.warn_at = 30;
    // The 35 related batches of 1,000,000 each reach the 500000 bound and are checked in full. The
    // 2 third-party batches of 1000 make up the rest, and their quota of 25 exceeds 2, so both are
    // drawn and coverage is 100.00%. No ratio is set, so the ratio in the text is blank. 35 full
    // batches exceed warn_at 30, which adds the warning.
    audit::Sample s = audit::purchase_sample(ptrs(t), by_prefix(), kCase, st);
    std::string want =
        "<b>抽样单元</b>：采购批次 = 供应商 × 年月。37 行进项发票聚合为 <b>37</b> 个批次（关联方 35 · 候选 0 · 第三方 2），合计 "
        "35,002,000.00 元。"
        "<br><b>抽样方法</b>：单批次 ≥ 500,000.00 元（= 总体金额的 ，个别重大项目）全查 <b>35</b> 个；其余按对手方性质分层随机抽 "
        "<b>2</b> 个（目标样本量 25，取自 audit_spec 的「每笔」频率档，每层不少于 5 个）。"
        "<br><b>样本</b>：37 个批次 / 35,002,000.00 元，金额覆盖 <b>100.00%</b>；关联方 35 · 候选 0 · 第三方 2。"
        "<br><b>随机种子由「客户名+期间+底稿号」哈希得出</b>，任何人任何时候重跑都抽出同一批样本 —— 样本不是挑出来的，可复核。"
        "<br><b class=\"bad\">全查层 35 个批次已超过 30 个</b>——一个批次就是一次调档，现场做不完的抽样计划就是假底稿。"
        "请按 R-23 授权审批权限表校准 audit_spec 的全查档位后重跑。"
        "<br>附加";
    std::string got = audit::sample_scope_note(s, "附加");
    EXPECT_NE(got.find(want), std::string::npos) << got;

    st.warn_at = 35;  // not more than the warning count: no warning
    EXPECT_EQ(audit::sample_scope_note(audit::purchase_sample(ptrs(t), by_prefix(), kCase, st)).find("全查层"), std::string::npos);
}

TEST(SampleSettings, ReadsValuesAndTreatsZeroAsUnset) {
    Json ct = {
        {"sample_size_by_frequency", {{"每笔", 25}}},
        {"quote_required_amount", {{"value", 500000}}},
        {"full_scope_ratio", {{"value", 0.01}}},
        {"full_scope_amount", {{"value", 0}}},
        {"full_scope_workload_warn", {{"value", nullptr}}},
        {"tolerable_deviation_rate", {{"value", 0}}},
    };
    // Each threshold is read from the value key of its entry. A zero or null threshold counts as
    // unset, but a zero tolerable rate is kept, and an absent one stays unset.
    audit::SampleSettings s = audit::sample_settings(ct);
    EXPECT_EQ(s.quote_at, 500000);
    EXPECT_EQ(s.full_ratio, 0.01);
    EXPECT_FALSE(s.full_amount.has_value());
    EXPECT_FALSE(s.warn_at.has_value());
    EXPECT_EQ(s.tolerable_rate, 0.0);  // 0 is a rate, shown as 0.00%
    EXPECT_FALSE(audit::sample_settings(Json::object()).tolerable_rate.has_value());

    Json bad = {{"quote_required_amount", {{"value", "五十万"}}}};
    // A non-numeric value throws runtime_error naming the file and the key path.
    try {
        audit::sample_settings(bad);
        FAIL();
    } catch (const std::runtime_error& e) {
        EXPECT_NE(std::string(e.what()).find("audit_spec.json 的 control_testing.quote_required_amount"), std::string::npos);
    }
}
