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

TEST(Recognise, OwnSheetName) {
    EXPECT_EQ(own_sheet_name("甲·乙·1月"), "1月");
    EXPECT_EQ(own_sheet_name("Sheet1"), "Sheet1");
    EXPECT_EQ(own_sheet_name("甲·"), "");
}

}  // namespace
