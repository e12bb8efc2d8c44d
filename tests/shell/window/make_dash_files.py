#!/usr/bin/python3
"""Client files for the dashboard window test, as a new user would bring them:
a sales ledger and a bank statement (openpyxl workbooks) and a staff phone list that is
not financial. With --big N, a sales ledger of N rows saved as an HTML table under an
.xls name (the way many ERP systems export), for an analysis that takes a while."""
import datetime
import random
import sys

from openpyxl import Workbook

CUSTOMERS = ["华东精密机械有限公司", "苏州恒远电子有限公司", "上海申达贸易有限公司", "杭州青禾食品有限公司",
             "宁波港城物流有限公司", "无锡博创科技有限公司"]
PRODUCTS = [("PP-T30S", 8600.0, 7450.0), ("PE-7042", 9100.0, 8020.0), ("ABS-757", 12800.0, 11350.0),
            ("PC-2805", 16500.0, 14900.0)]


def sales_rows(n, seed=7):
    rnd = random.Random(seed)
    day = datetime.date(2024, 1, 2)
    for i in range(n):
        product, price, cost = PRODUCTS[i % len(PRODUCTS)]
        qty = rnd.randint(1, 40)
        yield (day + datetime.timedelta(days=i % 360), CUSTOMERS[rnd.randrange(len(CUSTOMERS))], product, qty, price,
               round(qty * price, 2), round(qty * cost, 2))


SALES_HEAD = ["日期", "客户名称", "商品名称", "数量", "销售单价", "销售金额", "成本金额"]


def write_sales(path):
    wb = Workbook()
    ws = wb.active
    ws.title = "销售明细"
    ws.append(SALES_HEAD)
    for row in sales_rows(240):
        ws.append(list(row))
    wb.save(path)


def write_bank(path):
    wb = Workbook()
    ws = wb.active
    ws.title = "银行流水"
    ws.append(["交易日期", "摘要", "收入金额", "支出金额", "余额", "对方户名"])
    rnd = random.Random(11)
    balance = 1_500_000.0
    day = datetime.date(2024, 1, 3)
    for i in range(180):
        income = round(rnd.uniform(20000, 180000), 2) if i % 3 == 0 else None
        spend = None if income else round(rnd.uniform(5000, 90000), 2)
        balance = round(balance + (income or 0) - (spend or 0), 2)
        ws.append([day + datetime.timedelta(days=i * 2), "货款" if income else "采购付款", income, spend, balance,
                   CUSTOMERS[i % len(CUSTOMERS)]])
    wb.save(path)


def write_phone_list(path):
    wb = Workbook()
    ws = wb.active
    ws.title = "通讯录"
    ws.append(["姓名", "部门", "手机", "邮箱"])
    for i, name in enumerate(["王芳", "李强", "张伟", "刘洋", "陈静", "杨磊", "赵敏", "黄涛"]):
        ws.append([name, ["行政部", "技术部", "市场部"][i % 3], "1390000%04d" % i, "staff%d@example.com" % i])
    wb.save(path)


def write_big_sales(path, n):
    with open(path, "w", encoding="utf-8") as f:
        f.write('<html><head><meta charset="utf-8"></head><body><table>\n<tr>')
        f.write("".join("<td>%s</td>" % h for h in SALES_HEAD) + "</tr>\n")
        for d, c, p, q, pr, amt, cost in sales_rows(n):
            f.write("<tr><td>%s</td><td>%s</td><td>%s</td><td>%d</td><td>%.2f</td><td>%.2f</td><td>%.2f</td></tr>\n"
                    % (d.isoformat(), c, p, q, pr, amt, cost))
        f.write("</table></body></html>\n")


if __name__ == "__main__":
    out = sys.argv[1]
    if len(sys.argv) > 3 and sys.argv[2] == "--big":
        write_big_sales(out + "/大额销售明细_2024.xls", int(sys.argv[3]))
    else:
        write_sales(out + "/销售明细_2024.xlsx")
        write_bank(out + "/银行流水_2024.xlsx")
        write_phone_list(out + "/员工通讯录.xlsx")
