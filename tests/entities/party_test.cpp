/*
 * Tests related-party screening. PartyResolver is built from a JSON register and sorts each
 * counterparty name into confirmed, candidate or third. build_a01 applies it to transactions and
 * splits them into three lists, and a01_html renders those lists. brand supplies the trade name
 * used for prefix comparison, and txns_from_invoices turns invoice records into the transactions
 * fed in.
 */
#include "entities/party.hpp"

#include <gtest/gtest.h>

#include "audit/values.hpp"

namespace hj::entities {
namespace {

// Parses a register literal into Json.
Json parties(const char* s) { return Json::parse(s); }

// brand removes one leading region word and the company suffix; with nothing to remove, the name
// is kept.
TEST(Party, BrandDropsOneLeadingRegion) {
    EXPECT_EQ(brand("上海某丰新材料有限公司"), "某丰新材料");
    EXPECT_EQ(brand("张家港某某有限公司"), "某某");  // longest region word first
    EXPECT_EQ(brand("上海有限公司"), "上海");         // a region alone stays
    EXPECT_EQ(brand("某某科技"), "某某科技");
}

TEST(Party, ThreeWayClassification) {
    // Entries without a name, or with an empty one, are dropped, so one row remains. That entry
    // has no confirmed key and still confirms exact matches.
    PartyResolver r(parties(R"([{"name":"上海某丰新材料有限公司","aliases":["某丰新材"]},{"confirmed":true},{"name":""}])"));
    EXPECT_EQ(r.rows().size(), 1u);
    const auto& c = r.classify(std::string("上海某丰新材料有限公司"));
    EXPECT_EQ(c.status, "confirmed");
    EXPECT_EQ(c.why, "工商全称/别名精确匹配");
    EXPECT_EQ(r.classify(std::string("某丰新材")).status, "confirmed");  // alias
    // Sharing the two-character brand prefix 某丰 makes a candidate that points at its register
    // entry.
    const auto& cand = r.classify(std::string("上海某丰包装制品有限公司"));
    EXPECT_EQ(cand.status, "candidate");
    EXPECT_EQ(cand.why, "字号前缀「某丰」与「某丰新材料」相同（2 字）");
    ASSERT_NE(cand.entry, nullptr);
    EXPECT_EQ((*cand.entry)["name"], "上海某丰新材料有限公司");
    EXPECT_EQ(r.classify(std::string("北京某某科技有限公司")).status, "third");
    // A single shared character is not enough for a candidate.
    EXPECT_EQ(r.classify(std::string("某甲科技")).status, "third");  // one shared character
    EXPECT_EQ(r.classify(std::string("其他")).status, "third");
    EXPECT_EQ(r.classify(std::string("合计")).status, "third");
    EXPECT_EQ(r.classify(Cell{}).status, "third");
    // Only confirmed names count as related.
    EXPECT_TRUE(r.is_related("上海某丰新材料有限公司"));
    EXPECT_FALSE(r.is_related("上海某丰包装制品有限公司"));
    // display trims the name and turns brackets full-width.
    EXPECT_EQ(r.display(" 某丰(上海) "), "某丰（上海）");
}

TEST(Party, UnconfirmedEntryOnlyYieldsCandidates) {
    // Each of these flags makes the entry unconfirmed, so even its exact name ranks only as a
    // candidate through the shared brand.
    for (const char* flag : {"false", "null", "0", "\"\""}) {
        PartyResolver r(parties((std::string(R"([{"name":"上海某丰新材料有限公司","aliases":["某丰"],"confirmed":)") +
                                 flag + "}]").c_str()));
        EXPECT_EQ(r.classify(std::string("上海某丰新材料有限公司")).status, "candidate") << flag;
        EXPECT_EQ(r.classify(std::string("某丰")).status, "candidate") << flag;  // 2-char brand shared, alias ignored
    }
}

TEST(Party, EarliestRegisteredWinsEqualPrefix) {
    PartyResolver r(parties(R"([{"name":"甲乙丙一有限公司"},{"name":"甲乙丙二有限公司"},{"name":"甲乙丙丁戊有限公司","confirmed":false}])"));
    // 甲乙丙三 shares three characters with all three entries, and the first one listed wins the tie.
    const auto& c = r.classify(std::string("甲乙丙三有限公司"));
    EXPECT_EQ(c.status, "candidate");
    EXPECT_EQ((*c.entry)["name"], "甲乙丙一有限公司");
    // A longer common prefix later in the list replaces an earlier shorter one.
    EXPECT_EQ((*r.classify(std::string("甲乙丙丁有限公司")).entry)["name"], "甲乙丙丁戊有限公司");
    PartyResolver copy = r;  // entry pointers stay valid in copies
    EXPECT_EQ((*copy.classify(std::string("甲乙丙三有限公司")).entry)["name"], "甲乙丙一有限公司");
}

// Builds one transaction; the side defaults to 采购.
Transaction tx(const char* name, std::optional<Date> d, const char* cat, double amt, const char* side = "采购") {
    return Transaction{std::string(name), d, cat, amt, side};
}

TEST(Party, BuildA01ListsAndTimingSignal) {
    PartyResolver r(parties(R"([{"name":"上海某丰新材料有限公司"}])"));
    std::vector<Transaction> t = {
        tx("上海某丰新材料有限公司", Date{2023, 3, 10}, "钢材", 100),
        tx("上海某丰新材料有限公司 *备注", Date{2023, 3, 14}, "钢材", 50),  // same key; later date keeps the first
        tx("甲公司", Date{2023, 3, 5}, "钢材", 30),                     // 5 days before: moved
        tx("乙公司", Date{2023, 3, 18}, "钢材", 30),                    // 8 days: stays
        tx("丙公司", Date{2023, 3, 11}, "钢材", 20),
        tx("丙公司", Date{2023, 3, 12}, "铝材", 20),                    // extra category: stays
        tx("丁有限公司", std::nullopt, "钢材", 70, "采购"),
        tx("丁公司", Date{2023, 6, 1}, "", 10, "销售"),                 // one record, both sides
        tx("合计", Date{2023, 3, 10}, "钢材", 999),
        tx("上海某丰包装制品有限公司", std::nullopt, "", 5),
    };
    // The two register-name lines merge into 100 + 50 = 150, with first date 3-10. 甲公司 began 5
    // days before that in the same 钢材 category, so it becomes a timing candidate. 乙公司 at 8 days
    // does not, and 丙公司 also trades 铝材, so it stays. 合计 is dropped.
    A01Lists l = build_a01(r, t);
    ASSERT_EQ(l.confirmed.size(), 1u);
    EXPECT_EQ(l.confirmed[0].amt, 150);
    EXPECT_EQ(l.confirmed[0].lines, 2);
    EXPECT_EQ(l.confirmed[0].first, (Date{2023, 3, 10}));
    EXPECT_EQ(l.confirmed[0].hit, "上海某丰新材料有限公司");
    std::vector<std::string> cand;
    for (const auto& c : l.candidates) cand.push_back(c.name + "|" + c.why);
    EXPECT_EQ(cand, (std::vector<std::string>{
                        "甲公司|首次交易与「上海某丰新材料有限公司」相隔 5 天且品类一致",
                        "上海某丰包装制品有限公司|字号前缀「某丰」与「某丰新材料」相同（2 字）"}));
    // The others total 丁 80, 丙 40 and 乙 30.
    std::vector<std::string> others;
    for (const auto& o : l.others) others.push_back(o.name);
    // Descending amount, ties in first-appearance order.
    EXPECT_EQ(others, (std::vector<std::string>{"丁有限公司", "丙公司", "乙公司"}));
    // 丁有限公司 and 丁公司 share a key, so they merge into 70 + 10 = 80 over two lines with both sides.
    // Only the dated line sets the first date.
    const A01Record& ding = l.others[0];
    EXPECT_EQ(ding.lines, 2);
    EXPECT_EQ(ding.sides, (std::vector<std::string>{"采购", "销售"}));
    EXPECT_EQ(ding.first, (Date{2023, 6, 1}));
    EXPECT_EQ(l.others[1].cats, (std::vector<std::string>{"钢材", "铝材"}));  // code-point order
}

TEST(Party, TxnsFromInvoicesTakesTheOtherSide) {
    Record p, s;
    p.set("seller", std::string("卖方"));
    p.set("buyer", std::string("本企业"));
    p.set("amount", std::string("1,000"));
    p.set("date", std::string("2023-01-02"));
    p.set("product", std::string("一二三四五六七八九十十一十二十三"));
    s.set("buyer", std::string("买方"));
    // Purchase invoices yield the seller as counterparty and sales invoices the buyer. Amount and
    // date go through the readers passed in, and the product is cut to its first 12 characters.
    std::vector<Transaction> t = txns_from_invoices({&p}, {&s}, audit::num, audit::date);
    ASSERT_EQ(t.size(), 2u);
    EXPECT_EQ(cell_text(t[0].name), "卖方");
    EXPECT_EQ(t[0].amt, 1000);
    EXPECT_EQ(t[0].cat, "一二三四五六七八九十十一");
    EXPECT_EQ(t[0].side, "采购");
    EXPECT_EQ(cell_text(t[1].name), "买方");
    // A missing amount reads as 0, and a missing date as none.
    EXPECT_EQ(t[1].amt, 0);
    EXPECT_FALSE(t[1].date);
    EXPECT_EQ(t[1].side, "销售");
}

TEST(Party, A01HtmlParts) {
    PartyResolver r(parties(R"([{"name":"上海某丰新材料有限公司"}])"));
    std::vector<Transaction> t;
    for (int i = 0; i < 45; ++i) t.push_back(tx("x", std::nullopt, "", 1));
    A01Lists none = build_a01(r, {tx("上海某丰新材料有限公司", std::nullopt, "", 300), tx("<b>乙</b>公司", std::nullopt, "", 100)});
    // Confirmed 300 out of a 400 total gives 75.00%. With no candidates, the page says so and
    // warns that this does not prove the list complete.
    std::string h = a01_html(none);
    EXPECT_NE(h.find("<b>已确认 1 家</b>，凭案卷登记的工商全称或别名精确匹配。合计 300.00。"), std::string::npos);
    EXPECT_NE(h.find("未发现候选。注意这只说明\"名称与时间两条弱信号没命中\"，不等于关联方清单完整。"), std::string::npos);
    EXPECT_EQ(h.find("待核实候选"), std::string::npos);
    // Counterparty names are escaped in the output.
    EXPECT_NE(h.find("&lt;b&gt;乙&lt;/b&gt;公司"), std::string::npos);
    EXPECT_NE(h.find("75.00%"), std::string::npos);
    EXPECT_NE(h.find("<span class=\"gb g-ok\">第三方</span>"), std::string::npos);

    A01Lists some = build_a01(r, {tx("上海某丰包装制品有限公司", std::nullopt, "", 25), tx("丙公司", std::nullopt, "", 75)});
    // A candidate with 25 of a 100 total shows a 25.00% share, reported as left out of the related
    // share.
    h = a01_html(some);
    EXPECT_NE(h.find("<b class=\"bad\">1 家候选，合计 25.00（占交易总额 25.00%）未计入关联方占比。</b><br>软件只能标出"),
              std::string::npos);
    EXPECT_NE(h.find("<span class=\"gb g-dir\">候选·待核实</span>"), std::string::npos);
    EXPECT_NE(h.find("<b>已确认 0 家</b>"), std::string::npos);
}

TEST(Party, A01ListsCutTo40ButTotalsCoverAll) {
    Json reg = Json::array();
    std::vector<Transaction> t;
    // Forty-five confirmed parties get amounts 1 to 45.
    for (int i = 0; i < 45; ++i) {
        std::string n = "关联" + std::to_string(i) + "号有限公司";
        reg.push_back({{"name", n}});
        t.push_back(Transaction{n, std::nullopt, "", 1.0 + i, "采购"});
    }
    PartyResolver r(reg);
    A01Lists l = build_a01(r, t);
    ASSERT_EQ(l.confirmed.size(), 45u);
    // The list runs largest first, so it opens with 45.
    EXPECT_EQ(l.confirmed[0].amt, 45);
    std::string h = a01_html(l);
    std::size_t rows = 0;
    for (std::size_t p = h.find("已确认关联方</span>"); p != std::string::npos; p = h.find("已确认关联方</span>", p + 1)) ++rows;
    // Only 40 rows are shown, but the party count and the sum 1 + … + 45 = 1,035 cover all 45.
    EXPECT_EQ(rows, 40u);
    EXPECT_NE(h.find("<b>已确认 45 家</b>，凭案卷登记的工商全称或别名精确匹配。合计 1,035.00。"), std::string::npos);
}

}  // namespace
}  // namespace hj::entities
