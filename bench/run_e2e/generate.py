#!/usr/bin/python3
"""Writes the end-to-end benchmark inputs into a folder: an invoice list of 100,000
lines over about 300 counterparties and several quarters (.xlsx), and a case that
registers 20 of them as related parties. Seeded, so every run measures the same data."""
import json
import random
import sys
from datetime import date, timedelta
from pathlib import Path

from openpyxl import Workbook

LINES = 100_000
CLIENT = "上海衡测制造有限公司"
REGIONS = ["上海", "苏州", "杭州", "宁波", "无锡", "南京", "广州", "深圳", ""]
TRADES = ["新材料", "包装制品", "机电设备", "精密五金", "化工", "电子科技", "物流", "贸易", "塑胶", "模具"]
FORMS = ["有限公司", "股份有限公司", "有限责任公司", "(集团)有限公司"]
PRODUCTS = ["钢材 Q235", "铝型材 6063", "包装箱 A3", "电机 5kW", "轴承 6204", "塑料粒子 PP", "模具钢 H13", "运输服务"]


def main(out: Path) -> None:
    rnd = random.Random(20231)
    out.mkdir(parents=True, exist_ok=True)
    names = []
    seen = set()
    while len(names) < 300:
        brand = "".join(rnd.choice("甲乙丙丁戊己庚辛壬癸金木水火土日月星辰山川") for _ in range(2))
        n = rnd.choice(REGIONS) + brand + rnd.choice(TRADES) + rnd.choice(FORMS)
        if n not in seen:
            seen.add(n)
            names.append(n)
    related = names[:20]
    case = {
        "client": CLIENT,
        "short": "衡测",
        "period": "2023-01-01 至 2024-06-30",
        "related_parties": [{"name": n} for n in related],
        "baseline": {"采购发票行数": 0, "关联方采购占比": 0.2},
        "workpapers": [], "findings": [], "documents": [], "phases": [],
    }
    (out / "case_bench.json").write_text(json.dumps(case, ensure_ascii=False, indent=1), encoding="utf-8")

    wb = Workbook(write_only=True)
    ws = wb.create_sheet("发票明细")
    ws.append(["发票号码", "开票日期", "购买方名称", "销方名称", "货物或应税劳务名称", "数量", "单价", "金额", "税率", "税额"])
    start = date(2023, 1, 1)
    for i in range(LINES):
        party = names[min(int(rnd.paretovariate(1.2)) - 1, 299) if rnd.random() < 0.5 else rnd.randrange(300)]
        # Written the way client lists write names: with blanks, half-width brackets, remarks.
        if rnd.random() < 0.1:
            party = party.replace("(", "（").replace(")", "）") + " *备注"
        buy = rnd.random() < 0.7
        qty = rnd.randint(1, 500)
        price = round(rnd.uniform(5, 900), 2)
        amt = round(qty * price, 2)
        ws.append([
            f"{23100000 + i}",
            start + timedelta(days=rnd.randrange(546)),
            CLIENT if buy else party,
            party if buy else CLIENT,
            rnd.choice(PRODUCTS),
            qty, price, amt, 0.13, round(amt * 0.13, 2),
        ])
    wb.save(out / "发票明细_2023-2024.xlsx")


if __name__ == "__main__":
    main(Path(sys.argv[1] if len(sys.argv) > 1 else "bench_data"))
