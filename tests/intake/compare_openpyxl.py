#!/usr/bin/python3
"""Checks `hengjian --dump` against an independent reader, openpyxl in read-only mode
with cached values, on every .xlsx fixture: same visible sheets, same rows, same cell
kinds and texts. The row walk (blank-run cut, row cap, trailing trims) is the reader's
own rule and is applied to openpyxl's rows here.

usage: compare_openpyxl.py HENGJIAN FIXTURE_DIR
"""
import datetime
import json
import os
import subprocess
import sys

import openpyxl

MAX_ROWS, MAX_BLANK_RUN = 200000, 500
# Files that the independent reader cannot serve as a reference for, and why.
SKIP = {
    # Stored strings decode their _xHHHH_ escapes here; openpyxl keeps them as written.
    "xlsx_escaped_control_chars.xlsx",
    # openpyxl rejects the broken styles part outright; the reader falls back instead.
    "xlsx_styles_unreadable_dates_as_serials.xlsx",
    # Damaged on purpose: openpyxl raises, the reader drops the bad sheets.
    "xlsx_one_sheet_unreadable.xlsx",
    "xlsx_truncated.xlsx",
}


def float_text(v):
    r = repr(v)
    return r


def cell(v):
    if v is None:
        return None
    if isinstance(v, bool):
        return ["bool", "true" if v else "false"]
    if isinstance(v, int):
        return ["int", str(v)]
    if isinstance(v, float):
        return ["float", float_text(v)]
    if isinstance(v, datetime.datetime):
        return ["datetime", str(v)]
    if isinstance(v, datetime.date):
        return ["date", str(v)]
    if isinstance(v, datetime.time):
        return ["time", str(v)]
    return ["text", str(v)]


def empty(v):
    return v is None or v == ""


def limited(rows):
    out, run = [], 0
    for row in rows:
        if all(empty(v) for v in row):
            run += 1
            if run >= MAX_BLANK_RUN:
                break
        else:
            run = 0
        out.append(row)
        if len(out) >= MAX_ROWS:
            break
    while out and all(empty(v) for v in out[-1]):
        out.pop()
    w = 0
    for row in out:
        for i in range(len(row) - 1, -1, -1):
            if not empty(row[i]):
                w = max(w, i + 1)
                break
    if w == 0:
        return []
    return [list(row[:w]) for row in out]


def reference(path):
    with open(path, "rb") as f:
        import io
        wb = openpyxl.load_workbook(io.BytesIO(f.read()), read_only=True, data_only=True)
    sheets = []
    for ws in wb.worksheets:
        if ws.sheet_state != "visible":
            continue
        ws.reset_dimensions()
        rows = [[c.value for c in r] for r in ws.iter_rows()]
        sheets.append({"name": ws.title, "rows": [[cell(v) for v in r] for r in limited(rows)]})
    wb.close()
    return sheets


def main():
    exe, folder = sys.argv[1], sys.argv[2]
    failures = 0
    checked = 0
    for name in sorted(os.listdir(folder)):
        if not name.endswith((".xlsx", ".xlsm")) or name in SKIP:
            continue
        path = os.path.join(folder, name)
        got = json.loads(subprocess.run([exe, "--dump", path], capture_output=True, check=True).stdout)["sheets"]
        want = reference(path)
        checked += 1
        if got == want:
            continue
        failures += 1
        print(f"MISMATCH {name}")
        if [s["name"] for s in got] != [s["name"] for s in want]:
            print("  sheets:", [s["name"] for s in got], "vs openpyxl", [s["name"] for s in want])
            continue
        for g, w in zip(got, want):
            if len(g["rows"]) != len(w["rows"]):
                print(f"  {g['name']}: {len(g['rows'])} rows vs openpyxl {len(w['rows'])}")
            for i, (gr, wr) in enumerate(zip(g["rows"], w["rows"])):
                if gr != wr:
                    print(f"  {g['name']} row {i + 1}: {gr} vs openpyxl {wr}")
                    break
    print(f"{checked} workbooks compared, {failures} differ")
    return 1 if failures or checked == 0 else 0


if __name__ == "__main__":
    sys.exit(main())
