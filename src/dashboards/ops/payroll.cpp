#include "dashboards/ops/payroll.hpp"

#include <algorithm>
#include <cmath>
#include <initializer_list>
#include <unordered_map>

#include "core/format.hpp"
#include "core/text.hpp"
#include "dashboards/ops/sheet.hpp"
#include "intake/recognise.hpp"

namespace hj::dash::payroll {

namespace {

using Words = std::vector<std::string_view>;

// The keyword tables columns are classified by; a name contains a keyword when it occurs
// in the name with all spaces removed.
const Words kDeduct{"扣减", "扣款", "代扣", "应扣", "个税", "个人所得税", "罚"};
const Words kSocial{"社保", "公积金", "养老", "医疗", "失业", "工伤", "生育", "个人部分",
                        "个人承担", "公司承担", "单位承担", "企业承担"};
const Words kCorp{"公司承担", "单位承担", "企业承担", "公司部分", "单位部分"};
// A social column naming the employer itself (养老保险(单位), 公司缴纳医疗) is the employer share too.
const Words kEmployer{"单位", "公司", "企业"};
const Words kGross{"应发", "个税前", "税前"};
const Words kNet{"实发", "实得", "到手"};
const Words kCost{"公司成本", "企业成本", "用工成本", "人工成本"};
const Words kBonus{"奖金", "绩效", "提成", "年终"};
const Words kAllow{"补贴", "津贴", "话费", "车补", "餐补", "高温", "过节", "卫生", "值班", "加班", "全勤"};
const Words kComp{"基本工资", "岗位工资", "底薪", "工龄", "计件", "补发", "工资", "薪水", "薪资", "薪金"};
const Words kIdentity{"身份证", "证件", "证号", "编号", "编码", "号码", "工号", "序号", "账号", "帐号",
                          "卡号",   "开户", "银行", "手机", "电话", "联系", "邮箱", "地址", "归属地", "日期",
                          "年月",   "入职时间", "离职", "部门", "岗位", "职务", "性别", "民族", "籍贯", "备注", "说明"};
// Identity keywords that also start pay items (岗位工资, 岗位津贴, 职务津贴): they skip a
// column only when no pay, allowance or bonus keyword is in its name.
const Words kRoleWords{"岗位", "职务"};
const Words kSubtotal{"合计", "小计", "总计", "共计"};
const Words kCount{"天数", "工作天", "出勤天", "请假天", "（日）", "(日)", "人数", "次数",
                       "月份", "日工资", "日薪", "时薪", "小时工资", "比例", "基数"};
const Words kSkipExact{"序号", "姓名", "部门", "备注"};
const Words kTotalNames{"合计", "小计", "总计", "共计", "总和", "总额"};

bool has(std::string_view s, const Words& words) {
    return std::any_of(words.begin(), words.end(), [&](std::string_view w) { return text::contains(s, w); });
}
bool is_one_of(std::string_view s, const Words& words) {
    return std::any_of(words.begin(), words.end(), [&](std::string_view w) { return s == w; });
}

bool identity_name(std::string_view s) {
    const bool pay_item = has(s, kComp) || has(s, kAllow) || has(s, kBonus);
    for (std::string_view w : kIdentity)
        if (text::contains(s, w) && !(pay_item && is_one_of(w, kRoleWords))) return true;
    return false;
}

// An optional minus, digits and commas, an optional decimal part.
bool numeric_text(std::string_view raw) {
    const std::string s = text::trim(raw);
    std::size_t i = 0;
    if (i < s.size() && s[i] == '-') ++i;
    const std::size_t start = i;
    bool digits = false;
    while (i < s.size() && ((s[i] >= '0' && s[i] <= '9') || s[i] == ',')) digits |= s[i++] != ',';
    if (i == start || !digits) return false;
    if (i < s.size() && s[i] == '.') {
        ++i;
        while (i < s.size() && s[i] >= '0' && s[i] <= '9') ++i;
    }
    return i == s.size();
}

// A person row taken for a header would lose an employee, so the second level is strict.
bool second_level(const Row& top, const Row& next) {
    int filled = 0, numeric = 0, under_named = 0;
    for (std::size_t i = 0; i < next.size(); ++i) {
        const Cell& c = next[i];
        if (is_empty(c) || (is_text(c) && text::trim(text_of(c)).empty())) continue;
        ++filled;
        if (is_number(c) || (is_text(c) && numeric_text(text_of(c)))) ++numeric;
        if (!ops::trimmed(cell_at(top, i)).empty()) ++under_named;
    }
    return filled >= 2 && numeric <= 0.3 * filled && under_named <= 0.5 * filled;
}

std::size_t first_data_row(const FieldMapping& res, const HeaderLine& head) {
    return ops::header_row_of(res) + static_cast<std::size_t>(head.levels);
}

double sum_of(const Row& row, const std::vector<int>& cols) {
    double s = 0;
    for (int c : cols) s += ui::num(intake::field_cell(row, c));
    return s;
}

}  // namespace

HeaderLine header_line(RowSpan rows, std::size_t header_row) {
    HeaderLine out;
    if (header_row >= rows.size()) return out;
    const Row& top = rows[header_row];
    out.names.reserve(top.size());
    for (const Cell& c : top) out.names.push_back(ops::trimmed(c));
    if (header_row + 1 >= rows.size() || !second_level(top, rows[header_row + 1])) return out;

    const Row& low = rows[header_row + 1];
    const std::size_t width = std::max(top.size(), low.size());
    std::vector<std::string> filled(width);
    std::string carry;
    for (std::size_t i = 0; i < width; ++i) {
        std::string t = i < top.size() ? out.names[i] : std::string();
        if (t.empty()) t = carry; else carry = t;
        filled[i] = t + ops::trimmed(cell_at(low, i));
    }
    out.names = std::move(filled);
    out.levels = 2;
    return out;
}

ColumnPlan plan_columns(RowSpan rows, const HeaderLine& head, std::size_t header_row) {
    ColumnPlan p;
    auto id_numbers = [&](std::size_t col) {
        std::size_t nonzero = 0, big = 0;
        for (std::size_t r = header_row + 1; r < rows.size(); ++r) {
            const double v = ui::num(cell_at(rows[r], col));
            if (v == 0) continue;
            ++nonzero;
            if (v >= ID_THRESHOLD) ++big;
        }
        return nonzero > 0 && big * 2 >= nonzero;
    };
    for (std::size_t i = 0; i < head.names.size(); ++i) {
        const std::string n = text::remove_space(head.names[i]);
        const int col = static_cast<int>(i);
        if (n.empty() || is_one_of(n, kSkipExact)) continue;
        if (identity_name(n)) continue;
        if (has(n, kSubtotal) || text::ends_with(n, "计")) continue;
        if (has(n, kCount)) continue;
        if (id_numbers(i)) continue;
        if (has(n, kGross)) {
            if (p.gross < 0) p.gross = col;
            continue;
        }
        // 代扣社保 and the like are the employee's own social share, not a deduction.
        if (has(n, kDeduct) && !has(n, kSocial)) {
            p.deduct.push_back(col);
            continue;
        }
        if (has(n, kSocial)) {
            // 社保缴费工资 / 社保基数: a contribution base, not an amount.
            if (text::contains(n, "社保") && (text::contains(n, "基数") || text::contains(n, "缴费")) &&
                !text::contains(n, "险"))
                continue;
            (has(n, kCorp) || has(n, kEmployer) ? p.social_corp : p.social).push_back(col);
            continue;
        }
        if (p.net < 0 && has(n, kNet)) {
            p.net = col;
            continue;
        }
        if (p.cost < 0 && has(n, kCost)) {
            p.cost = col;
            continue;
        }
        if (has(n, kBonus)) p.bonus.push_back(col);
        else if (has(n, kAllow)) p.allow.push_back(col);
        else if (has(n, kComp)) p.comp.push_back(col);
        else p.fallback.push_back(col);
    }
    return p;
}

std::vector<Person> people_of(RowSpan rows, const FieldMapping& res) {
    std::vector<Person> out;
    const std::size_t h = ops::header_row_of(res);
    const HeaderLine head = header_line(rows, h);
    const ColumnPlan p = plan_columns(rows, head, h);

    int name_col = intake::column_of(res, "emp_name");
    for (std::size_t i = 0; name_col < 0 && i < head.names.size(); ++i)
        if (text::contains(head.names[i], "姓名")) name_col = static_cast<int>(i);
    if (name_col < 0) name_col = 0;

    for (std::size_t r = first_data_row(res, head); r < rows.size(); ++r) {
        const Row& row = rows[r];
        if (row.size() <= static_cast<std::size_t>(name_col)) continue;
        std::string name = ops::trimmed(row[static_cast<std::size_t>(name_col)]);
        const std::string bare = text::remove_space(name);
        if (bare.empty() || is_one_of(bare, kTotalNames)) continue;

        Person x;
        x.name = std::move(name);
        x.bonus = sum_of(row, p.bonus);
        x.allow = sum_of(row, p.allow);
        const double comp = sum_of(row, p.comp), personal = sum_of(row, p.social), corp = sum_of(row, p.social_corp);
        x.deduct = sum_of(row, p.deduct);
        const double gross = ui::num(intake::field_cell(row, p.gross));
        x.gross = gross != 0 ? gross : comp + x.bonus + x.allow;
        if (x.gross == 0) x.gross = sum_of(row, p.fallback);
        x.social = personal + corp;
        // Undivided social insurance counts as employer cost: conservative, on the high side.
        const double computed = x.gross + (corp != 0 ? corp : x.social);
        const double cost = ui::num(intake::field_cell(row, p.cost));
        x.cost = cost != 0 ? cost : computed;
        if (x.cost < x.gross) x.cost = computed;
        const double net = ui::num(intake::field_cell(row, p.net));
        x.net = net != 0 ? net : x.gross - x.deduct - personal;
        if (x.gross > 0 || x.social > 0) out.push_back(std::move(x));
    }
    return out;
}

bool looks_broken(const std::vector<Person>& people) {
    if (people.empty()) return false;
    double top = people.front().cost;
    for (const Person& x : people) top = std::max(top, x.cost);
    return top >= ID_THRESHOLD;
}

namespace {

// The first one- or two-digit number followed, after optional blanks, by 月; -1 without.
int month_number(std::string_view name) {
    const std::u32string s = text::to_u32(text::ascii_digits(name));
    for (std::size_t i = 0; i < s.size();) {
        if (!(s[i] >= U'0' && s[i] <= U'9')) {
            ++i;
            continue;
        }
        std::size_t j = i;
        int v = 0;
        while (j < s.size() && s[j] >= U'0' && s[j] <= U'9') v = v * 10 + static_cast<int>(s[j++] - U'0');
        std::size_t k = j;
        while (k < s.size() && text::is_space(s[k])) ++k;
        if (j - i <= 2 && k < s.size() && s[k] == U'月') return v;
        i = j;
    }
    return -1;
}

}  // namespace

std::vector<MonthPeople> months_of(const std::vector<GroupSheet>& items) {
    struct Keyed {
        int key;
        MonthPeople m;
    };
    std::vector<Keyed> kept;
    for (const GroupSheet& g : items) {
        std::vector<Person> people;
        try {
            people = people_of(g.rows, g.mapping);
        } catch (const std::exception&) {
            continue;  // a sheet whose people cannot be computed is left out of the months
        }
        if (people.empty() || looks_broken(people)) continue;
        const std::string own = intake::own_sheet_name(g.sheet);
        const int m = month_number(own);
        kept.push_back({m < 0 ? 99 : m,
                        {m < 0 ? text::head(text::trim(own), 10) : std::to_string(m) + "月", std::move(people)}});
    }
    std::stable_sort(kept.begin(), kept.end(), [](const Keyed& a, const Keyed& b) { return a.key < b.key; });
    std::vector<MonthPeople> out;
    out.reserve(kept.size());
    for (Keyed& k : kept) out.push_back(std::move(k.m));
    return out;
}

namespace {

struct Totals {
    double gross = 0, social = 0, cost = 0, bonus = 0;
};
Totals totals_of(const std::vector<Person>& people) {
    Totals t;
    for (const Person& x : people) t.gross += x.gross, t.social += x.social, t.cost += x.cost, t.bonus += x.bonus;
    return t;
}

std::vector<Person> by_cost(std::vector<Person> people) {
    std::stable_sort(people.begin(), people.end(), [](const Person& a, const Person& b) { return a.cost > b.cost; });
    return people;
}

std::string num_span(double v) { return "<span class=\"num\">" + ui::fmt0(v) + "</span>"; }

std::string people_table(const std::vector<Person>& people) {
    std::vector<std::vector<std::string>> rows;
    rows.reserve(people.size());
    for (const Person& x : people)
        rows.push_back({ui::esc(x.name), num_span(x.gross), num_span(x.bonus), num_span(x.allow), num_span(x.social),
                        num_span(x.deduct), num_span(x.net), num_span(x.cost)});
    return ui::table({"姓名", "应发", "奖金绩效", "补贴", "社保公积金", "扣款", "实发", "企业总成本"}, rows);
}

const char* const kNote =
    "口径：表里有「应发/个税前」列就直接取该列，没有才把工资/奖金/补贴各项加起来；「实发」「公司成本」同理优先取表里现成的列。"
    "企业总成本 = 应发 + 公司承担社保；表里分不出个人/公司承担时按社保合计算，属保守偏高。"
    "身份证号、银行账号、天数、小计这类列不参与任何金额汇总。";

// The social-insurance conclusion; `who` leads the texts of the by-month form.
void social_alert(std::vector<ui::Alert>& out, const Totals& t, const std::string& who, bool months) {
    if (!(t.gross > 0)) return;
    if (t.social == 0) {
        out.push_back({"bad", "没有社保记录",
                       who + (months ? "这张表里" : "这份表里") +
                           "没有社保/公积金列。若确实未缴，属于用工合规风险，一旦员工投诉需补缴并可能加收滞纳金。"});
    } else if (t.social / t.gross < 0.08) {
        out.push_back({"warn", "社保占比偏低",
                       who + (months ? "社保公积金 " : "社保公积金合计 ") + ui::wan(t.social) +
                           (months ? " 万，仅占应发 " : " 万，仅占应发工资 ") + ops::pct1(t.social, t.gross) +
                           "%。通常企业侧负担在 25%~35% 之间；若按最低基数缴纳，存在补缴风险。"});
    } else {
        out.push_back({"good", "社保占比正常",
                       who + (months ? "社保公积金占应发 " : "社保公积金占应发工资 ") + ops::pct1(t.social, t.gross) + "%。"});
    }
}

std::string warn_body(const char* heading, const char* text) { return ui::alerts({{"warn", heading, text}}); }

std::string one_sheet_body(const std::vector<Person>& people, std::string_view company) {
    if (people.empty())
        return warn_body("没读到人员数据", "这份工资表的结构比较特别，暂时抽不出每个人的金额。可以把文件发给我们适配。");
    if (looks_broken(people))
        return warn_body("这份表的金额读不准，先不出结论",
                         "表里有些列（像身份证号、银行账号这类号码）无法和工资项区分开，硬算出来的金额会离谱到没法看。"
                         "可以把文件发给我们适配，或导一份「只含工资项」的表：姓名 + 应发/基本工资 + 奖金 + 社保公积金 + 扣款。");
    const Totals t = totals_of(people);
    const auto n = people.size();
    const std::vector<Person> sorted = by_cost(people);

    std::vector<ui::Kpi> kpis{{"在册人数", static_cast<double>(n), "人", "blue"},
                              {"应发合计", ui::wan(t.gross), "万元", "ink"},
                              {"企业总成本", ui::wan(t.cost), "万元", "warn"},
                              {"人均应发", ui::fmt0(t.gross / static_cast<double>(n)), "元/月", "ink"}};
    if (t.social != 0) kpis.push_back({"社保公积金", ui::wan(t.social), "万元", "ink"});

    std::vector<ui::Alert> alerts;
    social_alert(alerts, t, "", false);
    if (n >= 5 && t.cost > 0) {
        const double top3 = sorted[0].cost + sorted[1].cost + sorted[2].cost;
        if (top3 > t.cost / 2)
            alerts.push_back({"warn", "薪酬高度集中",
                              "成本最高的 3 人占了总人力成本的 " + ops::pct1(top3, t.cost) + "%。核心岗位依赖度高，建议考虑关键人风险。"});
    }
    if (t.gross > 0 && t.bonus / t.gross > 0.4)
        alerts.push_back({"warn", "浮动薪酬占比高",
                          "奖金绩效占应发 " + ops::pct1(t.bonus, t.gross) +
                              "%，固定与浮动比例失衡时，淡季人力成本压不下来、旺季又留不住人。"});

    std::vector<ui::RankItem> ranked;
    for (std::size_t i = 0; i < sorted.size() && i < 12; ++i)
        ranked.push_back({sorted[i].name, std::nearbyint(sorted[i].cost), "#2e5496"});

    std::string h;
    h += ui::title("人力成本体检", ui::esc(company) + " · " + std::to_string(n) + " 人 · 金额单位元");
    h += ui::kpi_row(kpis);
    if (!alerts.empty()) h += ui::title("老板必看的结论") + ui::alerts(alerts);
    h += ui::title("人力成本排行", "按企业总成本（应发 + 公司承担社保）");
    h += ui::rank(ranked, "元");
    h += ui::title("每个人的明细");
    h += people_table(sorted);
    h += ui::note(kNote);
    return h;
}

std::string months_body(const std::vector<MonthPeople>& months, std::string_view company) {
    if (months.empty())
        return warn_body("没读到人员数据", "这些工资表的结构比较特别，暂时抽不出每个人的金额。可以把文件发给我们适配。");
    if (months.size() == 1) return one_sheet_body(months.front().people, company);

    std::vector<Totals> tot;
    for (const MonthPeople& m : months) tot.push_back(totals_of(m.people));
    const MonthPeople &first = months.front(), &last = months.back();
    const Totals &tf = tot.front(), &tl = tot.back();
    const std::string span = first.label + "–" + last.label;
    double sum_cost = 0, lo = tot.front().cost, hi = tot.front().cost;
    for (const Totals& t : tot) sum_cost += t.cost, lo = std::min(lo, t.cost), hi = std::max(hi, t.cost);
    const std::string fl = ui::esc(first.label), ll = ui::esc(last.label);

    std::vector<ui::Kpi> kpis{{"覆盖月份", static_cast<double>(months.size()), "个月", "blue"},
                              {ll + "在册人数", static_cast<double>(last.people.size()), "人", "ink"},
                              {ll + "应发", ui::wan(tl.gross), "万元", "ink"},
                              {ll + "企业总成本", ui::wan(tl.cost), "万元", "warn"},
                              {"月均企业总成本", ui::wan(sum_cost / static_cast<double>(months.size())), "万元", "ink"}};

    std::vector<ui::Alert> alerts;
    if (tf.cost > 0) {
        const double change = (tl.cost - tf.cost) / tf.cost * 100;
        if (std::fabs(change) >= 5)
            alerts.push_back({change > 0 ? "warn" : "good", change > 0 ? "人力成本上升" : "人力成本下降",
                              ll + "的企业总成本 " + ui::wan(tl.cost) + " 万，比 " + fl + " " + (change > 0 ? "高" : "低") +
                                  " " + hj::fixed(std::fabs(change), 1) + "%（" + ui::wan(tf.cost) + " → " + ui::wan(tl.cost) +
                                  " 万）。"});
        else
            alerts.push_back({"good", "人力成本平稳",
                              ui::esc(span) + " 企业总成本在 " + ui::wan(lo) + "–" + ui::wan(hi) + " 万之间波动，没有失控。"});
    }
    if (first.people.size() != last.people.size())
        alerts.push_back({"warn", "在册人数变化",
                          fl + " " + std::to_string(first.people.size()) + " 人 → " + ll + " " +
                              std::to_string(last.people.size()) + " 人。人数变了而成本没同步变化时，要查是不是有人漏发或重复发。"});
    social_alert(alerts, tl, ll, true);

    std::vector<ui::MonthPoint> points;
    std::vector<std::vector<std::string>> month_rows;
    for (std::size_t i = 0; i < months.size(); ++i) {
        const Totals& t = tot[i];
        const double n = static_cast<double>(months[i].people.size());
        points.push_back({months[i].label, t.cost / 10000, t.gross == 0 ? 0 : t.social / t.gross});
        month_rows.push_back({ui::esc(months[i].label), num_span(n), num_span(t.gross), num_span(t.social),
                              num_span(t.cost), num_span(t.gross / n)});
    }

    // Person by month: names in order of first appearance, each month's cost summed per name.
    std::unordered_map<std::string, std::size_t> at;
    std::vector<std::string> names;
    std::vector<std::vector<double>> cost;
    for (std::size_t m = 0; m < months.size(); ++m)
        for (const Person& x : months[m].people) {
            auto [it, fresh] = at.try_emplace(x.name, names.size());
            if (fresh) {
                names.push_back(x.name);
                cost.emplace_back(months.size(), 0.0);
            }
            cost[it->second][m] += x.cost;
        }
    std::vector<std::pair<double, std::size_t>> order;
    order.reserve(names.size());
    for (std::size_t i = 0; i < names.size(); ++i) {
        double s = 0;
        for (double c : cost[i]) s += c;
        order.emplace_back(s, i);
    }
    std::stable_sort(order.begin(), order.end(), [](const auto& a, const auto& b) { return a.first > b.first; });
    std::vector<ui::Column> grid_cols{"姓名"};
    for (const MonthPeople& m : months) grid_cols.emplace_back(ui::esc(m.label));
    grid_cols.emplace_back("合计");
    std::vector<std::vector<std::string>> grid;
    grid.reserve(order.size());
    for (const auto& [total, i] : order) {
        std::vector<std::string> row{ui::esc(names[i])};
        for (double c : cost[i]) row.push_back(c == 0 ? "—" : num_span(c));
        row.push_back(num_span(total));
        grid.push_back(std::move(row));
    }

    std::string h;
    h += ui::title("人力成本体检", ui::esc(company) + " · " + ui::esc(span) + " 共 " + std::to_string(months.size()) +
                                       " 个月 · 金额单位元");
    h += ui::kpi_row(kpis);
    h += ui::title("老板必看的结论") + ui::alerts(alerts);
    h += ui::title("逐月人力成本", "柱=企业总成本（万元）· 线=社保占应发比例");
    h += ui::combo(points);
    h += ui::table({"月份", "在册人数", "应发(元)", "社保公积金(元)", "企业总成本(元)", "人均应发(元)"}, month_rows);
    h += ui::title("每个人的逐月成本", "（元 · 「—」= 当月这张表里没有这个人）");
    h += ui::table(grid_cols, grid);
    h += ui::title(ll + "每个人的明细");
    h += people_table(by_cost(last.people));
    h += ui::note(std::string(kNote) + "每张 sheet 当作一个月；月份取自 sheet 名。");
    return h;
}

std::string page_of(std::string_view company, const std::string& body) {
    return ui::page("由「" + ui::esc(company) + "」本地生成 · 人力成本", body);
}

}  // namespace

std::string build(RowSpan rows, const FieldMapping& res, std::string_view company) {
    return page_of(company, one_sheet_body(people_of(rows, res), company));
}

std::string build_months(const std::vector<GroupSheet>& items, std::string_view company) {
    return page_of(company, months_body(months_of(items), company));
}

Section section(RowSpan rows, const FieldMapping& res, std::string_view company) {
    return {"人力成本", one_sheet_body(people_of(rows, res), company)};
}

Section section_months(const std::vector<GroupSheet>& items, std::string_view company) {
    return {"人力成本", months_body(months_of(items), company)};
}

}  // namespace hj::dash::payroll
