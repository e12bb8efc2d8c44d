#include <gtest/gtest.h>

#include <algorithm>

#include "audit/pipeline.hpp"
#include "audit/summary.hpp"
#include "intake/adapters.hpp"

namespace hj::audit {
namespace {

intake::SchemaField& invoice_amount() {
    auto& table = intake::SCHEMAS();
    auto it = std::find_if(table.begin(), table.end(), [](const auto& s) { return s.name == "发票明细"; });
    if (it == table.end()) {
        table.push_back(intake::Schema{"发票明细", {}, {}, {{"amount", {"金额", "价税合计"}, "num"}}});
        it = table.end() - 1;
    }
    for (auto& f : it->fields)
        if (f.name == "amount") return f;
    throw std::logic_error("no amount field");
}

TEST(Ingest, ColumnAliasesGoInFrontOnce) {
    intake::SchemaField& f = invoice_amount();
    std::vector<std::string> before = f.aliases;
    Json c = Json::parse(R"({"column_aliases":{"发票明细":{"amount":"不含税金额","no_such_field":["x"]},
                                               "不存在的类型":{"amount":["y"]}}})");
    EXPECT_EQ(apply_column_aliases(c), 1);
    ASSERT_EQ(f.aliases.size(), before.size() + 1);
    EXPECT_EQ(f.aliases.front(), "不含税金额");
    EXPECT_TRUE(std::equal(before.begin(), before.end(), f.aliases.begin() + 1));
    EXPECT_EQ(apply_column_aliases(c), 0);
    // A list adds in the order given, skipping known and repeated texts and empty ones.
    Json two = Json::parse(R"({"column_aliases":{"发票明细":{"amount":["甲列","不含税金额","乙列","甲列",""]}}})");
    EXPECT_EQ(apply_column_aliases(two), 2);
    EXPECT_EQ(std::vector<std::string>(f.aliases.begin(), f.aliases.begin() + 3),
              (std::vector<std::string>{"甲列", "乙列", "不含税金额"}));
    EXPECT_EQ(apply_column_aliases(Json::parse(R"({"client":"x"})")), 0);
}

TEST(Ingest, EveryFileFailingLeavesNothingLoaded) {
    std::vector<std::string> log;
    Dataset ds = ingest({"/nonexistent/甲.xlsx", "/nonexistent/乙.xls"},
                        [&](const std::string& line) {
                            log.push_back(line);
                            throw std::runtime_error("callback failures are ignored");
                        });
    EXPECT_TRUE(ds.ledger.empty());
    EXPECT_TRUE(ds.tables.empty());
    EXPECT_EQ(ds.errors, (std::vector<std::string>{"甲.xlsx：没读到任何可见 sheet", "乙.xls：没读到任何可见 sheet"}));
    EXPECT_EQ(log, (std::vector<std::string>{"  ✗ 甲.xlsx 无可见 sheet", "  ✗ 乙.xls 无可见 sheet"}));
    EXPECT_FALSE(case_summary(Json::object(), &ds, {}, {})["loaded"].get<bool>());
}

}  // namespace
}  // namespace hj::audit
