#!/usr/bin/python3
"""Writes the operational benchmark as files: a 200,000-line voucher journal and a payroll
workbook of 5,000 people x 12 monthly sheets (the layouts of bench_ops). Usage: make_files.py DIR"""
import sys, datetime
from openpyxl import Workbook
out = sys.argv[1]
wb = Workbook(write_only=True)
ws = wb.create_sheet("凭证序时簿")
ws.append(["日期", "凭证字号", "摘要", "科目", "借方金额", "贷方金额", "制单人"])
subjects = [("6602 管理费用-办公费", "1002 银行存款"), ("1403 原材料", "2202 应付账款"),
            ("1122 应收账款", "6001 主营业务收入"), ("22210101 应交税费-应交增值税-进项税额", "1002 银行存款")]
v = 0; n = 1
while n <= 200000:
    amt = 100 + (v * 7919) % 50000
    s = subjects[v % 4]
    ws.append([datetime.date(2024, 1 + v % 12, 1 + v % 28), "记-%d" % v, "业务", s[0], amt, None, "李会计" if v % 3 else "王出纳"])
    ws.append([None, None, "业务", s[1], None, amt, None])
    v += 1; n += 2
wb.save(out + "/凭证序时簿_2024.xlsx")
wb = Workbook(write_only=True)
for m in range(1, 13):
    ws = wb.create_sheet("%d月" % m)
    ws.append(["某某制造有限公司2024年%d月工资表" % m])
    ws.append(["序号", "姓名", "部门", "身份证号", "出勤天数", "基本工资", "岗位津贴", "绩效奖金", "应发工资", "养老保险(个人)",
               "医疗保险(个人)", "住房公积金(个人)", "养老保险(单位)", "医疗保险(单位)", "代扣个税", "实发工资", "银行卡号"])
    for i in range(5000):
        base = 4000 + (i * 937) % 9000 + m * 10; allow = 300; bonus = (i * 311) % 3000; gross = base + allow + bonus
        ws.append([i + 1, "员工%d" % i, "销售部" if i % 2 else "生产部", "11010119900101%d" % (1000 + i % 9000), 21.75, base, allow,
                   bonus, gross, base * 0.08, base * 0.02, base * 0.07, base * 0.16, base * 0.08, gross * 0.01, gross * 0.82,
                   "%d" % (6222020000000000000 + i)])
    ws.append([None, "合计"])
wb.save(out + "/工资表_2024.xlsx")
