// Writes the benchmark workbooks: a 200,000-row x 10-column invoice list, and a sheet
// that declares the whole grid (A1:XFD1048576) but holds 30 rows.
// usage: gen_invoices OUT_DIR
#include <xlsxwriter.h>

#include <cstdio>
#include <string>

namespace {

int invoices(const std::string& path) {
    lxw_workbook* wb = workbook_new(path.c_str());
    lxw_worksheet* ws = workbook_add_worksheet(wb, "发票明细");
    lxw_format* date = workbook_add_format(wb);
    format_set_num_format(date, "yyyy-mm-dd");
    const char* head[] = {"发票代码", "发票号码", "开票日期", "购方名称", "销方名称",
                          "商品名称", "数量", "单价", "金额", "税额"};
    for (int c = 0; c < 10; ++c) worksheet_write_string(ws, 0, static_cast<lxw_col_t>(c), head[c], nullptr);
    char buf[64];
    for (lxw_row_t r = 1; r <= 200000; ++r) {
        std::snprintf(buf, sizeof buf, "31000%05u", r % 977);
        worksheet_write_string(ws, r, 0, buf, nullptr);
        worksheet_write_number(ws, r, 1, 20000000 + r, nullptr);
        lxw_datetime dt = {2024, static_cast<int>(r % 12 + 1), static_cast<int>(r % 28 + 1), 0, 0, 0};
        worksheet_write_datetime(ws, r, 2, &dt, date);
        std::snprintf(buf, sizeof buf, "购方客户%u有限公司", r % 1931);
        worksheet_write_string(ws, r, 3, buf, nullptr);
        std::snprintf(buf, sizeof buf, "销方供应商%u有限公司", r % 211);
        worksheet_write_string(ws, r, 4, buf, nullptr);
        std::snprintf(buf, sizeof buf, "商品%u", r % 503);
        worksheet_write_string(ws, r, 5, buf, nullptr);
        worksheet_write_number(ws, r, 6, r % 50 + 1, nullptr);
        worksheet_write_number(ws, r, 7, (r % 9973) / 7.0, nullptr);
        worksheet_write_number(ws, r, 8, (r % 9973) * 1.13, nullptr);
        worksheet_write_number(ws, r, 9, (r % 9973) * 0.13, nullptr);
    }
    return workbook_close(wb) == LXW_NO_ERROR ? 0 : 1;
}

// libxlsxwriter computes the used range itself, so the declared whole grid is made by
// writing one styled blank cell at XFD1048576 and then 30 real rows.
int declared_full(const std::string& path) {
    lxw_workbook* wb = workbook_new(path.c_str());
    lxw_worksheet* ws = workbook_add_worksheet(wb, "明细");
    lxw_format* f = workbook_add_format(wb);
    format_set_bold(f);
    for (lxw_row_t r = 0; r < 30; ++r)
        for (lxw_col_t c = 0; c < 8; ++c) worksheet_write_number(ws, r, c, r * 8 + c, nullptr);
    worksheet_write_blank(ws, 1048575, 16383, f);
    return workbook_close(wb) == LXW_NO_ERROR ? 0 : 1;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fputs("usage: gen_invoices OUT_DIR\n", stderr);
        return 2;
    }
    std::string dir = argv[1];
    return invoices(dir + "/invoices_200k.xlsx") | declared_full(dir + "/declared_full_30_rows.xlsx");
}
