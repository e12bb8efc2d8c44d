#!/usr/bin/python3
"""Holds the .xls reader's output against python3-xlrd, an independent reader, on every
fixture: the same visible sheets in the same order, the same rows and the same values.

usage: xls_agree_xlrd.py HENGJIAN FILE.xls...   (our side comes from `HENGJIAN --dump FILE`)
"""
import json
import subprocess
import sys

import xlrd


def xlrd_view(path):
    """The sheet list as the .xls reader promises it, built from xlrd's cells."""
    book = xlrd.open_workbook(path, on_demand=False, logfile=open("/dev/null", "w"))
    sheets = []
    for sh in book.sheets():
        if sh.visibility != 0:
            continue
        rows = []
        for r in range(sh.nrows):
            row = []
            for c in range(sh.ncols):
                cell = sh.cell(r, c)
                if cell.ctype in (xlrd.XL_CELL_EMPTY, xlrd.XL_CELL_BLANK):
                    row.append(["text", ""])
                elif cell.ctype == xlrd.XL_CELL_TEXT:
                    row.append(["text", cell.value])
                elif cell.ctype in (xlrd.XL_CELL_NUMBER, xlrd.XL_CELL_DATE):
                    row.append(["float", repr(float(cell.value))])
                else:  # boolean or error: a whole number
                    row.append(["int", str(int(cell.value))])
            rows.append(row)
        sheets.append({"name": sh.name, "rows": rows})
    return {"sheets": sheets}


def first_difference(ours, theirs):
    names_o = [s["name"] for s in ours["sheets"]]
    names_t = [s["name"] for s in theirs["sheets"]]
    if names_o != names_t:
        return f"sheets differ: ours {names_o}, xlrd {names_t}"
    for so, st in zip(ours["sheets"], theirs["sheets"]):
        if len(so["rows"]) != len(st["rows"]):
            return f"sheet {so['name']}: {len(so['rows'])} rows, xlrd {len(st['rows'])}"
        for r, (ro, rt) in enumerate(zip(so["rows"], st["rows"])):
            if len(ro) != len(rt):
                return f"sheet {so['name']} row {r}: {len(ro)} cells, xlrd {len(rt)}"
            for c, (co, ct) in enumerate(zip(ro, rt)):
                if co != ct:
                    return f"sheet {so['name']} row {r} col {c}: ours {co}, xlrd {ct}"
    return None


def main():
    dump, files = sys.argv[1], sys.argv[2:]
    failed = 0
    for path in files:
        ours = json.loads(subprocess.run([dump, "--dump", path], check=True, capture_output=True, text=True).stdout)
        ours = {"sheets": ours["sheets"]}
        theirs = xlrd_view(path)
        diff = first_difference(ours, theirs)
        cells = sum(len(r) for s in ours["sheets"] for r in s["rows"])
        if diff:
            failed += 1
            print(f"FAIL {path}: {diff}")
        else:
            print(f"ok   {path}: {len(ours['sheets'])} sheets, {cells} cells agree")
    sys.exit(1 if failed else 0)


if __name__ == "__main__":
    main()
