/*
 * Checks verify, which pairs computed metrics with a baseline JSON object to make regression rows.
 * show prints each row as metric, computed value or -, and T, F or - for the result.
 */
#include <gtest/gtest.h>

#include "audit/pipeline.hpp"

namespace hj::audit {
namespace {

std::string show(const RegressionRows& rows) {
    std::string s;
    for (const auto& r : rows)
        s += r.metric + "|" + (r.computed ? std::to_string(*r.computed) : "-") + "|" +
             (r.result ? (*r.result ? "T" : "F") : "-") + ";";
    return s;
}

TEST(Verify, RowsToleranceAndOrder) {
    Json metrics = Json::parse(R"({"关联方采购占比":0.3509,"采购发票行数":1201,"关联方销售占比":0.3520,
        "独立第三方采购":1000.5})");
    Json base = Json::parse(R"({"资产负债表不平金额":0,"采购发票行数":1200,"毛利率缺口":0.1,
        "关联方销售占比":0.3512,"关联方采购占比":0.3512,"独立第三方采购":1000,"进项税额转出":null})");
    RegressionRows rows = verify(metrics, base);
    // Rows follow a fixed order that is not the baseline's. A share 0.0003 off passes while 0.0008
    // off fails; 1000.5 against 1000 passes, a count one off fails. A metric absent from metrics
    // has no value and no result. 毛利率缺口 and the null 进项税额转出 give no row.
    EXPECT_EQ(show(rows),
              "关联方采购占比|0.350900|T;关联方销售占比|0.352000|F;独立第三方采购|1000.500000|T;"
              "采购发票行数|1201.000000|F;资产负债表不平金额|-|-;");
    EXPECT_EQ(rows[3].baseline, 1200);
}

TEST(Verify, EmptyAndForeignBaselines) {
    EXPECT_TRUE(verify(Json::object(), Json::object()).empty());
    EXPECT_TRUE(verify(Json::object(), Json()).empty());
    EXPECT_TRUE(verify(Json::parse(R"({"毛利率缺口":1})"), Json::parse(R"({"毛利率缺口":1})")).empty());
}

TEST(Verify, NonNumericBaselineFailsNamingTheMetric) {
    // A string, boolean or array baseline throws runtime_error whose message contains the metric
    // name.
    for (const char* bad : {R"({"采购发票行数":"1200"})", R"({"采购发票行数":true})", R"({"采购发票行数":[1]})"}) {
        try {
            verify(Json::object(), Json::parse(bad));
            FAIL() << bad;
        } catch (const std::runtime_error& e) {
            EXPECT_NE(std::string(e.what()).find("采购发票行数"), std::string::npos);
        }
    }
}

}  // namespace
}  // namespace hj::audit
