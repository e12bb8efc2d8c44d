/*
 * Tests how payroll sheets are read: `plan_columns` sorts each header name into gross, net and
 * cost slots or into item lists, and `header_line` merges a two-level header into single names.
 * `people_of` then sums each person's row by that plan, and `months_of` groups several sheets into
 * months, dropping unreadable and duplicate ones. The section tests check the conclusions and
 * texts that `section` and `section_months` write from those people. Sheets are built inline with
 * `staff` and the layout builders below, and mappings come from `testing::mapping`.
 */
#include <gtest/gtest.h>

#include "dashboards/ops/payroll.hpp"
#include "ops_sheet.hpp"

namespace hj::dash {
namespace {

using testing::count_of;
using testing::mapping;
using C = Cell;

// The list one column name lands in.
std::string class_of(const std::string& name) {
    // Classifies one name by planning a one-column header. A slot that holds 0 names column 0;
    // otherwise the first non-empty list gives the class, and no match gives skip.
    payroll::HeaderLine head;
    head.names = {name};
    const payroll::ColumnPlan p = payroll::plan_columns({}, head, 0);
    const std::pair<const char*, const std::vector<int>*> lists[] = {
        {"comp", &p.comp},     {"bonus", &p.bonus},   {"allow", &p.allow},       {"social", &p.social},
        {"corp", &p.social_corp}, {"deduct", &p.deduct}, {"fallback", &p.fallback}};
    // The single slots are checked before the lists, so a name that sets a slot is never reported
    // by a list.
    if (p.gross == 0) return "gross";
    if (p.net == 0) return "net";
    if (p.cost == 0) return "cost";
    for (const auto& [label, list] : lists)
        if (!list->empty()) return label;
    return "skip";
}

// Names for counts, IDs, banks, totals, attendance and contribution bases are expected to count
// toward no pay field.
TEST(PayrollColumns, ClassifiedByKeywordTables) {
    const std::pair<const char*, const char*> cases[] = {
        {"序号", "skip"},           {"身份证号码", "skip"},    {"开户银行", "skip"},   {"合 计", "skip"},
        {"应发小计", "skip"},       {"累计", "skip"},          {"出勤天数", "skip"},   {"社保基数", "skip"},
        {"社保缴费工资", "skip"},   {"社保险种缴费", "social"}, {"应发工资", "gross"},  {"税前工资", "gross"},
        {"实发工资", "net"},        {"公司成本", "cost"},      {"绩效奖金", "bonus"},  {"餐补", "allow"},
        {"基本工资", "comp"},       {"工资", "comp"},          {"其他", "fallback"},   {"代扣个税", "deduct"},
        {"养老(8%)", "social"},     {"公司承担养老(16%)", "corp"},
        {"个人承担(10.3%+180)养老(8%)", "social"},
        // A role word does not hide a pay item.
        {"岗位工资", "comp"},       {"岗位津贴", "allow"},     {"职务津贴", "allow"},  {"岗位", "skip"},
        {"职务级别", "skip"},       {"岗位编号", "skip"},
        // Withholdings of social insurance are the employee's share, not a deduction.
        {"代扣社保", "social"},     {"代扣公积金", "social"},  {"个人代扣养老", "social"},
        // Social columns naming the employer are the employer share.
        {"养老保险(单位)", "corp"}, {"单位养老", "corp"},      {"公司缴纳医疗", "corp"},
    };
    for (const auto& [name, want] : cases) EXPECT_EQ(class_of(name), want) << name;
}

// The first gross column keeps the slot, and 应发合计额 and 税前 end up in no slot or list checked here.
// The second net, column 4, becomes a pay item, and the second cost, 人工成本, becomes a fallback.
TEST(PayrollColumns, SecondGrossIsDroppedSecondNetGoesOn) {
    payroll::HeaderLine head;
    head.names = {"应发工资", "应发合计额", "税前", "实发工资", "实发工资(补)", "公司成本", "人工成本"};
    payroll::ColumnPlan p = payroll::plan_columns({}, head, 0);
    EXPECT_EQ(p.gross, 0);
    EXPECT_EQ(p.net, 3);
    EXPECT_EQ(p.comp, std::vector<int>{4});
    EXPECT_EQ(p.cost, 5);
    EXPECT_EQ(p.fallback, std::vector<int>{6});
}

TEST(PayrollHeader, TwoLevelHeaderMergedStrictly) {
    Rows rows{{C{"某某公司2024年7月工资表"}},
              {C{"姓名"}, C{"基本工资"}, C{"个人承担(10.3%+180)"}, C{}, C{"公司承担"}, C{}},
              {C{}, C{}, C{"养老(8%)"}, C{"医疗(2%)"}, C{"养老(16%)"}, C{"医疗(8%)"}},
              {C{"张三"}, C{10000.0}, C{800.0}, C{200.0}, C{1600.0}, C{800.0}}};
    // Header row 1: a blank top cell takes the title to its left, so column 3 becomes
    // 个人承担(10.3%+180)医疗(2%).
    payroll::HeaderLine head = payroll::header_line(rows, 1);
    ASSERT_EQ(head.levels, 2);
    EXPECT_EQ(head.names[2], "个人承担(10.3%+180)养老(8%)");
    EXPECT_EQ(head.names[3], "个人承担(10.3%+180)医疗(2%)");
    EXPECT_EQ(head.names[5], "公司承担医疗(8%)");
    // Social is 800 + 200 + 1600 + 800 = 3400. Cost is gross plus the employer share, 10000 + 2400
    // = 12400, and net is gross less the personal share, 10000 − 1000 = 9000.
    std::vector<payroll::Person> people = payroll::people_of(rows, mapping(1, {{"emp_name", 0}}));
    ASSERT_EQ(people.size(), 1u);
    EXPECT_DOUBLE_EQ(people[0].social, 3400);
    EXPECT_DOUBLE_EQ(people[0].cost, 12400);
    EXPECT_DOUBLE_EQ(people[0].net, 9000);

    // A person row below the header is never taken for a second level.
    const Row person_rows[] = {{C{"张三"}, C{"5,000"}}, {C{"张三"}, C{"李四"}}, {C{"只有一格"}}};
    // A second row with a number written as text, with two names, or with a single cell must leave
    // the header at one level.
    for (const Row& next : person_rows) {
        Rows r{{C{"姓名"}, C{"基本工资"}}, next};
        EXPECT_EQ(payroll::header_line(r, 0).levels, 1) << cell_text(next[0]);
    }
}

TEST(PayrollPeople, SumsAndSkips) {
    // The ID numbers stored as doubles under 信息 must not count as pay, or 张三's gross would be far
    // above 10000.
    Rows rows{{C{"序号"}, C{"姓名"}, C{"信息"}, C{"基本工资"}, C{"应发工资"}, C{"社保"}, C{"公司成本"}, C{"个税"}},
              {C{1.0}, C{"张三"}, C{110101199001011234.0}, C{8000.0}, C{10000.0}, C{1000.0}, C{9000.0}, C{100.0}},
              {C{2.0}, C{"李四"}, C{110101199001011235.0}, C{5000.0}, C{}, C{}, C{20000.0}, C{}},
              {C{3.0}, C{"  "}, C{}, C{5000.0}},
              {C{}, C{"合 计"}, C{}, C{13000.0}, C{10000.0}, C{1000.0}},
              {C{4.0}}};
    std::vector<payroll::Person> p = payroll::people_of(rows, mapping(0, {}));
    // Dropped rows: the one with a blank name, the 合 计 total, and the one holding only a serial.
    ASSERT_EQ(p.size(), 2u);
    EXPECT_EQ(p[0].name, "张三");
    // The cost of 9000 is below gross + social = 11000, so 11000 is used. Net is 10000 − 1000 −
    // 100 = 8900.
    EXPECT_DOUBLE_EQ(p[0].gross, 10000);  // 应发 alone, not 应发 + 基本工资
    EXPECT_DOUBLE_EQ(p[0].cost, 11000);   // a cost cell below gross is replaced by gross + social
    EXPECT_DOUBLE_EQ(p[0].net, 8900);
    EXPECT_DOUBLE_EQ(p[1].gross, 5000);
    // 李四 has no 应发 value, so gross comes from 基本工资 = 5000; the cost of 20000 is already above it
    // and is kept.
    EXPECT_DOUBLE_EQ(p[1].cost, 20000);
    EXPECT_FALSE(payroll::looks_broken(p));
}

TEST(PayrollPeople, EmployerShareNotTakenFromNetPay) {
    Rows rows{{C{"姓名"}, C{"基本工资"}, C{"养老保险(个人)"}, C{"养老保险(单位)"}},
              {C{"王五"}, C{10000.0}, C{800.0}, C{1600.0}}};
    std::vector<payroll::Person> p = payroll::people_of(rows, mapping(0, {{"emp_name", 0}}));
    ASSERT_EQ(p.size(), 1u);
    // Only the personal 800 comes off net: 10000 − 800 = 9200. The employer's 1600 goes onto cost:
    // 11600.
    EXPECT_DOUBLE_EQ(p[0].net, 9200);
    EXPECT_DOUBLE_EQ(p[0].cost, 11600);
}

// n people with the same base pay, a zero bonus and a withheld social amount.
Rows staff(int n, double base, double social, const std::string& first = "员工") {
    Rows rows{{C{"姓名"}, C{"基本工资"}, C{"绩效奖金"}, C{"代扣社保"}}};
    for (int i = 0; i < n; ++i) rows.push_back({C{first + std::to_string(i)}, C{base}, C{0.0}, C{social}});
    return rows;
}

TEST(PayrollSection, ConclusionsAndTexts) {
    // Three people with 500 social each: 1500 of 30000 gross is the 5.0% in the expected sentence.
    Section s = payroll::section(staff(3, 10000, 500), mapping(0, {{"emp_name", 0}}), "某公司");
    EXPECT_EQ(s.label, "人力成本");
    EXPECT_NE(s.html.find("某公司 · 3 人 · 金额单位元"), std::string::npos);
    // Withheld social insurance is a social record.
    EXPECT_EQ(s.html.find("没有社保记录"), std::string::npos);
    EXPECT_NE(s.html.find("社保公积金合计 0.1 万，仅占应发工资 5.0%。通常企业侧负担在 25%~35% 之间；若按最低基数缴纳，存在补缴风险。"),
              std::string::npos);

    Rows top{{C{"姓名"}, C{"基本工资"}, C{"绩效奖金"}}};
    // Three people earn 1000 + 9000 and three earn 100. The top three hold 30000 of 30300 = 99.0%,
    // and bonuses are 27000 / 30300 = 89.1%.
    for (int i = 0; i < 6; ++i) top.push_back({C{"p" + std::to_string(i)}, C{i < 3 ? 1000.0 : 100.0}, C{i < 3 ? 9000.0 : 0.0}});
    Section t = payroll::section(top, mapping(0, {{"emp_name", 0}}), "某公司");
    EXPECT_NE(t.html.find("这份表里没有社保/公积金列。若确实未缴"), std::string::npos);
    EXPECT_NE(t.html.find("成本最高的 3 人占了总人力成本的 99.0%。核心岗位依赖度高，建议考虑关键人风险。"), std::string::npos);
    EXPECT_NE(t.html.find("奖金绩效占应发 89.1%，固定与浮动比例失衡时"), std::string::npos);
}

TEST(PayrollSection, EmptyAndBrokenSheets) {
    // The only person has zero pay, so no one is read.
    Rows none{{C{"姓名"}, C{"基本工资"}}, {C{"张三"}, C{0.0}}};
    EXPECT_NE(payroll::section(none, mapping(0, {}), "x").html.find("没读到人员数据"), std::string::npos);
    // One account number among small figures is not enough to skip the column by its values.
    Rows broken{{C{"姓名"}, C{"应发"}}, {C{"张三"}, C{"622202123456789"}}, {C{"李四"}, C{5000.0}}, {C{"王五"}, C{5000.0}}};
    Section b = payroll::section(broken, mapping(0, {}), "x");
    EXPECT_NE(b.html.find("这份表的金额读不准，先不出结论"), std::string::npos);
    EXPECT_EQ(b.html.find("622"), std::string::npos);
}

TEST(PayrollMonths, LabelsOrderAndUnreadableSheets) {
    // The 1e12 gross makes the 12月 sheet unreadable, and it is dropped. Labels lose the file
    // prefix, 2 月 becomes 2月, and months come in calendar order with 汇总, which has no month, last.
    const Rows jan = staff(2, 10000, 2000), feb = staff(3, 10000, 2000), other = staff(1, 5000, 1000);
    const Rows broken{{C{"姓名"}, C{"应发"}}, {C{"张三"}, C{1e12}}};
    const auto m = mapping(0, {{"emp_name", 0}});
    std::vector<GroupSheet> items{{"7月工资表.xlsx·汇总", other, m},
                                  {"7月工资表.xlsx·2 月", feb, m},
                                  {"7月工资表.xlsx·1月", jan, m},
                                  {"7月工资表.xlsx·12月", broken, m}};
    std::vector<payroll::MonthPeople> months = payroll::months_of(items);
    ASSERT_EQ(months.size(), 3u);
    EXPECT_EQ(months[0].label, "1月");
    EXPECT_EQ(months[1].label, "2月");
    EXPECT_EQ(months[2].label, "汇总");

    // Only one readable sheet: the one-sheet report of that sheet.
    std::vector<GroupSheet> one{{"1月", broken, m}, {"2月", feb, m}};
    Section s = payroll::section_months(one, "某公司");
    EXPECT_NE(s.html.find("某公司 · 3 人 · 金额单位元"), std::string::npos);
    // With no readable sheet the page explains that the structure is unusual.
    EXPECT_NE(payroll::section_months({{"1月", broken, m}}, "x").html.find("这些工资表的结构比较特别"), std::string::npos);
}

TEST(PayrollMonths, ByMonthReport) {
    const auto m = mapping(0, {{"emp_name", 0}});
    // January costs 2 × 10000 = 20000 and February 2 × 12000 + 1000 = 25000, hence +25.0%.
    // February's social of 4000 over 25000 gross is 16.0%.
    Rows jan = staff(2, 10000, 2000), feb = staff(2, 12000, 2000);
    feb.push_back({C{"新人"}, C{1000.0}, C{0.0}, C{0.0}});
    std::vector<GroupSheet> items{{"1月", jan, m}, {"2月", feb, m}};
    Section s = payroll::section_months(items, "某公司");
    EXPECT_NE(s.html.find("某公司 · 1月–2月 共 2 个月 · 金额单位元"), std::string::npos);
    EXPECT_NE(s.html.find("2月的企业总成本 2.5 万，比 1月 高 25.0%（2.0 → 2.5 万）。"), std::string::npos);
    EXPECT_NE(s.html.find("1月 2 人 → 2月 3 人。人数变了而成本没同步变化时"), std::string::npos);
    EXPECT_NE(s.html.find("2月社保公积金占应发 16.0%。"), std::string::npos);
    // 新人 is absent in January: a dash there, still totalled.
    EXPECT_NE(s.html.find("<td>新人</td><td>—</td>"), std::string::npos);
    // 新人 in January is the only missing cell, so exactly one dash.
    EXPECT_EQ(count_of(s.html, "<td>—</td>"), 1u);
    EXPECT_NE(s.html.find("2月每个人的明细"), std::string::npos);
    EXPECT_NE(s.html.find("每张 sheet 当作一个月；月份取自 sheet 名。"), std::string::npos);

    // 2 × 10100 = 20200 rounds to 2.0 万, as January does, so the range reads 2.0–2.0.
    Rows flat = staff(2, 10100, 2000);
    Section f = payroll::section_months({{"1月", jan, m}, {"2月", flat, m}}, "某公司");
    EXPECT_NE(f.html.find("1月–2月 企业总成本在 2.0–2.0 万之间波动，没有失控。"), std::string::npos);

    // Sheets named by years, without a date above the header: no month is stated.
    Section y = payroll::section_months({{"2023", jan, m}, {"2024", feb, m}}, "某公司");
    EXPECT_NE(y.html.find("某公司 · 2023–2024 共 2 张表 · 金额单位元"), std::string::npos);
    EXPECT_EQ(y.html.find("个月"), std::string::npos);
}

// Serials of the 25th of June, July and August 2023, as date rows above monthly blocks carry them.
constexpr double kJun = 45102, kJul = 45132, kAug = 45163;

// The header of the merged layout: 应发 items and 应扣 items each under a title spanning
// several columns, the gross and net beside them spanning both header rows.
Rows merged_month(double date) {
    // Header rows 2 and 3: 应发 and 应扣 titles span their items, and the gross and net cells span
    // both rows. 张三's net is 11500 − 1200 − 800 − 100 = 9400.
    return {{C{"工    资    表"}},
            {C{date}},
            {C{"序号"}, C{"姓名"}, C{}, C{"应  发  金  额"}, C{}, C{}, C{"应发工资合计"}, C{"应 扣 金 额"}, C{}, C{}, C{"实发工资"}},
            {C{}, C{}, C{}, C{"基本工资"}, C{"岗位津贴"}, C{"考核奖金"}, C{}, C{"劳动保险金"}, C{"公积金"}, C{"个人所得税"}},
            {C{1.0}, C{"张三"}, C{}, C{10000.0}, C{500.0}, C{1000.0}, C{11500.0}, C{1200.0}, C{800.0}, C{100.0}, C{9400.0}},
            {C{2.0}, C{"李  四"}, C{}, C{8000.0}, C{}, C{}, C{8000.0}, C{900.0}, C{600.0}, C{}, C{6500.0}},
            {C{}, C{"合  计"}, C{}, C{18000.0}, C{500.0}, C{1000.0}, C{19500.0}, C{2100.0}, C{1400.0}, C{100.0}, C{15900.0}}};
}
// The same month flat: nothing marks 公积金 as withheld but the net pay shows it.
Rows flat_month(double date) {
    // Net 9400 is gross 11500 less all three 应扣 items, the only sign that 公积金 is withheld.
    return {{C{"工    资    表"}},
            {C{date}},
            {C{"序号"}, C{"姓名"}, C{"基本工资"}, C{"岗位津贴"}, C{"考核奖金"}, C{"应发工资合计"}, C{"劳动保险金"}, C{"公积金"},
             C{"个人所得税"}, C{"实发工资"}},
            {C{1.0}, C{"张三"}, C{10000.0}, C{500.0}, C{1000.0}, C{11500.0}, C{1200.0}, C{800.0}, C{100.0}, C{9400.0}},
            {C{2.0}, C{"李四"}, C{8000.0}, C{}, C{}, C{8000.0}, C{900.0}, C{600.0}, C{}, C{6500.0}},
            {C{}, C{"合  计"}, C{18000.0}, C{500.0}, C{1000.0}, C{19500.0}, C{2100.0}, C{1400.0}, C{100.0}, C{15900.0}}};
}
// One employee's months stacked in one sheet, each block under a date row and its own header.
Rows stacked(std::initializer_list<std::pair<double, double>> months) {
    // Each block adds four rows: date, header, person and a blank row, so headers fall at rows 2,
    // 6 and 10.
    Rows r{{C{"某 某 有 限 公 司"}}};
    for (const auto& [date, gross] : months) {
        r.push_back({C{date}});
        r.push_back({C{"序号"}, C{"姓名"}, C{"基本工资"}, C{"考核分数"}, C{"考评基数"}, C{"社保"}, C{"应发数"}});
        r.push_back({C{1.0}, C{"王某"}, C{2100.0}, C{0.92}, C{940.0}, C{}, C{gross}});
        r.push_back({});
    }
    return r;
}

TEST(PayrollReadings, OneCompanysPeopleAndMonths) {
    // The merged and flat layouts keep their header at row 2 and the name in column 1.
    const auto at2 = mapping(2, {{"emp_name", 1}});
    const auto at0 = mapping(0, {{"emp_name", 0}});
    const Rows merged = merged_month(kJun), flat = flat_month(kJun), flat_jul = flat_month(kJul);
    // Its date row is the 26th of June, a day after the merged sheet's, so this case is not the
    // same dated payroll and two months are expected.
    const Rows flat_late_title = flat_month(kJun + 1);
    const Rows blocks = stacked({{kJun, 3200}, {kJul, 3500}, {kAug, 3300}});
    // kAug + 31 is the 25th of September 2023, which becomes the last label although the sheet is
    // named 2024.
    const Rows blocks_2024 = stacked({{kAug + 31, 3400}});
    // No 应发 column: every pay item counts, the score and its base do not.
    const Rows parts{{C{"姓名"}, C{"基本工资"}, C{"奖励"}, C{"保底"}, C{"考评"}, C{"补贴"}, C{"考核分数"}, C{"考评基数"}},
                     {C{"张三"}, C{3000.0}, C{200.0}, C{500.0}, C{300.0}, C{100.0}, C{0.92}, C{940.0}}};
    // Social without a side and a net pay that does not show it withheld: counted, on the high side.
    const Rows unsure{{C{"姓名"}, C{"应发工资"}, C{"公积金"}, C{"个人社保"}, C{"实发工资"}},
                      {C{"张三"}, C{10000.0}, C{700.0}, C{1000.0}, C{8000.0}}};
    // Two departments of one dated month; 李四 works in both.
    const Rows dept_a{{C{"2023年6月工资表"}}, {C{"姓名"}, C{"应发工资"}}, {C{"张三"}, C{5000.0}}, {C{"李四"}, C{3000.0}}};
    // Both titles say 2023年6月, so the departments form one month. 李四 counts once, gross 5000 +
    // 3000 + 4000 + 1000 = 13000.
    const Rows dept_b{{C{"某某公司2023年6月工资表（二车间）"}}, {C{"姓名"}, C{"应发工资"}}, {C{"王五"}, C{4000.0}}, {C{"李四"}, C{1000.0}}};
    const auto at1 = mapping(1, {{"emp_name", 0}});
    // `months` and `people` are expected counts; `last`, `gross`, `cost` and `how` describe the
    // last month. An empty `last` skips the label check.
    struct Case {
        const char* what;
        std::vector<GroupSheet> sheets;
        std::size_t months, people;
        const char* last;
        double gross, cost;
        const char* how;
    } cases[] = {
        {"merged header: 应发 under its title is no gross, 应扣 items are withheld", {{"合并", merged, at2}}, 1, 2, "",
         19500, 19500, ""},
        {"flat: the net pay shows the fund withheld", {{"非合并", flat, at2}}, 1, 2, "", 19500, 19500, ""},
        {"two layouts of one dated month are one month",
         {{"本月工资合并", merged, at2}, {"本月工资非合并", flat, at2}}, 1, 2, "2023年6月", 19500, 19500,
         "「本月工资非合并」与「本月工资合并」表头上方的日期同为2023年6月，人员相同、应发合计相同，是同一份工资，只算一次。"},
        {"undated copies with the same people and gross are one", {{"A", parts, at0}, {"B", parts, at0}}, 1, 1, "A", 4100,
         4100, "「B」与「A」人员相同、应发合计相同，是同一份工资，只算一次。"},
        {"another month of the same layout stays a month", {{"六月", merged, at2}, {"七月", flat_jul, at2}}, 2, 2,
         "2023年7月", 19500, 19500, ""},
        {"stacked blocks: one person, a month per block; year sheet names make no month",
         {{"2023", blocks, mapping(6, {{"emp_name", 1}})}, {"2024", blocks_2024, mapping(2, {{"emp_name", 1}})}}, 4, 1,
         "2023年9月", 3400, 3400, ""},
        {"no gross column: all pay items, never fewer", {{"", parts, at0}}, 1, 1, "", 4100, 4100, ""},
        {"undivided social without proof of withholding", {{"", unsure, at0}}, 1, 1, "", 10000, 10700, ""},
        {"a title left from June does not pull the July sheet into June",
         {{"6月", merged, at2}, {"7月", flat_late_title, at2}}, 2, 2, "", 19500, 19500, ""},
        {"departments of one month: distinct people", {{"一车间", dept_a, at1}, {"二车间", dept_b, at1}}, 1, 3,
         "2023年6月", 13000, 13000, "「二车间」与「一车间」同属2023年6月，合在一起算一个月（同名的人算一人）。"},
    };
    for (const Case& c : cases) {
        const std::vector<payroll::MonthPeople> m = payroll::months_of(c.sheets);
        ASSERT_EQ(m.size(), c.months) << c.what;
        const payroll::MonthPeople& last = m.back();
        double gross = 0, cost = 0;
        // Sums gross and cost over the people of the last month only.
        for (const payroll::Person& x : last.people) gross += x.gross, cost += x.cost;
        EXPECT_EQ(last.people.size(), c.people) << c.what;
        if (*c.last) {
            EXPECT_EQ(last.label, c.last) << c.what;
        }
        EXPECT_DOUBLE_EQ(gross, c.gross) << c.what;
        EXPECT_DOUBLE_EQ(cost, c.cost) << c.what;
        EXPECT_EQ(last.how, c.how) << c.what;
    }
    // The merged layout's net and withheld items as the flat one's.
    const std::vector<payroll::Person> p = payroll::people_of(merged, at2);
    ASSERT_EQ(p.size(), 2u);
    EXPECT_DOUBLE_EQ(p[0].net, 9400);
    EXPECT_DOUBLE_EQ(p[0].social, 2000);
    EXPECT_DOUBLE_EQ(p[0].bonus, 1000);
    // The page says why the withheld items stay out and how the two sheets became one month.
    const std::string html = payroll::section_months(cases[2].sheets, "某公司").html;
    EXPECT_NE(html.find("某公司 · 2 人 · 金额单位元"), std::string::npos);
    EXPECT_NE(html.find("这部分不算企业成本。「本月工资非合并」与「本月工资合并」表头上方的日期同为2023年6月"), std::string::npos);
}

TEST(PayrollSection, ZeroSocialColumnIsStillAColumn) {
    // One blank and one zero social cell still make a social column, so the page reports zero
    // amounts rather than a missing column.
    const Rows rows{{C{"姓名"}, C{"基本工资"}, C{"社保"}}, {C{"张三"}, C{5000.0}, C{}}, {C{"李四"}, C{5000.0}, C{0.0}}};
    const std::string html = payroll::section(rows, mapping(0, {{"emp_name", 0}}), "某公司").html;
    EXPECT_EQ(html.find("没有社保/公积金列"), std::string::npos);
    EXPECT_NE(html.find("这份表里有社保/公积金列，但金额都是 0。若确实未缴，属于用工合规风险"), std::string::npos);
}

}  // namespace
}  // namespace hj::dash
