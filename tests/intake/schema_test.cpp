/*
 * Tests the intake layer that reads a sheet's rows as one of the nine schema types: header
 * finding, label matching with rounded confidences, field mapping, type detection, total rows,
 * records and period titles. detect_type scores every schema as a Candidate, picks one and returns
 * that candidate's FieldMapping. records() then reads the rows below the mapping's header with
 * that mapping. The anonymous-namespace helpers only read results. SchemaGuard undoes
 * prepend_aliases, which edits the shared SCHEMAS() table that every later lookup reads.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <memory>
#include <vector>

#include "cells.hpp"
#include "intake/adapters.hpp"

using namespace hj;
using namespace hj::intake;
using namespace hj::testing;

namespace {

// Restores the process-wide schema table after a test that adds aliases.
// Sales header labels whose column holds words, not figures.
bool text_field(const std::string& h) {
    // A label counts if it contains any of the words anywhere, so 客户简称, 产品名称 and 规格型号 get text
    // cells too; 单位 is not in the list, so a unit column gets the figure 10.0.
    for (const char* w : {"客户", "品名", "商品", "产品", "规格"})
        if (h.find(w) != std::string::npos) return true;
    return false;
}

// The copy is taken when the guard is built, so it must be declared before the first
// prepend_aliases call; the destructor assigns the whole table back, so added aliases cannot leak
// into later tests.
struct SchemaGuard {
    std::vector<Schema> saved = SCHEMAS();
    ~SchemaGuard() { SCHEMAS() = saved; }
};

// A linear scan of the mapping pairs. It gives nullptr when the field was left unmapped, and the
// pointer lives only as long as the FieldMapping it came from.
const ColumnAssignment* find(const FieldMapping& m, const std::string& field) {
    for (const auto& [f, a] : m.mapping)
        if (f == field) return &a;
    return nullptr;
}

// Sorted so that comparisons ignore the mapping's own order, which follows confidence rather than
// name.
std::vector<std::string> fields_of(const FieldMapping& m) {
    std::vector<std::string> out;
    for (const auto& [f, a] : m.mapping) out.push_back(f);
    std::sort(out.begin(), out.end());
    return out;
}

// Throws rather than return a dangling reference, so a missing candidate fails the test with its
// type in the message.
const Candidate& candidate(const Detection& d, const std::string& type) {
    for (const Candidate& c : d.candidates)
        if (c.type == type) return c;
    throw std::runtime_error("no candidate " + type);
}

// The invoice codes and numbers are text cells, and the amount, rate and tax columns hold figures.
Rows invoice_rows() {
    return {{T("发票代码"), T("发票号码"), T("开票日期"), T("购买方名称"), T("销方名称"), T("金额"), T("税率"), T("税额")},
            {T("044001900111"), T("12345678"), DT(2023, 1, 5), T("甲公司"), T("乙公司"), F(1000.0), F(0.13), F(130.0)},
            {T("044001900112"), T("12345679"), DT(2023, 1, 6), T("甲公司"), T("丙公司"), F(2000.0), F(0.13), F(260.0)},
            {T("044001900113"), T("12345680"), DT(2023, 1, 7), T("丁公司"), T("乙公司"), F(500.0), F(0.06), F(30.0)}};
}

// Only the account names in the first column vary, so detection cases built from these rows differ
// only by what the data and the context say.
Rows ledger_rows(const char* a, const char* b, const char* c) {
    return {{T("科目"), T("借方"), T("贷方")}, {T(a), F(100.0), N}, {T(b), N, F(100.0)}, {T(c), F(5.5), F(5.5)}};
}

}  // namespace

// Pins the table's order because equal scores go to the earlier type, and checks that every
// signature name and both halves of every signature pair name a real field.
TEST(Schemas, NineTypesInTieBreakOrderEachWithMoney) {
    const std::vector<std::string> want = {"发票明细", "银行对账单", "科目余额表", "销售明细", "应收账龄",
                                           "工资表",   "库存表",     "财务报表",   "凭证序时簿"};
    std::vector<std::string> got;
    std::size_t fields = 0;
    // find_field is handed a copy, so nothing it does can touch the shared table.
    for (const Schema& s : SCHEMAS()) {
        got.push_back(s.name);
        fields += s.fields.size();
        // Every schema needs at least one field typed "num"; a sheet that gives such a field no
        // column is marked no_money.
        EXPECT_TRUE(std::any_of(s.fields.begin(), s.fields.end(), [](auto& f) { return f.type == "num"; })) << s.name;
        for (const std::string& sig : s.sig) {
            Schema copy = s;
            EXPECT_NE(find_field(copy, sig), nullptr) << s.name << " " << sig;
        }
        for (const SignaturePair& p : s.sig_pairs) {
            Schema copy = s;
            EXPECT_NE(std::find(s.sig.begin(), s.sig.end(), p.stands_for), s.sig.end()) << s.name << " " << p.stands_for;
            EXPECT_NE(find_field(copy, p.first), nullptr) << s.name << " " << p.first;
            EXPECT_NE(find_field(copy, p.second), nullptr) << s.name << " " << p.second;
        }
    }
    // 65 fields over the nine schemas; adding or dropping a field anywhere changes this count.
    EXPECT_EQ(got, want);
    EXPECT_EQ(fields, 65u);
}

// prepend_aliases returns how many aliases it added. With 金额 already an alias and 不含税金额 repeated,
// the first call adds one. Repeating it adds none, and an unknown field or type adds none.
TEST(Schemas, AddedAliasesGoInFrontOnceAndAreNoHeaderWords) {
    SchemaGuard guard;
    const std::size_t words = header_words().size();
    EXPECT_EQ(prepend_aliases("发票明细", "amount", {"不含税金额", "金额", "不含税金额"}), 1);
    EXPECT_EQ(prepend_aliases("发票明细", "amount", {"不含税金额"}), 0);
    EXPECT_EQ(prepend_aliases("发票明细", "no_such_field", {"x"}), 0);
    EXPECT_EQ(prepend_aliases("no_such_type", "amount", {"x"}), 0);
    // The new alias stands first and the old aliases keep their order behind it.
    EXPECT_EQ(find_field(*find_schema("发票明细"), "amount")->aliases,
              (std::vector<std::string>{"不含税金额", "金额", "价税合计", "合计金额"}));
    // Added aliases never join header_words, so header finding is the same with or without them.
    EXPECT_EQ(header_words().size(), words);
    EXPECT_EQ(std::count(header_words().begin(), header_words().end(), "不含税金额"), 0);
}

// An exact alias scores 1.0 and a label that only contains an alias, such as 不含税金额 around 金额,
// scores 0.3. A label that is empty or holds only spaces and brackets matches nothing.
TEST(Match, ExactBeatsContainmentAndScoresRoundHalfEven) {
    const auto& inv = find_schema("发票明细")->fields;
    EXPECT_EQ(detail::match("不含税金额", inv), (std::vector<std::pair<std::string, double>>{{"amount", 0.3}}));
    EXPECT_EQ(detail::match("金额", inv), (std::vector<std::pair<std::string, double>>{{"amount", 1.0}}));
    EXPECT_TRUE(detail::match("", inv).empty());
    EXPECT_TRUE(detail::match(" （ ） ", inv).empty());
    // 税率 is exact for taxrate and contained in nothing else; a longer label keeps field order on ties.
    auto m = detail::match("单价数量", inv);
    // 单价数量 contains aliases of both qty and price, and both score 0.375. qty comes first because
    // ties keep the schema's field order.
    ASSERT_EQ(m.size(), 2u);
    EXPECT_EQ(m[0].first, "qty");
    EXPECT_EQ(m[1].first, "price");
    EXPECT_DOUBLE_EQ(m[0].second, 0.375);

    // 0.75 x 5 / 6 is exactly 0.625, a tie that goes to the even 0.62.
    struct Case {
        double in, want;
    };
    const std::vector<Case> cases = {{0.75 * 5 / 6, 0.62}, {0.375, 0.38}, {0.125, 0.12}, {0.635, 0.64},
                                     {0.3, 0.3},           {1.0, 1.0},    {0.55, 0.55},  {0.85 * 0.75 * 2 / 3, 0.42}};  // 0.42499999... in binary
    // round2 rounds half to even at two decimals: 0.625 goes to 0.62, 0.375 to 0.38 and 0.125 to
    // 0.12. 0.635 goes up to 0.64, and a product that lands just under 0.425 goes down to 0.42.
    expect_table(cases.size(), [&](std::size_t i) { return differs(detail::round2(cases[i].in), cases[i].want); });

    // 购买方名称1 is no exact alias, so buyer is mapped below 1.0. The levels seen in these tests are
    // low at 0.3, medium at 0.55 and 0.62, and high at 0.85 and 1.0.
    Rows rows = {{T("购买方名称1"), T("销方名称"), T("金额")}, {T("甲"), T("乙"), F(1.0)}};
    FieldMapping fm = map_schema(rows, *find_schema("发票明细"));
    ASSERT_NE(find(fm, "buyer"), nullptr);
    EXPECT_EQ(find(fm, "buyer")->conf, 0.62);
    EXPECT_EQ(find(fm, "buyer")->level, "medium");
}

// Identifier labels match with spaces inside, and a 收入/支出 label counts as a direction while 交易金额
// does not.
TEST(Match, IdentifierAndDirectionHeadersAreKeptOffFigures) {
    EXPECT_TRUE(detail::is_id_header("身份证号"));
    EXPECT_TRUE(detail::is_id_header("对方 账号"));
    EXPECT_FALSE(detail::is_id_header("金额"));
    EXPECT_TRUE(detail::is_direction_header("收入金额"));
    EXPECT_FALSE(detail::is_direction_header("交易金额"));

    // The numeric idno takes no column although its label matches exactly and the cell holds an
    // integer. amount takes no column although 收入金额 is its alias. Only the text field name is
    // mapped.
    Schema s{"t", {}, {}, {{"idno", {"身份证号"}, "num"}, {"name", {"姓名"}, "text"}, {"amount", {"收入金额"}, "num"}}};
    Rows rows = {{T("姓名"), T("身份证号"), T("收入金额")}, {T("张三"), I(110101199001011234), F(5.0)}};
    FieldMapping fm = map_schema(rows, s);
    EXPECT_EQ(fields_of(fm), (std::vector<std::string>{"name"}));
}

// The weak 0.3 match is kept only over a figure; a text cell or a null drops it.
TEST(MapSchema, ConfidenceFollowsTheColumnType) {
    // 不含税金额 against the generic 金额 scores 0.3: kept only when the column holds figures.
    struct Case {
        Cell value;
        bool mapped;
    };
    const std::vector<Case> cases = {{F(100.0), true}, {T("abc"), false}, {N, false}};
    // expect_table's convention here is that each row's lambda returns an empty string on a pass
    // and the failure text otherwise.
    expect_table(cases.size(), [&](std::size_t i) {
        Rows rows = {{T("发票号码"), T("购买方名称"), T("不含税金额")}, {T("No1"), T("甲"), cases[i].value}};
        const FieldMapping fm = map_schema(rows, *find_schema("发票明细"));
        const ColumnAssignment* a = find(fm, "amount");
        if ((a != nullptr) != cases[i].mapped) return std::string("amount mapped: ") + (a ? "yes" : "no");
        if (a && (a->conf != 0.3 || a->level != "low")) return "conf " + std::to_string(a->conf) + " " + a->level;
        return std::string();
    });

    SchemaGuard guard;
    // Once 不含税金额 is an exact alias, amount is mapped at 0.85 and high even over a null. The
    // invoice list maps exact labels over figures at 1.0.
    prepend_aliases("发票明细", "amount", {"不含税金额"});
    Rows rows = {{T("发票号码"), T("购买方名称"), T("不含税金额")}, {T("No1"), T("甲"), N}};
    const FieldMapping fm = map_schema(rows, *find_schema("发票明细"));
    const ColumnAssignment* a = find(fm, "amount");
    ASSERT_NE(a, nullptr);
    EXPECT_EQ(a->conf, 0.85);
    EXPECT_EQ(a->level, "high");
}

TEST(MapSchema, SalesRevenueIsReadBeforeVatAndAfterReturns) {
    // header labels → the column each field must take ("" : none), one data row of figures.
    struct Case {
        const char* what;
        std::vector<std::string> header;
        std::vector<std::pair<std::string, std::string>> want;
    };
    // An empty wanted header means the field must stay unmapped, as cost_price must under 本币含税单价.
    const std::vector<Case> cases = {
        {"a unit code is no cost price; the ex-VAT amount beats the tax-inclusive ones",
         {"客户简称", "出货数量", "单位", "本币含税单价", "本币税前金额", "本币含税金额"},
         {{"cost_price", ""}, {"sale_amount", "本币税前金额"}, {"customer", "客户简称"}}},
        {"价税合计 loses to a plain amount even to its left", {"品名", "数量", "价税合计", "金额"}, {{"sale_amount", "金额"}}},
        {"a tax-inclusive amount is read when it is the only one", {"品名", "数量", "价税合计"}, {{"sale_amount", "价税合计"}}},
        {"不含税 is ex-VAT", {"品名", "含税销售额", "不含税销售金额"}, {{"sale_amount", "不含税销售金额"}}},
        {"group revenue and cost after adjustments",
         {"客户名称", "产品名称", "规格型号", "含税销售额", "不含税销售金额", "合计", "合并收入", "合并成本合计", "毛利"},
         {{"sale_amount", "合并收入"}, {"cost_amount", "合并成本合计"}, {"product", "产品名称"}}},
        {"net of returns beats the column to its left",
         {"pingtai", "商品名称", "销售金额", "销售成本", "销售毛利", "净销售额", "净销售成本", "净销售毛利"},
         {{"sale_amount", "净销售额"}, {"cost_amount", "净销售成本"}, {"gross", "净销售毛利"}, {"customer", "pingtai"}}},
    };
    expect_table(cases.size(), [&](std::size_t i) {
        Row head, data;
        for (const std::string& h : cases[i].header) {
            head.push_back(T(h));
            // pingtai is given text so that it can become the customer column although no customer
            // word is in it.
            data.push_back(h == "pingtai" || text_field(h) ? T("甲") : F(10.0));
        }
        // The data row is repeated, so the mapping sees two rows of values below the header.
        const FieldMapping fm = map_schema(Rows{head, data, data}, *find_schema("销售明细"));
        std::string out;
        for (const auto& [field, header] : cases[i].want) {
            const ColumnAssignment* a = find(fm, field);
            const std::string got = a ? a->header : "";
            if (got != header) out += std::string(cases[i].what) + ": " + field + " ← «" + got + "» ";
        }
        return out;
    });
    // Spaces inside the label are ignored. 不含税 counts as ex-VAT although it contains 含税, and 税前
    // does too.
    EXPECT_TRUE(detail::is_vat_inclusive("本币含税金额"));
    EXPECT_TRUE(detail::is_vat_inclusive("价税 合计"));
    EXPECT_FALSE(detail::is_vat_inclusive("不含税\n销售金额"));
    EXPECT_FALSE(detail::is_vat_inclusive("本币税前金额"));
}

TEST(MapSchema, NamesAreSettledByTheirValues) {
    // type, header labels with one value each, the column a field must take.
    struct Case {
        const char* what;
        const char* type;
        std::vector<std::pair<std::string, Cell>> columns;
        std::string field, want;
    };
    // XXX is the placeholder value; a name column holding it gives way to the model or the code,
    // except when no other column can name the account.
    const Cell name = T("抄本"), model = T("A5-40页"), xxx = T("XXX"), code = T("660201"), money = F(10.0);
    const std::vector<Case> cases = {
        {"名称 over the model", "销售明细", {{"名称", name}, {"规格型号", model}, {"数量", money}, {"金额", money}}, "product", "名称"},
        {"the model without a name", "销售明细", {{"规格型号", model}, {"数量", money}, {"金额", money}}, "product", "规格型号"},
        {"the field's own name first", "销售明细",
         {{"名称", name}, {"商品名称", name}, {"规格型号", model}, {"金额", money}}, "product", "商品名称"},
        {"a goods name over 型号", "销售明细", {{"型号", model}, {"货品名称", name}, {"金额", money}}, "product", "货品名称"},
        {"型号 alone", "销售明细", {{"型号", model}, {"数量", money}, {"金额", money}}, "product", "型号"},
        {"placeholder names are no name column", "销售明细", {{"名称", xxx}, {"规格型号", model}, {"金额", money}},
         "product", "规格型号"},
        {"placeholder account names give way to the code", "凭证序时簿",
         {{"日期", T("2024-05-01")}, {"凭证号", T("记-1")}, {"科目编码", code}, {"科目名称", xxx}, {"借方金额", money},
          {"贷方金额", money}},
         "subject", "科目编码"},
        {"placeholder names stay when nothing else can name the account", "科目余额表",
         {{"科目编码", code}, {"科目名称", xxx}, {"期末余额", money}}, "subj_name", "科目名称"},
    };
    expect_table(cases.size(), [&](std::size_t i) {
        Row head, data;
        for (const auto& [h, v] : cases[i].columns) {
            head.push_back(T(h));
            data.push_back(v);
        }
        // Each case gets one header row and two identical value rows, as in the sales test above.
        const FieldMapping fm = map_schema(Rows{head, data, data}, *find_schema(cases[i].type));
        const ColumnAssignment* a = find(fm, cases[i].field);
        const std::string got = a ? a->header : "";
        return got == cases[i].want ? std::string() : std::string(cases[i].what) + ": «" + got + "» ";
    });
}

TEST(DetectType, InvoiceList) {
    // The context names the file and the sheet, and it feeds the candidate's ctx score.
    Detection d = detect_type(invoice_rows(), "发票.xlsx Sheet1");
    ASSERT_TRUE(d.type.has_value());
    EXPECT_EQ(*d.type, "发票明细");
    const Candidate& c = candidate(d, "发票明细");
    // The invoice candidate hits 4 signature fields, scores 2 from context, and shows 7 as its n.
    EXPECT_EQ(c.sig_hit, 4);
    EXPECT_EQ(c.ctx, 2);
    EXPECT_EQ(c.n, 7);
    EXPECT_EQ(d.mapping.header_row, 0);
    EXPECT_EQ(d.mapping.data_start, 1);
    for (const char* f : {"date", "buyer", "seller", "amount", "taxrate", "tax"}) {
        const ColumnAssignment* a = find(d.mapping, f);
        ASSERT_NE(a, nullptr) << f;
        EXPECT_EQ(a->conf, 1.0) << f;
        EXPECT_EQ(a->level, "high") << f;
    }
    // invoice_no takes column 0, 发票代码, at 0.55 and medium; 发票号码 in column 1 does not take it.
    const ColumnAssignment* no = find(d.mapping, "invoice_no");
    ASSERT_NE(no, nullptr);
    EXPECT_EQ(no->col, 0);
    EXPECT_EQ(no->header, "发票代码");
    EXPECT_EQ(no->conf, 0.55);
    EXPECT_EQ(no->level, "medium");
    // Assignments come highest confidence first.
    EXPECT_EQ(d.mapping.mapping.back().first, "invoice_no");
}

// Direction labels go to credit and debit, and 余额 goes to balance. No generic amount field is
// mapped, and every field maps at 1.0.
TEST(DetectType, BankStatementKeepsDirectionsOffAmount) {
    Rows rows = {{T("交易日期"), T("摘要"), T("收入金额"), T("支出金额"), T("余额"), T("对方户名")},
                 {DT(2023, 1, 5), T("货款"), F(100.0), N, F(1100.0), T("甲公司")},
                 {DT(2023, 1, 6), T("付款"), N, F(50.0), F(1050.0), T("乙公司")}};
    Detection d = detect_type(rows, "流水.xls Sheet1");
    ASSERT_TRUE(d.type.has_value());
    EXPECT_EQ(*d.type, "银行对账单");
    EXPECT_EQ(fields_of(d.mapping),
              (std::vector<std::string>{"balance", "bank_date", "counterparty", "credit", "debit", "summary"}));
    for (const auto& [f, a] : d.mapping.mapping) EXPECT_EQ(a.conf, 1.0) << f;
    EXPECT_EQ(find(d.mapping, "credit")->header, "收入金额");
    EXPECT_EQ(find(d.mapping, "debit")->header, "支出金额");
}

TEST(DetectType, AcceptanceAndTieBreaks) {
    struct Case {
        const char* what;
        Rows rows;
        const char* context;
        const char* type;  // nullptr: none
        const char* best;  // the best candidate, whose mapping is returned
        std::vector<std::string> fields;
    };
    const std::vector<Case> cases = {
        {"payroll without figures",
         {{T("姓名"), T("部门"), T("电话")}, {T("张三"), T("财务"), T("13800000000")}, {T("李四"), T("行政"), T("13900000000")}},
         "a.xlsx Sheet1",
         nullptr,
         "工资表",
         {"emp_name"}},
        {"inventory wins on two signature fields",
         {{T("品名"), T("数量"), T("单价"), T("金额")}, {T("钢材"), F(10), F(2.5), F(25)}, {T("铝材"), F(4), F(3), F(12)}},
         "a.xlsx Sheet1",
         "库存表",
         "库存表",
         {"inv_amount", "inv_cost", "inv_product", "inv_qty"}},
        {"a bank word in the data is not enough",
         ledger_rows("银行存款", "应收账款", "库存现金"),
         "a.xlsx Sheet1",
         nullptr,
         "银行对账单",
         {"credit", "debit"}},
        {"a voucher file name is",
         ledger_rows("银行存款", "应收账款", "库存现金"),
         "凭证.xlsx Sheet1",
         "凭证序时簿",
         "凭证序时簿",
         {"credit_amt", "debit_amt", "subject"}},
        {"equal scores go to the earlier type, which is then rejected",
         ledger_rows("管理费用", "应付账款", "原材料"),
         "a.xlsx Sheet1",
         nullptr,
         "科目余额表",
         {"credit_amt", "debit_amt", "subj_name"}},
        {"money in and out stand for a statement's amount",
         {{T("账务流水号"), T("入账时间"), T("收入金额（+元）"), T("支出金额（-元）"), T("账务类型"), T("对方名称")},
          {T("2024001\t"), T("2024-04-01 10:00:00"), T("120.00"), T(""), T("交易付款"), T("张*")},
          {T("2024002\t"), T("2024-04-02 11:00:00"), T(""), T("3.50"), T("服务费"), T("某某网络")}},
         "a.xlsx Sheet1",
         "银行对账单",
         "银行对账单",
         {"bank_date", "counterparty", "credit", "debit", "entry_type"}},
        {"借方 and 贷方 do not, being the words of vouchers too",
         {{T("日期"), T("摘要"), T("借方"), T("贷方"), T("对方单位")},
          {DT(2024, 4, 1), T("收款"), F(100.0), N, T("甲公司")},
          {DT(2024, 4, 2), T("付款"), N, F(40.0), T("乙公司")}},
         "a.xlsx Sheet1",
         nullptr,
         "银行对账单",
         {"bank_date", "counterparty", "credit", "debit", "summary"}},
    };
    expect_table(cases.size(), [&](std::size_t i) {
        const Case& c = cases[i];
        Detection d = detect_type(c.rows, c.context);
        std::string why = differs(d.type.value_or("none"), std::string(c.type ? c.type : "none"));
        if (why.empty()) why = differs(fields_of(d.mapping), c.fields);
        if (why.empty()) why = differs(fields_of(d.mapping), fields_of(candidate(d, c.best).res));
        return why.empty() ? why : std::string(c.what) + ": " + why;
    });

    // The bank word 银行存款 in the data raises ctx, but with no signature hit and only credit and
    // debit mapped the statement is still rejected.
    Detection bank = detect_type(cases[2].rows, cases[2].context);
    const Candidate& b = candidate(bank, "银行对账单");
    EXPECT_EQ(b.sig_hit, 0);
    EXPECT_GT(b.ctx, 0);
    EXPECT_EQ(b.n, 2);
    // The phone numbers are text, so no schema finds a column for any of its num fields.
    Detection payroll = detect_type(cases[0].rows, cases[0].context);
    for (const Candidate& c : payroll.candidates) EXPECT_TRUE(c.no_money) << c.type;
}

// With no header row, header_row and data_start are -1 and the mapping is empty. All nine
// candidates are still listed, each marked no_money, and records() gives nothing.
TEST(DetectType, NoHeaderMeansNothing) {
    Rows rows = {{T("说明")}, {}, {T("某公司")}};
    Detection d = detect_type(rows, "发票.xlsx Sheet1");
    EXPECT_FALSE(d.type.has_value());
    EXPECT_EQ(d.mapping.header_row, -1);
    EXPECT_EQ(d.mapping.data_start, -1);
    EXPECT_TRUE(d.mapping.mapping.empty());
    ASSERT_EQ(d.candidates.size(), 9u);
    for (const Candidate& c : d.candidates) EXPECT_TRUE(c.no_money) << c.type;
    EXPECT_TRUE(records(rows, d.mapping).empty());
    // An empty sheet is read with the default context and yields no type.
    EXPECT_FALSE(detect_type(Rows{}).type.has_value());
}

TEST(TotalRow, LabelsOfTotalsAndCarriedBalances) {
    struct Case {
        Row row;
        bool want;
    };
    // A total label may sit in any cell, and spaces, even full-width ones, may stand inside it. A
    // trailing colon, an extra word such as 数 or 货款, a long sentence, non-text cells, an empty row
    // or blanks alone make no total.
    const std::vector<Case> cases = {
        {{T("合计")}, true},
        {{N, T("本月合计"), F(1.0)}, true},
        {{T("期末余额")}, true},
        {{T("总 计")}, true},
        {{T("总\u3000计")}, true},
        {{T("小计 ")}, true},
        {{T("年度结转")}, true},
        {{T("上年累计")}, true},
        {{T("x"), T(" 本期 合计 ")}, true},
        {{T("合计：")}, false},
        {{T("本年累计数")}, false},
        {{T("期末")}, false},
        {{T("本期本年合计")}, false},
        {{T("货款合计")}, false},
        {{T("这是一段很长的说明合计")}, false},
        {{I(1), F(2.5), B(true), DT(2023, 1, 1)}, false},
        {{}, false},
        {{T("   ")}, false},
    };
    expect_table(cases.size(), [&](std::size_t i) { return differs(is_total_row(cases[i].row), cases[i].want); });
}

// Row 0 is a title over nulls, so the header is found at row 1.
TEST(Records, RowsBelowTheHeader) {
    Rows rows = {{T("公司名称"), N, N},
                 {T("姓名"), T("部门"), T("应发工资")},
                 {T("张三"), T("财务"), F(8000.0)},
                 {N, T("只有部门"), N},  // mapped cells empty: dropped although another column holds data
                 {T("李四")},            // short row: null for the fields it does not reach
                 {T("合计"), N, F(8000.0)},
                 {T("姓名"), T("部门"), T("应发工资")},  // a repeated header is a record like any other
                 {T(""), N, T("")}};
    Detection d = detect_type(rows, "工资.xlsx Sheet1");
    ASSERT_EQ(d.type.value_or(""), "工资表");
    EXPECT_EQ(d.mapping.header_row, 1);
    std::vector<Record> recs = records(rows, d.mapping);
    // The three records are 张三, 李四 and the repeated header. The 只有部门 row, the 合计 row and the row
    // of empty strings are dropped.
    ASSERT_EQ(recs.size(), 3u);
    EXPECT_EQ(recs[0].get("emp_name"), T("张三"));
    EXPECT_EQ(recs[0].get("salary"), F(8000.0));
    // A record carries one slot for each mapped field, in mapping order.
    EXPECT_EQ(recs[0].size(), d.mapping.mapping.size());
    EXPECT_EQ(recs[0].name(0), d.mapping.mapping[0].first);
    // 李四's short row still has a salary slot, which is null.
    EXPECT_TRUE(recs[1].has("salary"));
    EXPECT_TRUE(is_null(recs[1].get("salary")));
    EXPECT_EQ(recs[2].get("salary"), T("应发工资"));

    // Passing true as the third argument yields four records, one more than the default.
    EXPECT_EQ(records(rows, d.mapping, true).size(), 4u);
    FieldMapping none;
    EXPECT_TRUE(records(rows, none).empty());
}

// Records refer to their rows: with an owner they outlive the caller's copy of the sheet,
// and `set` changes the record, never the sheet or the other records that share it.
TEST(Records, ReferToOwnedRowsAndKeepSetValuesToThemselves) {
    // Rows are handed over in a shared_ptr and passed as the owner to records(). Dropping the
    // caller's pointer then leaves the sheet held only by the records.
    auto rows = std::make_shared<Rows>(Rows{{T("姓名"), T("部门"), T("应发工资")},
                                            {T("张三"), T("财务"), F(8000.0)},
                                            {T("本月合计"), N, F(8000.0)},
                                            {T("李四"), T("销售"), I(6000)}});
    Detection d = detect_type(*rows, "工资.xlsx Sheet1");
    ASSERT_EQ(d.type.value_or(""), "工资表");
    // 本月合计 is a total row, so only 张三 and 李四 count.
    EXPECT_EQ(count_records(*rows, d.mapping), 2u);
    std::vector<Record> recs = records(*rows, d.mapping, false, rows);
    std::weak_ptr<Rows> alive = rows;
    rows.reset();
    ASSERT_FALSE(alive.expired());  // the records keep the sheet's rows
    ASSERT_EQ(recs.size(), 2u);

    Record copy = recs[1];
    copy.set("salary", F(1.0));
    copy.set("note", T("补"));
    EXPECT_EQ(copy.get("salary"), F(1.0));
    EXPECT_EQ(recs[1].get("salary"), I(6000));
    EXPECT_EQ(alive.lock()->at(3).at(2), I(6000));
    // set on an existing field replaces its value in place, and set on a new field appends it at
    // the end. The copy grows by one, and the original record and the sheet keep I(6000).
    ASSERT_EQ(copy.size(), d.mapping.mapping.size() + 1);  // a replaced field is not listed twice
    EXPECT_EQ(copy.name(copy.size() - 1), "note");
    EXPECT_EQ(copy.value(copy.size() - 1), T("补"));
    EXPECT_FALSE(recs[1].has("note"));

    recs.clear();
    // Assigning an empty Record drops the copy's hold, and with the vector cleared nothing keeps
    // the rows.
    copy = Record{};
    EXPECT_TRUE(alive.expired());  // and let go of them with the last record
}

namespace {

TEST(PeriodTitles, KeysAndTheCurrentAndComparisonColumns) {
    // Keys are yyyymmdd. A year title keys as 31 December, and a month title keys with day 31, as
    // in 20190631. A bare year, trailing text, month 13, a year before 1900 or mixed separators
    // give 0.
    const std::pair<const char*, long> keys[] = {
        {"2019 年 12 月 31 日 ", 20191231}, {"2019年度", 20191231}, {"2019 年", 20191231}, {"2019-06-30", 20190630},
        {"2019/6/30", 20190630},           {"2019年6月", 20190631}, {"2019", 0},            {"2019年12月31日余额", 0},
        {"13 月", 0},                       {"2019-13-01", 0},      {"1899年度", 0},        {"2019-06/30", 0},
    };
    for (auto [label, key] : keys) EXPECT_EQ(period_key(label), key) << label;

    struct Case {
        std::vector<std::string> labels;
        // The latest period is current and the next is the comparison. A single period has no
        // comparison, and a run of months gives neither.
        int current, comparison;
    } cases[] = {
        {{"项目", "附注", "2019 年 12 月 31 日", "2018 年 12 月 31 日"}, 2, 3},
        {{"项目", "2018年度", "2019年度"}, 2, 1},  // the latest period is current wherever it stands
        {{"项目", "2019年度"}, 1, -1},
        {{"项目", "2019年1月", "2019年2月", "2019年3月", "2019年4月"}, -1, -1},  // a month-by-month table
    };
    for (const Case& c : cases) {
        PeriodColumns p = period_columns(c.labels);
        EXPECT_EQ(p.current, c.current) << c.labels[1];
        EXPECT_EQ(p.comparison, c.comparison) << c.labels[1];
    }
}

// Rows whose cells are titles and blanks, such as 流动资产：, must not displace row 0 as the header.
TEST(DetectType, StatementWithPeriodTitledColumns) {
    // No figure-free row below competes: 流动资产： is a section row, not the header.
    Rows rows = {{T("项目"), T("附注"), T("2019 年 12 月 31 日 "), T("2018 年 12 月 31 日 ")},
                 {T("流动资产： "), T(" "), T(" "), T(" ")},
                 {T("货币资金 "), T(" "), F(1523366012.45), F(1287230115.02)},
                 {T("存货 "), T(" "), F(469909848.27), F(775275984.23)},
                 {T("非流动资产： "), T(" "), T(" "), T(" ")},
                 {T("固定资产 "), T(" "), F(915332145.67), F(880125432.10)},
                 {T("资产总计 "), T(" "), F(4602755477.63), F(4100000000.00)}};
    Detection d = detect_type(rows, "a.xlsx 资产负债表");
    ASSERT_TRUE(d.type);
    EXPECT_EQ(*d.type, "财务报表");
    EXPECT_EQ(d.mapping.header_row, 0);
    std::map<std::string, int> cols;
    for (const auto& [field, a] : d.mapping.mapping) cols[field] = a.col;
    // end_bal follows the 2019 column and begin_bal the 2018 one, set by period_columns and not by
    // position.
    EXPECT_EQ(cols["end_bal"], 2);
    EXPECT_EQ(cols["begin_bal"], 3);
    // Dates beside amounts are a data row's, never column titles.
    Rows bank = {{T("交易日期"), T("摘要"), T("收入"), T("支出"), T("余额")},
                 {T("2023年1月5日"), T("货款"), F(100.0), N, F(200.0)},
                 {T("2023年1月6日"), T("货款"), N, F(50.0), F(150.0)}};
    // A date-like text in a data row beside figures is not read as a period title, so the bank
    // header stays at row 0.
    EXPECT_EQ(detect_header(bank), 0);
}

}  // namespace
