#!/usr/bin/python3
"""Times python3-xlrd reading every visible sheet's values, `runs` times, as the peer
figure of the .xls benchmark."""
import statistics
import sys
import time

import xlrd


def read(path):
    book = xlrd.open_workbook(path, logfile=open("/dev/null", "w"))
    cells = 0
    for sh in book.sheets():
        if sh.visibility == 0:
            for r in range(sh.nrows):
                cells += len(sh.row_values(r))
    return cells


def main():
    path, runs = sys.argv[1], int(sys.argv[2]) if len(sys.argv) > 2 else 3
    secs = []
    for _ in range(runs):
        t0 = time.perf_counter()
        cells = read(path)
        secs.append(time.perf_counter() - t0)
    print(f"python3-xlrd: best {min(secs):.3f} s, median {statistics.median(secs):.3f} s, {cells} cells")


if __name__ == "__main__":
    main()
