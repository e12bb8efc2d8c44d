#!/usr/bin/python3
"""Writes the benchmark workbook: 200,000 invoice lines x 10 columns as BIFF8, split over
sheets of at most 65,536 rows each (one header row per sheet)."""
import os
import random
import sys

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "tests", "fixtures", "xls"))
import biff_writer  # noqa: E402

ROWS = 200_000
PER_SHEET = 65_535  # data rows, under the header row
HEADER = ["发票代码", "发票号码", "开票日期", "购方名称", "销方名称", "金额", "税率", "税额", "价税合计", "备注"]


def main():
    rnd = random.Random(20240101)
    buyers = [f"购方客户{i:04d}有限公司" for i in range(800)]
    sellers = [f"Supplier {i:04d} Trading Co., Ltd." for i in range(600)]
    notes = ["", "运费", "服务费", "货物销售", "技术服务 2024", "退货冲红"]
    lines = []
    for i in range(ROWS):
        amount = round(rnd.uniform(-5000, 500000), 2)
        rate = rnd.choice([0.13, 0.09, 0.06, 0.03])
        tax = round(amount * rate, 2)
        lines.append([f"{3100000000 + i // 50}", f"{10000000 + i:08d}", 45292 + rnd.randrange(0, 366),
                      rnd.choice(buyers), rnd.choice(sellers), amount, rate, tax, round(amount + tax, 2),
                      rnd.choice(notes)])
    sheets = []
    for k in range(0, ROWS, PER_SHEET):
        sheets.append((f"发票{len(sheets) + 1}", [HEADER] + lines[k:k + PER_SHEET], 0))
    biff_writer.write_xls(sys.argv[1], sheets)


if __name__ == "__main__":
    main()
