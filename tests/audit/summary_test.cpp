/*
 * Checks that case_summary combines a case record, an optional loaded dataset, the panels and the
 * regression rows into one flat JSON summary. It also checks the defaults and types the summary
 * takes when the dataset is null or empty and when panels and rows are absent.
 */
#include "audit/summary.hpp"

#include <gtest/gtest.h>

namespace hj::audit {
namespace {

TEST(CaseSummary, CountsCaseAndLoad) {
    Json c = Json::parse(R"({"client":"某某","period":"2023","site":"上海","source":"s",
        "workpapers":[{},{},{}],"findings":[{"grade":"待核实"},{"grade":"方向性判断"},{"grade":"已确认"}],
        "documents":[{}],"phases":[{"persondays":2},{"persondays":3}]})");
    Dataset ds;
    ds.table_for("发票明细").resize(3);
    ds.table_for("科目余额表");  // met but empty: left out of the tables text
    ds.table_for("工资表").resize(1);
    ds.ledger.resize(3);
    Panels panels(2);
    // The third row gets no result, so verify_total counts only the two rows that have one, and
    // verify_pass counts the one true result.
    RegressionRows rows(3);
    rows[0].result = true;
    rows[1].result = false;
    Json s = case_summary(c, &ds, panels, rows);
    // persondays sums the phases, 2 + 3 = 5; autowp 2 matches the two panels; the empty 科目余额表 is
    // left out of tables.
    EXPECT_EQ(s.dump(), Json::parse(R"({"client":"某某","period":"2023","demo":false,"site":"上海","source":"s",
        "wps":3,"findings":3,"docs":1,"pending":2,"persondays":5,"loaded":true,"sheets":3,
        "tables":"发票明细 3 行　工资表 1 行","autowp":2,"verify_pass":1,"verify_total":2})").dump());
}

TEST(CaseSummary, WithoutDatasetAndFractionalDays) {
    Json c = Json::parse(R"({"client":"x","demo":1,"phases":[{"persondays":1},{"persondays":0.5}]})");
    // With a null dataset and no panels or rows all 16 keys are still present; demo 1 reads as
    // true and 1 + 0.5 stays 1.5.
    Json s = case_summary(c, nullptr, {}, {});
    EXPECT_EQ(s.size(), 16u);
    EXPECT_EQ(s["demo"], true);
    EXPECT_EQ(s["persondays"], 1.5);
    EXPECT_EQ(s["loaded"], false);
    EXPECT_EQ(s["sheets"], 0);
    EXPECT_EQ(s["tables"], "");
    EXPECT_EQ(s["period"], "");
    Dataset empty;
    EXPECT_EQ(case_summary(c, &empty, {}, {})["loaded"], false);
}

}  // namespace
}  // namespace hj::audit
