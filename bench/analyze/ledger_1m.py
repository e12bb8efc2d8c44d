#!/usr/bin/python3
"""Writes a sales ledger of 1,000,000 lines (a few years of a busy company's exports) as one
.xlsx sheet: date, customer, product, quantity, price, amount, unit cost, cost, margin.
Customers and products are shared strings and dates carry a date format, as office
programs write them. The package is written directly (streamed), which takes seconds
where a workbook library takes minutes. Seeded; an existing file is kept.
Usage: /usr/bin/python3 bench/analyze/ledger_1m.py OUT.xlsx [LINES]"""
import os
import random
import sys
import zipfile
from datetime import date

from generate import names

MAIN = "http://schemas.openxmlformats.org/spreadsheetml/2006/main"
REL = "http://schemas.openxmlformats.org/officeDocument/2006/relationships"
PKG = "http://schemas.openxmlformats.org/package/2006/relationships"
HEAD = ["日期", "客户", "牌号", "数量", "销售单价", "销售金额", "成本单价", "成本金额", "毛利"]
COLS = "ABCDEFGHI"

PARTS = {
    "[Content_Types].xml": '<?xml version="1.0" encoding="UTF-8"?>'
    '<Types xmlns="http://schemas.openxmlformats.org/package/2006/content-types">'
    '<Default Extension="rels" ContentType="application/vnd.openxmlformats-package.relationships+xml"/>'
    '<Default Extension="xml" ContentType="application/xml"/></Types>',
    "_rels/.rels": f'<?xml version="1.0" encoding="UTF-8"?><Relationships xmlns="{PKG}">'
    f'<Relationship Id="rId1" Type="{REL}/officeDocument" Target="xl/workbook.xml"/></Relationships>',
    "xl/workbook.xml": f'<?xml version="1.0" encoding="UTF-8"?><workbook xmlns="{MAIN}" xmlns:r="{REL}">'
    '<sheets><sheet name="销售明细" sheetId="1" r:id="rId1"/></sheets></workbook>',
    "xl/_rels/workbook.xml.rels": f'<?xml version="1.0" encoding="UTF-8"?><Relationships xmlns="{PKG}">'
    f'<Relationship Id="rId1" Type="{REL}/worksheet" Target="worksheets/sheet1.xml"/>'
    f'<Relationship Id="rId2" Type="{REL}/sharedStrings" Target="sharedStrings.xml"/>'
    f'<Relationship Id="rId3" Type="{REL}/styles" Target="styles.xml"/></Relationships>',
    "xl/styles.xml": f'<?xml version="1.0" encoding="UTF-8"?><styleSheet xmlns="{MAIN}">'
    '<fonts count="1"><font/></fonts><fills count="1"><fill/></fills><borders count="1"><border/></borders>'
    '<cellStyleXfs count="1"><xf/></cellStyleXfs>'
    '<cellXfs count="2"><xf numFmtId="0"/><xf numFmtId="14" applyNumberFormat="1"/></cellXfs></styleSheet>',
}


def main(path, lines):
    if os.path.exists(path):
        return
    rnd = random.Random(24)
    customers = names(rnd, 400, "有限公司")
    products = ["%s-%03d" % (rnd.choice(["Q235", "6063", "PP", "H13", "ABS"]), i) for i in range(300)]
    shared = HEAD + customers + products
    index = {s: i for i, s in enumerate(shared)}
    first_day = (date(2022, 1, 1) - date(1899, 12, 30)).days
    with zipfile.ZipFile(path, "w", zipfile.ZIP_DEFLATED, compresslevel=6) as zf:
        for name, text in PARTS.items():
            zf.writestr(name, text)
        sst = "".join(f"<si><t>{s}</t></si>" for s in shared)
        zf.writestr("xl/sharedStrings.xml", f'<?xml version="1.0" encoding="UTF-8"?><sst xmlns="{MAIN}" '
                    f'count="{len(shared)}" uniqueCount="{len(shared)}">{sst}</sst>')
        info = zipfile.ZipInfo("xl/worksheets/sheet1.xml", date_time=(2024, 1, 1, 0, 0, 0))
        info.compress_type = zipfile.ZIP_DEFLATED
        with zf.open(info, "w", force_zip64=True) as f:
            f.write(f'<?xml version="1.0" encoding="UTF-8"?><worksheet xmlns="{MAIN}"><sheetData>'.encode())
            head = "".join(f'<c r="{COLS[i]}1" t="s"><v>{i}</v></c>' for i in range(len(HEAD)))
            f.write(f'<row r="1">{head}</row>'.encode())
            batch = []
            for r in range(2, lines + 2):
                qty = rnd.randrange(1, 200)
                price = round(rnd.uniform(20, 900), 2)
                cost = round(price * rnd.uniform(0.6, 0.95), 2)
                batch.append(
                    f'<row r="{r}"><c r="A{r}" s="1"><v>{first_day + rnd.randrange(1096)}</v></c>'
                    f'<c r="B{r}" t="s"><v>{index[rnd.choice(customers)]}</v></c>'
                    f'<c r="C{r}" t="s"><v>{index[rnd.choice(products)]}</v></c>'
                    f'<c r="D{r}"><v>{qty}</v></c><c r="E{r}"><v>{price}</v></c>'
                    f'<c r="F{r}"><v>{round(qty * price, 2)}</v></c><c r="G{r}"><v>{cost}</v></c>'
                    f'<c r="H{r}"><v>{round(qty * cost, 2)}</v></c>'
                    f'<c r="I{r}"><v>{round(qty * (price - cost), 2)}</v></c></row>')
                if len(batch) == 10000:
                    f.write("".join(batch).encode())
                    batch = []
            f.write(("".join(batch) + "</sheetData></worksheet>").encode())


if __name__ == "__main__":
    main(sys.argv[1], int(sys.argv[2]) if len(sys.argv) > 2 else 1_000_000)
