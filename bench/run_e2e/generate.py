#!/usr/bin/python3
"""Writes the end-to-end benchmark inputs into a folder: an invoice list of 100,000
lines over about 300 counterparties and several quarters (.xlsx), whose purchases come
from 120 suppliers so that they reduce to about 2,000 supplier-month batches; a voucher
journal of 100,000 lines (.xlsx); and a case that registers 20 of the counterparties as
related parties. Seeded, so every run measures the same data."""
import json
import random
import sys
from datetime import date, timedelta
from pathlib import Path

from openpyxl import Workbook

LINES = 100_000
JOURNAL_LINES = 100_000
SUPPLIERS = 120  # purchases come from the first 120 names: about 2,000 batches over 18 months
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
    # The self-test case gives a complete engagement; only the client side is replaced.
    template = Path(__file__).resolve().parents[2] / "tests" / "selftest_case.json"
    case = json.loads(template.read_text(encoding="utf-8"))
    case.update({
        "client": CLIENT,
        "client_aliases": [CLIENT],
        "related_parties": [{"name": n} for n in related],
        "baseline": {"采购发票行数": 0, "关联方采购占比": 0.2},
    })
    case.pop("column_aliases", None)
    (out / "case_bench.json").write_text(json.dumps(case, ensure_ascii=False, indent=1), encoding="utf-8")

    if (out / "case_bench.json").exists() and (out / "发票明细_2023-2024.xlsx").exists() and "--case-only" in sys.argv:
        return
    wb = Workbook(write_only=True)
    ws = wb.create_sheet("发票明细")
    ws.append(["发票号码", "开票日期", "购买方名称", "销方名称", "货物或应税劳务名称", "数量", "单价", "金额", "税率", "税额"])
    start = date(2023, 1, 1)
    for i in range(LINES):
        buy = rnd.random() < 0.7
        pool = SUPPLIERS if buy else 300
        party = names[min(int(rnd.paretovariate(1.2)) - 1, pool - 1) if rnd.random() < 0.5 else rnd.randrange(pool)]
        # Written the way client lists write names: with blanks, half-width brackets, remarks.
        if rnd.random() < 0.1:
            party = party.replace("(", "（").replace(")", "）") + " *备注"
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
    write_journal(rnd, start, out / "凭证序时簿_2023-2024.xlsx")


SUBJECTS = ["管理费用-办公费", "管理费用-差旅费", "销售费用-运输费", "原材料", "应付账款", "应收账款", "银行存款",
            "其他应付款", "应交税费-应交增值税(进项税额)", "应交税费-应交增值税(进项税额转出)", "主营业务收入",
            "财务费用-手续费"]


def write_journal(rnd: random.Random, start: date, path: Path) -> None:
    wb = Workbook(write_only=True)
    ws = wb.create_sheet("凭证序时簿")
    ws.append(["凭证日期", "凭证字号", "摘要", "科目名称", "借方金额", "贷方金额"])
    for i in range(JOURNAL_LINES):
        subject = rnd.choice(SUBJECTS)
        # Amounts spread over several decades (close to the first-digit law), with some
        # subjects booked in whole thousands.
        amt = round(10 ** rnd.uniform(1, 6), 2)
        if subject == "其他应付款" and rnd.random() < 0.5:
            amt = float(rnd.randint(1, 300) * 1000)
        debit = rnd.random() < 0.5 and "转出" not in subject
        ws.append([start + timedelta(days=rnd.randrange(546)), f"记-{i // 3 + 1}", "业务摘要", subject,
                   amt if debit else 0, 0 if debit else amt])
    wb.save(path)


if __name__ == "__main__":
    main(Path(sys.argv[1] if len(sys.argv) > 1 else "bench_data"))
