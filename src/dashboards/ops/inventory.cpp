#include "dashboards/ops/inventory.hpp"

#include <algorithm>

#include "core/text.hpp"
#include "dashboards/ops/sheet.hpp"

namespace hj::dash::inventory {

AgingCols aging_cols(RowSpan rows, std::size_t header_row) {
    AgingCols out;
    if (header_row >= rows.size()) return out;
    out.within30 = intake::group_column(rows[header_row], "库存表", "amount_within30");
    out.within45 = intake::group_column(rows[header_row], "库存表", "amount_within45");
    return out;
}

double over60_of(const Row& row, double amount, const AgingCols& cols) {
    const double young = ui::num(intake::field_cell(row, cols.within30)) + ui::num(intake::field_cell(row, cols.within45));
    return std::max(0.0, amount - young);
}

Stock stock_of(RowSpan rows, const FieldMapping& res) {
    Stock s;
    const AgingCols cols = aging_cols(rows, ops::header_row_of(res));
    s.aging = cols.any();
    const int c_name = intake::column_of(res, "inv_product"), c_qty = intake::column_of(res, "inv_qty"),
              c_amt = intake::column_of(res, "inv_amount"), c_cost = intake::column_of(res, "inv_cost");
    for (std::size_t r : intake::record_rows(rows, res)) {
        const Row& row = rows[r];
        Item it;
        it.name = ops::trimmed(intake::field_cell(row, c_name));
        it.qty = ui::num(intake::field_cell(row, c_qty));
        it.amt = ui::num(intake::field_cell(row, c_amt));
        if (it.amt == 0) it.amt = it.qty * ui::num(intake::field_cell(row, c_cost));
        if (it.name.empty() || it.amt == 0) continue;
        if (s.aging) it.over60 = over60_of(row, it.amt, cols);
        s.items.push_back(std::move(it));
    }
    std::stable_sort(s.items.begin(), s.items.end(), [](const Item& a, const Item& b) { return a.amt > b.amt; });
    for (std::size_t i = 0; i < s.items.size(); ++i) {
        s.total += s.items[i].amt;
        s.over60 += s.items[i].over60;
        if (i < 5) s.top5 += s.items[i].amt;
    }
    return s;
}

namespace {

std::string body(const Stock& s, std::string_view company) {
    std::vector<ui::Kpi> kpis{{"总库存占款", ui::wan(s.total), "万元", "warn"},
                              {"品类数", static_cast<double>(s.items.size()), "类", "ink"}};
    if (s.aging) {
        kpis.push_back({"库龄60天+", ui::wan(s.over60), "万元", "bad"});
        kpis.push_back({"60天+占比", ops::whole_pct(s.over60, s.total), "%", "bad"});
    } else {
        kpis.push_back({"前5大占款", ui::wan(s.top5), "万元", "warn"});
        kpis.push_back({"前5占比", ops::whole_pct(s.top5, s.total), "%", "warn"});
    }

    std::vector<ui::Alert> alerts;
    if (!s.items.empty()) {
        const Item& top = s.items.front();
        std::string t = "「" + ui::esc(text::head(top.name, 16)) + "」占用库存 " + ui::wan(top.amt) + "万";
        if (s.total != 0) t += "，占总库存 " + ops::whole_pct(top.amt, s.total) + "%";
        alerts.push_back({"warn", "占款集中", t + "，注意周转与呆滞。"});
    }
    if (s.aging && s.total != 0 && s.over60 / s.total >= 0.5)
        alerts.push_back({"warn", "库存沉淀",
                          "库存 " + ui::wan(s.total) + "万里有 " + ops::whole_pct(s.over60, s.total) + "%（" +
                              ui::wan(s.over60) + "万）库龄偏长（60天+），压着现金，对呆滞品类清理促销、把死钱换活钱。"});
    else
        alerts.push_back({"warn", "压现金", "库存共占用 " + ui::wan(s.total) + "万现金，定期清理慢动销品类、把死钱换活钱。"});

    std::vector<ui::RankItem> ranked;
    for (std::size_t i = 0; i < s.items.size() && i < 15; ++i)
        ranked.push_back({text::head(s.items[i].name, 18), s.items[i].amt / 10000, "var(--warn)"});

    std::vector<std::vector<std::string>> rows;
    for (std::size_t i = 0; i < s.items.size() && i < 25; ++i) {
        const Item& it = s.items[i];
        std::vector<std::string> row{ui::esc(text::head(it.name, 24)), ui::wan(it.amt), ui::fmt(it.qty)};
        if (s.aging) {
            row.push_back(ui::wan(it.over60));
            if (it.amt == 0) {
                row.push_back("0%");
            } else {
                std::string share = ops::whole_pct(it.over60, it.amt) + "%";
                row.push_back(it.over60 / it.amt >= 0.8 ? "<span class=\"neg\">" + share + "</span>" : share);
            }
        } else {
            row.push_back(s.total == 0 ? "0%" : ops::pct1(it.amt, s.total) + "%");
        }
        rows.push_back(std::move(row));
    }
    std::vector<ui::Column> cols{{"品类", false}, "库存金额", "数量"};
    if (s.aging) {
        cols.emplace_back("60天+金额");
        cols.emplace_back("60天+占比");
    } else {
        cols.emplace_back("占比");
    }

    std::string h;
    h += ui::title("库存库龄", ui::esc(company) + " · " + std::to_string(s.items.size()) + " 个品类 · 占款 " +
                                   ui::wan(s.total) + "万");
    h += ui::kpi_row(kpis);
    h += ui::title("库存体检结论 · 老板必看");
    h += ui::alerts(alerts);
    h += ui::title("库存占款排行 TOP15", "（万元）");
    h += ui::rank(ranked, "万");
    h += ui::title("库存占款明细 TOP25", "（红=60天+占比≥80% 呆滞风险 · 点表头可排序）");
    h += ui::table(cols, rows);
    return h;
}

}  // namespace

std::string build(RowSpan rows, const FieldMapping& res, std::string_view company) {
    return ui::page("由「" + ui::esc(company) + "」库存表本地生成 · 库存库龄视图", body(stock_of(rows, res), company));
}

Section section(RowSpan rows, const FieldMapping& res, std::string_view company) {
    return {"库存库龄", body(stock_of(rows, res), company)};
}

}  // namespace hj::dash::inventory
