#!/usr/bin/python3
"""--inspect on workbooks written by an independent writer (openpyxl): the sheets a user
loads, with title rows, a two-line header, a total row, an explanatory sheet and an empty
sheet. Recognition and record counts are checked against what openpyxl reads back.
Usage: inspect_readback.py PATH_TO_hengjian"""
import datetime
import json
import os
import subprocess
import sys
import tempfile

import openpyxl


def build(path):
    wb = openpyxl.Workbook()
    bank = wb.active
    bank.title = "流水"
    bank.append(["某某有限公司"])
    bank.append(["查询条件：2023年1月1日至2023年12月31日"])
    bank.append([])
    bank.append(["交易日期", "摘要", "收入金额", "支出金额", "余额", "对方户名"])
    bal = 1000.0
    for i in range(50):
        inc, out = (100.0 + i, None) if i % 2 == 0 else (None, 40.0 + i)
        bal += (inc or 0) - (out or 0)
        bank.append([datetime.datetime(2023, 1 + i % 12, 1 + i % 28), "货款", inc, out, bal, "客户%d" % (i % 7)])
    bank.append(["合计", None, 1.0, 1.0, None, None])

    tb = wb.create_sheet("科目余额")
    tb.append(["科目编码", "科目名称", "期初余额", "本期发生", None, "期末余额"])
    tb.append([None, None, None, "借方", "贷方", None])
    for i in range(12):
        tb.append(["1%03d" % i, "科目%d" % i, 10.0 * i, 5.0, 2.5, 10.0 * i + 2.5])
    tb.append([None, "本期合计", 0, 60.0, 30.0, 0])

    note = wb.create_sheet("说明")
    note["A1"] = "本文件由系统导出，仅供内部使用"
    wb.create_sheet("空白")
    wb.save(path)


def fields(sheet):
    return sorted(m[0] for m in sheet["mapping"])


def main():
    exe = sys.argv[1]
    failures = []
    with tempfile.TemporaryDirectory() as tmp:
        path = os.path.join(tmp, "银行流水.xlsx")
        build(path)
        run = subprocess.run([exe, "--inspect", path], capture_output=True, text=True)
        if run.returncode != 0:
            sys.exit("--inspect failed (%d): %s" % (run.returncode, run.stderr))
        out = json.loads(run.stdout)
        sheets = {s["name"]: s for s in out["files"][0]["sheets"]}
        wb = openpyxl.load_workbook(path, read_only=True)
        raw = {ws.title: [r for r in ws.iter_rows(values_only=True)] for ws in wb.worksheets}

        def expect(what, got, want):
            if got != want:
                failures.append("%s: got %r, want %r" % (what, got, want))

        expect("sheets listed", sorted(sheets), sorted(["流水", "科目余额", "说明"]))
        bank = sheets["流水"]
        expect("bank rows", bank["rows"], len(raw["流水"]))
        expect("bank type", bank["type"], "银行对账单")
        expect("bank header", (bank["header_row"], bank["data_start"]), (3, 4))
        expect("bank fields", fields(bank), ["balance", "bank_date", "counterparty", "credit", "debit", "summary"])
        data = [r for r in raw["流水"][4:] if r[0] != "合计"]
        expect("bank records", bank["records"], len(data))

        tb = sheets["科目余额"]
        expect("trial balance type", tb["type"], "科目余额表")
        expect("trial balance header", (tb["header_row"], tb["data_start"]), (1, 2))
        labels = {m[0]: m[2] for m in tb["mapping"]}
        expect("two-line labels", (labels.get("debit_amt"), labels.get("credit_amt")), ("本期发生借方", "本期发生贷方"))
        expect("trial balance records", tb["records"], len(raw["科目余额"]) - 3)

        note = sheets["说明"]
        expect("note type", note["type"], None)
        expect("note records", note["records"], 0)
        if "说明" not in run.stderr:
            failures.append("no reason given for the unrecognised sheet: %r" % run.stderr)
    if failures:
        sys.exit("\n".join(failures))
    print("ok")


main()
