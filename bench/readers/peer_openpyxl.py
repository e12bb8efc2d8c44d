#!/usr/bin/python3
"""Peer figure: openpyxl read-only with cached values, every row of every visible sheet
materialised as a list of values. Prints seconds (best of RUNS) and peak memory."""
import io
import resource
import sys
import time

import openpyxl


def read(path):
    with open(path, "rb") as f:
        data = f.read()
    wb = openpyxl.load_workbook(io.BytesIO(data), read_only=True, data_only=True)
    rows = 0
    for ws in wb.worksheets:
        if ws.sheet_state != "visible":
            continue
        ws.reset_dimensions()
        for r in ws.iter_rows(values_only=True):
            rows += 1
            if rows >= 200000 * len(wb.worksheets):
                break
    wb.close()
    return rows


def main():
    path, runs = sys.argv[1], int(sys.argv[2]) if len(sys.argv) > 2 else 1
    best = None
    for _ in range(runs):
        t0 = time.perf_counter()
        rows = read(path)
        dt = time.perf_counter() - t0
        best = dt if best is None else min(best, dt)
    peak = resource.getrusage(resource.RUSAGE_SELF).ru_maxrss / 1024
    print(f"seconds={best:.4f} rows={rows} peak_mb={peak:.1f}")


if __name__ == "__main__":
    main()
