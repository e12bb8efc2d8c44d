/*
 * Tests company-name handling: canonical gives the display form, entity_key the matching key,
 * is_entity rejects placeholders, detail::is_region decides which bracketed parts a key keeps, and
 * link_tables groups records from several named tables by key. The tables fix the rules by
 * example. Brackets become full-width, and blanks and remarks after ★, * or ☆ are removed. Company
 * suffixes and non-region brackets leave the key, and letters are upper-cased, full-width ones
 * included.
 */
#include "entities/entity.hpp"

#include <gtest/gtest.h>

namespace hj::entities {
namespace {

struct NameCase {
    Cell name;
    std::string display;
    std::string key;
};

TEST(EntityNames, DisplayNameAndMatchingKeyTable) {
    // A name made only of a suffix, such as 公司, keeps it as its key, and an empty cell gives empty
    // strings for both forms.
    const std::vector<NameCase> table = {
        {std::string("上海甲丰新材料(上海)有限公司 ★重点"), "上海甲丰新材料（上海）有限公司", "上海甲丰新材料（上海）"},
        {std::string("上海甲丰新材料有限公司"), "上海甲丰新材料有限公司", "上海甲丰新材料"},
        {std::string("上海甲丰包装制品有限公司"), "上海甲丰包装制品有限公司", "上海甲丰包装制品"},
        {std::string("某某新材料（上海）有限公司"), "某某新材料（上海）有限公司", "某某新材料（上海）"},
        {std::string("某某公司（采购部）"), "某某公司（采购部）", "某某"},
        {std::string("某某(集团)有限公司"), "某某（集团）有限公司", "某某"},
        {std::string("甲乙【香港】有限公司"), "甲乙（香港）有限公司", "甲乙（香港）"},
        {std::string("甲乙有限公司(Hong Kong)"), "甲乙有限公司（HongKong）", "甲乙"},
        {std::string("甲乙（中山路店）"), "甲乙（中山路店）", "甲乙（中山路店）"},
        {std::string("甲乙商贸行（一部）（苏州）"), "甲乙商贸行（一部）（苏州）", "甲乙商贸行（一部）（苏州）"},
        {std::string("XX集团有限公司"), "XX集团有限公司", "XX"},
        {std::string("XX总厂"), "XX总厂", "XX"},
        {std::string("某某研究中心"), "某某研究中心", "某某研究"},
        {std::string("abc trading co"), "abctradingco", "ABCTRADINGCO"},
        {std::string("公司"), "公司", "公司"},
        {Cell{}, "", ""},
        // Remark marks, full-width blanks and scripts with case beyond ASCII.
        {std::string("\u3000甲乙 有限公司*备注"), "甲乙有限公司", "甲乙"},
        {std::string("ａｂｃ有限公司☆x"), "ａｂｃ有限公司", "ＡＢＣ"},
        {std::string("[甲乙]有限公司"), "[甲乙]有限公司", "[甲乙]"},
    };
    for (std::size_t i = 0; i < table.size(); ++i) {
        SCOPED_TRACE("row " + std::to_string(i) + ": " + cell_text(table[i].name));
        EXPECT_EQ(canonical(table[i].name), table[i].display);
        EXPECT_EQ(entity_key(table[i].name), table[i].key);
    }
}

TEST(EntityNames, LookAlikesStayApart) {
    // Different trade words, or a region bracket on one side only, keep keys apart, while 有限公司 and
    // 公司 give the same key.
    EXPECT_NE(entity_key("上海甲丰新材料有限公司"), entity_key("上海甲丰包装制品有限公司"));
    EXPECT_NE(entity_key("某某新材料（上海）有限公司"), entity_key("某某新材料有限公司"));
    EXPECT_EQ(entity_key("甲乙有限公司"), entity_key("甲乙公司"));
}

TEST(EntityNames, PlaceholdersAreNoEntities) {
    // Names starting with 其他 or 其它, totals such as 合计, empty brackets and blanks are not entities.
    // With 汇总 the length decides, so the 12-character name counts.
    const std::vector<std::pair<Cell, bool>> table = {
        {std::string("其他小额供应商"), false}, {std::string("其它应付款"), false},
        {std::string("合计"), false},           {std::string("以上合计"), false},
        {std::string("上海汇总贸易有限公司"), false},  // 10 characters, contains 汇总
        {std::string("上海汇总贸易股份有限公司"), true},
        {std::string("（ ）( )\u3000"), false},      {std::string("客户A"), true},
        {Cell{}, false},                        {std::string("  "), false},
        {std::string("（其他）供应商"), false},     // brackets are deleted before the test
    };
    for (const auto& [name, want] : table) EXPECT_EQ(is_entity(name), want) << cell_text(name);
}

TEST(EntityNames, RegionTest) {
    // Place names and a street shop name count as regions, but a department and blank text do not.
    EXPECT_TRUE(detail::is_region("上海"));
    EXPECT_TRUE(detail::is_region(" 江北区 "));
    EXPECT_TRUE(detail::is_region("中山路店"));
    EXPECT_FALSE(detail::is_region("采购部"));
    EXPECT_FALSE(detail::is_region("  "));
}

// Builds a record holding only a name field.
Record rec(const std::string& name) {
    Record r;
    r.set("name", name);
    return r;
}

// 甲乙有限公司 and 甲乙公司 share the key 甲乙, so one group lists both tables in first-seen order under the
// first display. (香港) forms its own group. 合计 and the empty name are left out, which leaves two
// groups.
TEST(EntityNames, LinkTablesGroupsAcrossTables) {
    NamedTables t = {{"客户", {rec("甲乙有限公司")}},
                     {"供应商", {rec("甲乙(香港)有限公司"), rec("甲乙公司"), rec("合计"), rec("")}}};
    EntityIndex idx = link_tables(t);
    ASSERT_EQ(idx.size(), 2u);
    EXPECT_EQ(idx[0].key, "甲乙");
    EXPECT_EQ(idx[0].display, "甲乙有限公司");
    EXPECT_EQ(idx[0].tables, (std::vector<std::string>{"客户", "供应商"}));
    EXPECT_EQ(cell_text(idx[0].in[1].second.get("name")), "甲乙公司");
    EXPECT_EQ(idx[1].key, "甲乙（香港）");
    EXPECT_EQ(idx[1].tables, (std::vector<std::string>{"供应商"}));
}

}  // namespace
}  // namespace hj::entities
