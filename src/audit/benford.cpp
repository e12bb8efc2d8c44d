/*
 * Tallies, for each account subject in the voucher journal, its positive amounts, its
 * whole-thousand amounts and the spread of their first two digits, then renders one table row per
 * subject. wp_e08 passes each amount through first_two_digits into a 90-slot count per subject.
 * Once a subject has kMinPairs pairs, benford_mad compares its counts with benford_table, and
 * benford_verdict maps that deviation to a band. Subjects are ranked by whole-thousand share, then
 * by deviation, and only the first kSubjectRows are shown.
 */
#include "audit/benford.hpp"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string>
#include <unordered_map>
#include <vector>

#include "audit/values.hpp"
#include "core/format.hpp"
#include "core/text.hpp"
#include "workbench/components.hpp"

namespace hj::audit {

namespace {

using workbench::Col;

// A subject below this keeps mad empty, which benford_verdict reports as too few samples.
constexpr long long kMinPairs = 300;            // fewer pairs give no verdict
constexpr double kWholeThousandMark = 0.35;     // above this the share is marked
// Row cap for the panel table; names are cut to kSubjectChars characters through text::head.
constexpr std::size_t kSubjectRows = 40;
constexpr std::size_t kSubjectChars = 26;

struct Subject {
    std::string name;
    long long amounts = 0;
    long long thousands = 0;
    long long pairs = 0;
    // Indexed by two-digit value minus 10, so 10 goes to slot 0 and 99 to slot 89.
    std::array<long long, 90> counts{};
    std::optional<double> mad;
    double thousand_share = 0;
};

}  // namespace

const std::array<double, 90>& benford_table() {
    static const std::array<double, 90> table = [] {
        std::array<double, 90> t{};
        // d = 10 gives log10(1.1) ≈ 0.0414 and d = 99 gives about 0.0044; the terms telescope to
        // log10(100/10), so the 90 shares sum to 1.
        for (int d = 10; d <= 99; ++d) t[d - 10] = std::log10(1.0 + 1.0 / d);
        return t;
    }();
    return table;
}

std::optional<int> first_two_digits(double amount) {
    if (!std::isfinite(amount)) return std::nullopt;
    // 1234.5 prints as "1234.5000000000", which becomes "12345000000000" without the point, giving
    // 12; 0.05 prints as "0.0500000000", so the leading zeros are skipped and the result is 50.
    char buf[400];  // a double has at most 309 integer digits, plus ten decimals
    std::snprintf(buf, sizeof buf, "%.10f", amount);
    std::string digits;
    for (const char* c = buf; *c; ++c)
        if (*c != '.') digits += *c;
    std::size_t lead = digits.find_first_not_of('0');
    // All zeros, or a single significant digit within ten decimals (1e-10 prints as
    // "0.0000000001"), leaves no pair.
    if (lead == std::string::npos || digits.size() - lead < 2) return std::nullopt;
    char a = digits[lead], b = digits[lead + 1];
    // A negative amount leaves '-' as the first non-zero character, so it is rejected here.
    if (a < '0' || a > '9' || b < '0' || b > '9') return std::nullopt;
    return (a - '0') * 10 + (b - '0');
}

double benford_mad(const std::array<long long, 90>& counts, long long pairs) {
    const auto& expected = benford_table();
    double sum = 0;
    // Divides by pairs, so callers pass a positive count; wp_e08 calls this only at kMinPairs or
    // more.
    for (std::size_t i = 0; i < 90; ++i) sum += std::fabs(static_cast<double>(counts[i]) / pairs - expected[i]);
    return sum / 90;
}

const char* benford_verdict(std::optional<double> mad) {
    if (!mad) return "样本不足(<300)，不出结论";
    if (*mad <= 0.006) return "接近一致";
    if (*mad <= 0.012) return "可接受";
    if (*mad <= 0.015) return "临界，建议提高抽样";
    return "不一致：优先人工抽查";
}

Panel wp_e08(const Table& journal) {
    std::vector<Subject> subjects;
    std::unordered_map<std::string, std::size_t> at;
    for (const auto& r : journal) {
        // The debit is used unless it is missing or zero; only then is the credit read.
        auto debit = num(r.get("debit_amt"));
        auto amt = (debit && *debit != 0) ? debit : num(r.get("credit_amt"));
        // The negated comparison also drops NaN, and drops zero and negative amounts.
        if (!amt || !(*amt > 0)) continue;
        std::string name = cell_text(r.get("subject"));
        // Blank subjects are pooled under one shared name.
        if (text::trim(name).empty()) name = "未分类";
        // The map holds each subject's index in subjects, so rows keep first-appearance order
        // until the sort.
        auto [it, fresh] = at.try_emplace(name, subjects.size());
        if (fresh) {
            subjects.emplace_back();
            subjects.back().name = name;
        }
        Subject& s = subjects[it->second];
        ++s.amounts;
        // Exact remainder test: 3000 counts, 3000.5 does not.
        if (std::fmod(*amt, 1000.0) == 0) ++s.thousands;
        if (auto d = first_two_digits(*amt)) {
            ++s.pairs;
            ++s.counts[*d - 10];
        }
    }
    for (auto& s : subjects) {
        // amounts is at least 1, because a subject is created only when it counts an amount.
        s.thousand_share = static_cast<double>(s.thousands) / s.amounts;
        if (s.pairs >= kMinPairs) s.mad = benford_mad(s.counts, s.pairs);
    }
    // Subjects without a MAD rank as 0 on the tie-break, and equal subjects keep their
    // first-appearance order.
    std::stable_sort(subjects.begin(), subjects.end(), [](const Subject& a, const Subject& b) {
        if (a.thousand_share != b.thousand_share) return a.thousand_share > b.thousand_share;
        return a.mad.value_or(0) > b.mad.value_or(0);
    });

    std::vector<std::vector<std::string>> rows;
    for (std::size_t i = 0; i < subjects.size() && i < kSubjectRows; ++i) {
        const Subject& s = subjects[i];
        // The dash stays when there is no MAD to print.
        char mad[32] = "—";
        if (s.mad) std::snprintf(mad, sizeof mad, "%.4f", *s.mad);
        rows.push_back({esc(text::head(s.name, kSubjectChars)), std::to_string(s.amounts), mad, benford_verdict(s.mad),
                        std::string("<span class=\"") + (s.thousand_share > kWholeThousandMark ? "bad" : "") + "\">" +
                            pct(s.thousand_share, 1) + "</span>"});
    }
    Panel p;
    p.status = "ok";
    p.html = workbench::table({"科目", {"笔数", "num"}, {"Benford MAD", "num"}, "判断", {"整千占比", "num"}}, rows) +
             workbench::note("<b>Benford 不是结论，是抽样的排序依据。</b>MAD 超阈值或整千占比 >35% 的科目，把该组凭证排在人工抽查最前面——仅此而已。底稿里必须写明这一点，否则会被对方律师抓住「以统计推定舞弊」。");
    return p;
}

}  // namespace hj::audit
