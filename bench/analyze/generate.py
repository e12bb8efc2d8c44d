#!/usr/bin/python3
"""Writes the dashboard benchmark inputs into a folder: a sales ledger of 200,000 lines
with costs, a bank statement of 50,000 lines, a receivables aging list and an inventory
list (.xlsx each). Seeded, so every run measures the same data; files already there are
kept."""
import random
import sys
from datetime import date, timedelta
from pathlib import Path

from openpyxl import Workbook

SALES_LINES = 200_000
BANK_LINES = 50_000
CUSTOMERS = 400
PRODUCTS = 300
COMPANY = "上海衡测制造有限公司"


def names(rnd, n, suffix):
    out, seen = [], set()
    while len(out) < n:
        s = "".join(rnd.choice("甲乙丙丁戊己庚辛壬癸金木水火土日月星辰山川") for _ in range(3)) + suffix
        if s not in seen:
            seen.add(s)
            out.append(s)
    return out


def save(rows, path, title):
    wb = Workbook(write_only=True)
    ws = wb.create_sheet(title)
    for r in rows:
        ws.append(r)
    wb.save(path)


def main(out: Path) -> None:
    rnd = random.Random(6101)
    out.mkdir(parents=True, exist_ok=True)
    customers = names(rnd, CUSTOMERS, "有限公司")
    products = ["%s-%03d" % (rnd.choice(["Q235", "6063", "PP", "H13", "ABS"]), i) for i in range(PRODUCTS)]
    start = date(2024, 1, 1)

    sales = out / f"销售明细_{COMPANY}_2024.xlsx"
    if not sales.exists():
        def rows():
            yield ["日期", "客户", "牌号", "数量", "销售单价", "销售金额", "成本单价", "成本金额", "毛利"]
            for _ in range(SALES_LINES):
                d = start + timedelta(days=rnd.randrange(366))
                qty = rnd.randrange(1, 200)
                price = round(rnd.uniform(20, 900), 2)
                cost = round(price * rnd.uniform(0.6, 0.95), 2)
                yield [d, rnd.choice(customers), rnd.choice(products), qty, price, round(qty * price, 2), cost,
                       round(qty * cost, 2), round(qty * (price - cost), 2)]
        save(rows(), sales, "销售明细")

    bank = out / f"银行流水_{COMPANY}_2024.xlsx"
    if not bank.exists():
        def rows():
            yield ["交易日期", "摘要", "收入金额", "支出金额", "余额", "对方户名"]
            balance = 5_000_000.0
            for i in range(BANK_LINES):
                d = start + timedelta(days=i * 366 // BANK_LINES)
                if rnd.random() < 0.55:
                    amt = round(rnd.uniform(1000, 90000), 2)
                    balance += amt
                    yield [d, "货款", amt, None, round(balance, 2), rnd.choice(customers)]
                else:
                    amt = round(rnd.uniform(500, 80000), 2)
                    balance -= amt
                    yield [d, rnd.choice(["采购付款", "工资", "税费", "房租"]), None, amt, round(balance, 2),
                           rnd.choice(customers)]
        save(rows(), bank, "账户明细")

    ar = out / f"应收账龄_{COMPANY}_2024.xlsx"
    if not ar.exists():
        def rows():
            yield ["客户名称", "应收余额", "超期金额", "21天以上", "信用额度", "近一年超期"]
            for c in customers:
                bal = round(rnd.uniform(0, 2_000_000), 2)
                over = round(bal * rnd.choice([0, 0, 0.1, 0.3, 0.8]), 2)
                yield [c, bal, over, round(over * 0.5, 2), rnd.choice([500000, 1000000, 3000000]), rnd.randrange(0, 12)]
        save(rows(), ar, "应收账龄")

    stock = out / f"库存表_{COMPANY}_2024.xlsx"
    if not stock.exists():
        def rows():
            yield ["存货名称", "库存数量", "库存金额", "单价", "入库日期"]
            for p in products:
                qty = rnd.randrange(0, 5000)
                unit = round(rnd.uniform(10, 700), 2)
                yield [p, qty, round(qty * unit, 2), unit, start + timedelta(days=rnd.randrange(720))]
        save(rows(), stock, "库存")


if __name__ == "__main__":
    main(Path(sys.argv[1] if len(sys.argv) > 1 else "/tmp/hj-bench-analyze"))
