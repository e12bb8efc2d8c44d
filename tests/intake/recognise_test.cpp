// The one recognition every entry point asks: the purchase rules against the schema
// types, the context it judges in, and the head of the sheet it looks at.
#include <gtest/gtest.h>

#include "cells.hpp"
#include "intake/recognise.hpp"

using namespace hj;
using namespace hj::intake;
using namespace hj::testing;

namespace {

Rows bank(int n) {
    Rows rows{{T("交易日期"), T("摘要"), T("收入金额"), T("支出金额"), T("余额"), T("对方户名")}};
    for (int i = 0; i < n; ++i) rows.push_back({DT(2024, 1, 2 + i), T("货款"), F(100), F(0), F(900 + i), T("甲")});
    return rows;
}

const Rows kNotes{{T("供应商"), T("备注")}, {T("丙厂"), T("按月结")}};
const Rows kPurchaseList{{T("物料"), T("数量"), T("单价"), T("金额")}, {T("螺丝"), F(10), F(0.5), F(5)}};

TEST(Recognise, PurchaseRulesAgainstTheSchemaTypes) {
    struct Case {
        const char* name;
        const Rows* rows;
        SheetKind kind;
        const char* type;  // the report type, "" for none
    };
    const Rows bank3 = bank(3);
    const Case cases[] = {
        {"流水", &bank3, SheetKind::report, "银行对账单"},
        // One purchase word in its head: the content decides, not the name.
        {"采购流水", &bank3, SheetKind::report, "银行对账单"},
        // Nothing recognised: the name decides.
        {"采购备忘", &kNotes, SheetKind::purchases, ""},
        {"备忘", &kNotes, SheetKind::none, ""},
        // The own name and two purchase words; the head alone reads as a stock list.
        {"采购台账", &kPurchaseList, SheetKind::purchases, "库存表"},
        {"台账", &kPurchaseList, SheetKind::report, "库存表"},
        // Joined names: the own name holds the word, or only the whole name does.
        {"文件·采购台账", &kPurchaseList, SheetKind::purchases, "库存表"},
        {"采购文件·备忘", &kNotes, SheetKind::purchases, ""},
        {"采购文件·流水", &bank3, SheetKind::report, "银行对账单"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        RecognisedSheet r = recognise(*c.rows, c.name, "账.xlsx");
        EXPECT_EQ(r.kind, c.kind);
        EXPECT_EQ(r.type.value_or(""), c.type);
        EXPECT_EQ(r.context, std::string("账.xlsx ") + c.name);
    }
}

TEST(Recognise, AUsableHeadTellsTheTypeAndTheRecordsFollowIt) {
    // A purchase ledger whose head also reads as a stock list stays one for the audit load.
    Rows rows = kPurchaseList;
    for (int i = 0; i < 29; ++i) rows.push_back({T("垫片"), F(i + 1), F(0.1), F(0.1 * (i + 1))});
    rows.push_back({T("合计"), N, N, F(100)});
    RecognisedSheet r = recognise(rows, "采购台账", "台账.xlsx");
    EXPECT_EQ(r.kind, SheetKind::purchases);
    ASSERT_TRUE(r.type);
    EXPECT_EQ(*r.type, "库存表");
    EXPECT_EQ(count_records_of(r), 30u);
    std::vector<Record> recs = records_of(r);
    ASSERT_EQ(recs.size(), 30u);
    EXPECT_EQ(recs.back().get("inv_qty"), Cell(F(29)));

    // Only the head is looked at: a header below the recognition rows is not found.
    Rows late(kRecognitionRows, Row{T("说明文字")});
    Rows b = bank(3);
    late.insert(late.end(), b.begin(), b.end());
    RecognisedSheet none = recognise(late, "流水", "对账.xlsx");
    EXPECT_EQ(none.kind, SheetKind::none);
    EXPECT_EQ(count_records_of(none), 0u);
    EXPECT_TRUE(records_of(none).empty());
}

// Restores the process-wide schema table after a test that adds to it.
struct SchemaGuard {
    std::vector<Schema> saved = SCHEMAS();
    ~SchemaGuard() { SCHEMAS() = saved; }
};

TEST(ColumnGroups, EachRuleOfAGroupRow) {
    SchemaGuard guard;
    Schema s{"试表", {}, {}, {}};
    s.groups = {
        {.name = "holds", .words = {"运费", "城建"}},
        {.name = "also", .words = {"30以内"}, .also = {"金额"}},
        {.name = "whole", .words = {"部门"}, .whole_label = true},
        {.name = "every", .words = {"金额"}, .every = true},
        {.name = "ranked", .words = {"科目编码", "科目代码"}, .ranked = true},
        {.name = "tiers", .words = {"借"}, .none = {"余额"}, .prefer = {{"累计"}, {"本期"}}},
    };
    SCHEMAS().push_back(s);
    const Row header{T("科目代码"), T(" 30以内数量"), T("30以内金额 "), T("城建税"), T("运费"),
                     T("部门 "),    T("所属部门"),   T("期末余额借方"), T("借方"), T("本期借方"), T("累计借方"),
                     T("科目编码"), T("45以内金额")};
    struct Case {
        const char* group;
        std::vector<int> cols;
    };
    const Case cases[] = {
        {"holds", {3}},      // the first label holding one of the words
        {"also", {2}},       // and each of the others, the label trimmed
        {"whole", {5}},      // the label is the word itself
        {"every", {2, 12}},  // every label that matches
        {"ranked", {11}},    // the first word any label holds decides, wherever it stands
        {"tiers", {10}},     // none of the excluded words; earlier preferences win
        {"no_such", {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.group);
        EXPECT_EQ(group_columns(header, "试表", c.group), c.cols);
        EXPECT_EQ(group_column(header, "试表", c.group), c.cols.empty() ? -1 : c.cols.front());
    }
    // Labels in hand are read the same way; an unknown type has no groups.
    const std::vector<std::string> labels{"本期借方", "借方"};
    EXPECT_EQ(group_column(labels, "试表", "tiers"), 0);
    EXPECT_TRUE(group_columns(header, "无此类", "holds").empty());
}

TEST(Recognise, OwnSheetName) {
    EXPECT_EQ(own_sheet_name("甲·乙·1月"), "1月");
    EXPECT_EQ(own_sheet_name("Sheet1"), "Sheet1");
    EXPECT_EQ(own_sheet_name("甲·"), "");
}

}  // namespace
