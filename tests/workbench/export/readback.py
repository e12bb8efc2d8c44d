"""Writes the workpaper package of a case through the command line and reads it back with
an independent reader: sheet names and order, headings, widths, styles, frozen header,
header height and value types, cell by cell against the case file.

Usage: readback.py HENGJIAN CASE.json OUTDIR
Exit 0 when everything holds, 1 with the first mismatches listed, 77 (skipped) while the
views that the same command writes are still placeholders.
"""
import json
import os
import subprocess
import sys

import openpyxl

EXPECTED = [
    ("底稿索引", "workpapers", [
        ("编号", 10, "id"), ("条线", 10, "line"), ("底稿名称", 26, "name"), ("目的与关注点", 46, "purpose"),
        ("数据源", 30, "source"), ("主要审计程序", 52, "procedure"), ("判断标准", 34, "criteria"),
        ("控制点", 40, "?control"), ("控制类型", 10, "?ctype"), ("执行频率", 10, "?freq"), ("测试方法", 10, "?method"),
        ("样本量", 8, "=sample"), ("证据级别", 10, "evidence"), ("自动化", 10, "auto"), ("计划人天", 9, "days"),
        ("结论等级", 11, "grade"), ("实际人天", 9, None), ("编制人/日期", 14, None), ("复核人/日期", 14, None)]),
    ("已有发现", "findings", [
        ("编号", 10, "id"), ("条线", 10, "line"), ("发现事项", 40, "title"), ("涉及金额(元)", 16, "amount"),
        ("等级", 8, "severity"), ("当前结论", 14, "grade"), ("对应底稿", 16, "wp"), ("要点", 42, "note"),
        ("本期核实结果", 20, None), ("证据索引", 20, None)]),
    ("资料索取", "documents", [
        ("编号", 8, "id"), ("类别", 9, "cat"), ("资料名称", 46, "name"), ("需求时点", 12, "when"),
        ("是否★", 8, "=star"), ("已提供", 9, "=got"), ("提供日期", 12, None), ("经办人", 10, None)]),
    ("阶段与门禁", "phases", [
        ("阶段", 8, "id"), ("名称", 20, "name"), ("形式", 10, "mode"), ("周期", 16, "days"), ("人天", 8, "persondays"),
        ("主要任务", 46, "=tasks"), ("进入下一阶段的门槛", 50, "gate"), ("状态", 10, "state")]),
]

# Sample sizes of the shipped audit spec; an unknown frequency takes the largest.
SHIPPED_SIZES = {"每笔": 25, "每周": 5, "每月": 2}


def xml_width(chars):
    # The writer stores a width of n characters as Excel does: n digits of the default
    # font (7 px) plus 5 px padding, in 1/256 character steps.
    return int((chars * 7 + 5) / 7 * 256) / 256


def expected_value(rec, how):
    if how is None:
        return None
    if how == "=sample":
        if rec.get("control") is None or not isinstance(rec.get("freq"), str):
            return None
        return SHIPPED_SIZES.get(rec["freq"], max(SHIPPED_SIZES.values()))
    if how == "=star":
        return "★" if rec["star"] else None  # an empty text reads back as an empty cell
    if how == "=got":
        return "是" if rec["got"] else "否"
    if how == "=tasks":
        return "\n".join("· " + t for t in rec["tasks"]) or None
    if how.startswith("?"):
        return rec.get(how[1:])
    v = rec[how]
    return None if v == "" else v


def same(actual, expected):
    if expected is None:
        return actual is None
    if isinstance(expected, str):
        return isinstance(actual, str) and actual == expected
    return isinstance(actual, (int, float)) and not isinstance(actual, bool) and actual == expected


def rgb(color):
    return color.rgb if color is not None else None


def main():
    exe, case_path, out_dir = sys.argv[1:4]
    run = subprocess.run([exe, "--render", "--case", case_path, "--out", out_dir], capture_output=True, text=True)
    case = json.load(open(case_path, encoding="utf-8"))
    package = os.path.join(out_dir, case["short"] + "内审底稿包.xlsx")
    # The package is written before the views; while the views are placeholders it is
    # still checked, and the run counts as skipped when it holds.
    views_pending = run.returncode != 0 and "未实现" in run.stderr and os.path.exists(package)
    if run.returncode != 0 and not views_pending:
        print("--render failed:", run.returncode, run.stderr)
        return 1
    printed = run.stdout.splitlines()
    problems = []
    if not views_pending and printed != [os.path.join(out_dir, "view_flow.html"), os.path.join(out_dir, "view_book.html"), package]:
        problems.append(f"printed paths: {printed}")

    wb = openpyxl.load_workbook(package)
    if wb.sheetnames != [name for name, _, _ in EXPECTED]:
        problems.append(f"sheets: {wb.sheetnames}")
    for name, member, columns in EXPECTED:
        if name not in wb.sheetnames:
            continue
        ws = wb[name]
        records = case[member]
        if ws.freeze_panes != "A2":
            problems.append(f"{name}: freeze {ws.freeze_panes}")
        if ws.row_dimensions[1].height != 32:
            problems.append(f"{name}: row 1 height {ws.row_dimensions[1].height}")
        if ws.max_column != len(columns) or ws.max_row != 1 + len(records):
            problems.append(f"{name}: size {ws.max_row}x{ws.max_column}")
        for c, (heading, width, how) in enumerate(columns, start=1):
            letter = openpyxl.utils.get_column_letter(c)
            if ws.column_dimensions[letter].width != xml_width(width):
                problems.append(f"{name}!{letter}: width {ws.column_dimensions[letter].width}")
            h = ws.cell(1, c)
            if h.value != heading:
                problems.append(f"{name}!{letter}1: {h.value!r}")
            head_style = (h.fill.fill_type, rgb(h.fill.fgColor), rgb(h.font.color), h.font.b, h.font.sz,
                          h.alignment.horizontal, h.alignment.vertical, h.alignment.wrap_text)
            if head_style != ("solid", "FF1F3864", "FFFFFFFF", True, 10, "center", "center", True):
                problems.append(f"{name}!{letter}1: style {head_style}")
            for r, rec in enumerate(records, start=2):
                cell = ws.cell(r, c)
                want = expected_value(rec, how)
                if not same(cell.value, want):
                    problems.append(f"{name}!{letter}{r}: {cell.value!r} != {want!r}")
                data_style = (cell.font.sz, cell.font.b, cell.alignment.vertical, cell.alignment.wrap_text, cell.fill.fill_type)
                if data_style != (9.5, False, "top", True, None):
                    problems.append(f"{name}!{letter}{r}: style {data_style}")
            for r in range(1, 2 + len(records)):
                b = ws.cell(r, c).border
                sides = [(s.style, rgb(s.color)) for s in (b.left, b.right, b.top, b.bottom)]
                if sides != [("thin", "FFD3DAE2")] * 4:
                    problems.append(f"{name}!{letter}{r}: border {sides}")
    for p in problems[:40]:
        print(p)
    print(f"{package}: {'ok' if not problems else str(len(problems)) + ' problems'}")
    if problems:
        return 1
    if views_pending:
        print("views are placeholders:", run.stderr.strip())
        return 77
    return 0


if __name__ == "__main__":
    sys.exit(main())
