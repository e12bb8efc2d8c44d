// Writes dashboard pages for the browser tests and for looking at the design system:
//   render_ui_sample <out-dir>
// tabs.html (every component over three tabs, tables fit for sorting and the tables
// export, typed-in fields), single.html (one body, no tab bar, no table) and bare.html
// (a plain page finished with the floating home bar).
#include <fstream>
#include <iostream>

#include "dashboards/ui.hpp"

namespace ui = hj::dash::ui;

namespace {

// Binary mode writes the UTF-8 text byte for byte. A stream that failed to open or write throws,
// and main does not catch it, so a missing output folder ends the program rather than returning a
// status.
void write(const std::string& path, const std::string& text) {
    std::ofstream out(path, std::ios::binary);
    out << text;
    if (!out) throw std::runtime_error("cannot write " + path);
}

// Body of the first tab: calls to the chart and card builders with values chosen to reach their
// edge cases, joined into one HTML string.
std::string overview() {
    // A KPI value is either a number or ready-made text; 12345678.0 / 1e4 passes the unrounded
    // 1234.5678 in 万元.
    std::string h = ui::kpi_row({{"营业收入", 12345678.0 / 1e4, "万元", "blue"},
                                 {"毛利率", std::string("31.2%"), "较上月 +1.4pt", "good"},
                                 {"应收逾期", 238.4, "万元", "warn"},
                                 {"现金可撑", std::string("2.1"), "个月", "bad"},
                                 {"员工人数", 86.0, "人", "ink"}});
    h += ui::alerts({{"bad", "现金偏紧：", "按近三个月平均支出，账上资金可支撑约 2.1 个月。"},
                     {"warn", "客户集中：", "前三大客户占销售额 62%。"},
                     {"good", "回款改善：", "本月回款率 94%，高于上月。"}});
    // The two-column wrapper opened here closes only after the second column below, so the combo
    // and the donut sit side by side.
    h += "<div class=\"two\"><div>" + ui::title("月度销售与毛利率", "柱：销售额（元） · 线：毛利率");
    // Each point is a month label, a bar amount in yuan and a margin ratio between 0 and 1 for the
    // line.
    h += ui::combo({{"2024-01", 820000, 0.28},
                    {"2024-02", 610000, 0.31},
                    {"2024-03", 930000, 0.27},
                    {"2024-04", 1040000, 0.33},
                    {"2024-05", 990000, 0.35},
                    {"2024-06", 1210000, 0.30}});
    h += "</div><div>" + ui::title("销售构成", "按产品线");
    // One label carries a script tag and one slice is zero, both edge cases for the page to show.
    h += ui::donut({{520, "#2e5496", "工业阀门"}, {310, "#2f8f4e", "管件"}, {120, "#c98a00", "<script>x</script>配件"},
                    {0, "#cc2b2b", "维修服务"}});
    h += "</div></div>";
    h += ui::title("客户销售额排名", "前五名 · 万元");
    // A long name, a negative value and a zero value are the ranking's edge cases; the last
    // argument is the unit text.
    h += ui::rank({{"上海申华机电有限公司", 412.3, "#2e5496"},
                   {"苏州工业园区某某精密制造有限责任公司", 288.0, "#2e5496"},
                   {"杭州远达", 97.5, "#2e5496"},
                   {"退货冲减", -40.0, "#cc2b2b"},
                   {"零星客户", 0, "#6b7688"}},
                  "万");
    h += ui::title("应收账龄结构");
    // Each row's segments add up to 100: 55+30+15 and 90+10.
    h += ui::stacked_rows({{"上海申华", "412.3 万", {{55, "#2f8f4e"}, {30, "#c98a00"}, {15, "#cc2b2b"}}},
                           {"杭州远达", "97.5 万", {{90, "#2f8f4e"}, {10, "#c98a00"}}}});
    h += ui::title("费用预算使用");
    h += ui::gauge(72.5, "已用 72.5%");
    h += ui::note("金额来自销售明细表；<span class=\"badge b-warn\">估算</span> 毛利按成本列计算。");
    return h;
}

std::string customers() {
    // Rows mix a thousands separator, negative figures, an empty cell and a Latin name, and 97.5
    // appears twice, so sorting meets text, signs and ties.
    std::string h = ui::title("客户明细 <span class=\"tag\">Top 6</span>", "可点表头排序");
    h += ui::table({"客户", "销售额（万元）", "毛利率", "最近下单", {"备注", false}},
                   {{"杭州远达", "97.5", "12.0%", "2024-05-30", "—"},
                    {"上海申华机电有限公司", "1,204.3", "31.5%", "2024-06-12", "<span class=\"neg\">回款慢</span>"},
                    {"北京恒通", "-40.0", "-3.2%", "2024-02-01", ""},
                    {"阿坝藏药", "5.0", "8.0%", "2024-06-01", "新客户"},
                    {"重庆渝达", "350.0", "22.1%", "2023-12-20", "—"},
                    {"Zebra Ltd", "97.5", "19.9%", "2024-04-18", "外销"}});
    // A hand-written table with an input, a checkbox, a select and a textarea in its cells, plus a
    // th-only subtotal row inside tbody, for exporting typed-in fields.
    h += "<div class=\"card\">" + ui::title("本月目标", "可填写") +
         "<div class=\"tbl-wrap\"><table><thead><tr><th data-i=\"0\">项目</th><th data-i=\"1\">目标</th>"
         "<th class=\"na\" data-i=\"2\">已确认</th></tr></thead><tbody>"
         "<tr><td>销售额</td><td><input class=\"goal\" value=\"100\"></td><td><input type=\"checkbox\" class=\"ok\"></td></tr>"
         "<tr><td>回款</td><td><select class=\"pick\"><option>90%</option><option>95%</option></select></td>"
         "<td><textarea class=\"memo\">无</textarea></td></tr>"
         "<tr><th>小计</th><th>—</th><th>—</th></tr>"
         "</tbody></table></div></div>";
    // Tables the export leaves out or treats as one: no body rows, nested in a cell.
    h += ui::table({"空表"}, {});
    h += ui::table({"外层", "内层"}, {{"甲", "<table><tbody><tr><td>嵌套</td></tr></tbody></table>"}});
    return h;
}

std::string stock() {
    return ui::kpi_row({{"库存金额", 5432.1, "万元", "blue"}, {"呆滞占比", std::string("18%"), "", "warn"}, {"SKU", 1280.0, "个", "ink"}}) +
           ui::table({"物料", "数量"}, {{"阀体", "1,200"}, {"法兰", "80"}});
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::cerr << "usage: render_ui_sample <out-dir>\n";
        return 2;
    }
    std::string dir = argv[1];
    // The title holds raw angle brackets. The tabs are (name, body) pairs in display order, and
    // with_home_bar wraps every page last.
    write(dir + "/tabs.html", ui::with_home_bar(ui::page_tabs("上海<申华>机电有限公司 · 2024年1-6月",
                                                              {{"总览", overview()}, {"客户", customers()}, {"库存", stock()}})));
    write(dir + "/single.html", ui::with_home_bar(ui::page("识别结果", ui::note("没有可分析的数据。"))));
    // A whole document written by hand instead of by page, so the home bar is added to markup the
    // builders never made.
    write(dir + "/bare.html",
          ui::with_home_bar("<!DOCTYPE html><html><head><meta charset=\"utf-8\"></head><body><h1>识别结果</h1>"
                            "<p><input id=\"fig\" value=\"0\"></p></body></html>"));
    return 0;
}
