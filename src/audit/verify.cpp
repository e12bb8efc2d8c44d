// The regression check: the computed figures against those already agreed with the
// client. It alone opens the gate from the first phase to the second.
#include <cmath>
#include <string_view>
#include <utility>

#include "audit/pipeline.hpp"
#include "core/error.hpp"

namespace hj::audit {

namespace {

struct Tolerance {
    std::string_view metric;
    double tol;
};

// Checked metrics, in order; ratios to 0.05 percentage points, amounts to the yuan,
// counts exactly.
constexpr Tolerance TOL[] = {
    {"关联方采购占比", 0.0005}, {"关联方销售占比", 0.0005}, {"独立第三方采购", 1.0}, {"采购发票行数", 0},
    {"销售发票行数", 0},        {"进项税额转出", 1.0},      {"进项税额转出率", 0.0005}, {"资产负债表不平金额", 1.0},
};

// Baseline keys that differ from the metric name.
constexpr std::pair<std::string_view, std::string_view> BASE_KEY[] = {
    {"资产负债表不平金额", "资产负债表不平金额"},
};

std::string base_key(std::string_view metric) {
    for (const auto& [m, k] : BASE_KEY)
        if (m == metric) return std::string(k);
    return std::string(metric);
}

}  // namespace

RegressionRows verify(const Metrics& metrics, const Json& baseline) {
    RegressionRows rows;
    if (baseline.is_null()) return rows;
    if (!baseline.is_object()) throw Error("案卷 baseline 应为「指标名: 数值」的映射");
    for (const auto& [metric, tol] : TOL) {
        auto b = baseline.find(base_key(metric));
        if (b == baseline.end() || b->is_null()) continue;
        if (!b->is_number())
            throw Error("案卷 baseline 中「" + std::string(metric) + "」的值不是数字：" + b->dump());
        RegressionRow row{std::string(metric), b->get<double>(), std::nullopt, std::nullopt};
        auto c = metrics.is_object() ? metrics.find(std::string(metric)) : metrics.end();
        if (metrics.is_object() && c != metrics.end() && c->is_number()) {
            row.computed = c->get<double>();
            row.result = std::fabs(*row.computed - row.baseline) <= tol;
        }
        rows.push_back(std::move(row));
    }
    return rows;
}

}  // namespace hj::audit
