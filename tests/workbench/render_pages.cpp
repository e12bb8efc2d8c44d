// Writes the workbench pages for the browser tests and screenshots:
//   render_pages <case.json> <out-dir>
// flow.html (no data), flow_data.html (a load with ledger and regression rows) and
// book.html (with a computed panel whose table exercises the page's sorting).
#include <fstream>
#include <iostream>
#include <sstream>

#include "workbench/components.hpp"
#include "workbench/views.hpp"

using namespace hj;
using namespace hj::workbench;

namespace {

void write(const std::string& path, const std::string& text) {
    std::ofstream out(path, std::ios::binary);
    out << text;
    if (!out) throw std::runtime_error("无法写入 " + path);
}

// Rows are tagged r1..r7 in their original order so a test can read the order back.
std::string sort_fixture() {
    std::vector<std::vector<std::string>> rows = {
        {"r1", "1,234.50", "12.34%", "北京", "2024-03-05", "甲"},
        {"r2", "-7.00", "3.5%", "上海", "2023-12-01", "乙"},
        {"r3", "—", "100.00%", "阿坝", "2024-01-09", "丙"},
        {"r4", "25笔", "12.34%", "重庆", "2024-03-05", "丁"},
        {"r5", "", "0.50%", "北京", "2024-11-30", "戊"},
        {"r6", "1,234.50", "-2.00%", "长沙", "2022-07-01", "己"},
        {"r7", "<b>300.00</b>", "12.34%", "Zebra", "2024-02-29", "庚"},
    };
    return table({"序", {"金额", "num"}, {"占比", "num"}, "城市", "日期", {"说明", "na"}}, rows, "sortfix") +
           note("排序测试表");
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 3) {
        std::cerr << "usage: render_pages <case.json> <out-dir>\n";
        return 2;
    }
    try {
        std::ifstream in(argv[1], std::ios::binary);
        std::stringstream ss;
        ss << in.rdbuf();
        Json c = Json::parse(ss.str());
        std::string dir = argv[2];
        write(dir + "/flow.html", render_flow(c));

        Dataset d;
        d.ledger = {{"进项发票2023.xlsx", "明细", "发票明细", 3, "0.96", ""},
                    {"余额表.xls", "Sheet1", "科目余额表", 2, "0.88", "表头在第 3 行"},
                    {"说明.xlsx", "封面", "未识别", 0, "", "无可识别表头"}};
        d.table_for("发票明细").resize(3);
        d.table_for("科目余额表").resize(2);
        d.errors = {"旧账.xls：文件已加密，未读取"};
        RegressionRows rows = {{"关联方采购占比", 0.3512, 0.3512, true},
                               {"采购发票行数", 12345, 12345, true},
                               {"独立第三方采购", 8800000.46, 8790000.00, false},
                               {"资产负债表不平金额", 0, std::nullopt, std::nullopt}};
        write(dir + "/flow_data.html", render_flow(c, &d, rows));

        Panels panels = {{"WP-K02", {"ok", sort_fixture(), {}}}, {"WP-G01", {"缺数据", note("缺少进项发票，无法计算转出率。"), {}}}};
        write(dir + "/book.html", render_book(c, panels));
    } catch (const std::exception& e) {
        std::cerr << e.what() << "\n";
        return 1;
    }
    return 0;
}
