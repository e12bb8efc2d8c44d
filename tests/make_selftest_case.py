#!/usr/bin/python3
"""Writes tests/selftest_case.json: a non-demonstration case for the sample workbooks in
tests/fixture/, built on the engagement structure of the shipped demonstration case.

The baseline holds the figures those workbooks give, as a real case holds the figures
already agreed with the client; after a change to the fixtures, run this with the
figures of `hengjian --run --case tests/selftest_case.json tests/fixture/*.xls*`:
    /usr/bin/python3 tests/make_selftest_case.py [run-output.json]
"""
import json
import os
import sys
from collections import OrderedDict

HERE = os.path.dirname(os.path.abspath(__file__))
ROOT = os.path.dirname(HERE)
REGRESSION = ["关联方采购占比", "关联方销售占比", "独立第三方采购", "采购发票行数", "销售发票行数",
              "进项税额转出", "进项税额转出率", "资产负债表不平金额"]

with open(os.path.join(ROOT, "resources", "case_demo.json"), encoding="utf-8") as f:
    case = json.load(f, object_pairs_hook=OrderedDict)

out = os.path.join(HERE, "selftest_case.json")
old = {}
if os.path.exists(out):
    with open(out, encoding="utf-8") as f:
        old = json.load(f, object_pairs_hook=OrderedDict)

case["client"] = "澄川恒远智能装备有限公司"
case["short"] = "恒远智能"
case["period"] = "2023年1月—2023年12月"
case["site"] = "澄川市高新区总部及一号厂房 · 2 人 × 8 个工作日"
case["source"] = "恒远智能2023年度内部审计数据基线（自检用）"
case["demo"] = False
case["client_aliases"] = ["澄川恒远智能装备有限公司", "恒远智能装备"]
case["related_parties"] = [
    {"name": "澄川市恒瑞金属材料有限公司", "aliases": ["恒瑞金属"], "confirmed": True},
    {"name": "澄川恒远销售服务有限公司", "aliases": ["恒远销售"], "confirmed": True},
    {"name": "澄川市恒达物流有限公司", "aliases": ["恒达物流"], "confirmed": False},
]
case["column_aliases"] = {}

baseline = OrderedDict((k, v) for k, v in old.get("baseline", {}).items() if k in REGRESSION)
if len(sys.argv) > 1:
    with open(sys.argv[1], encoding="utf-8") as f:
        metrics = json.load(f)["metrics"]
    baseline = OrderedDict()
    for k in REGRESSION:
        v = metrics.get(k)
        if v is not None:
            # Agreed figures are written as an engagement writes them: ratios to four
            # decimals, amounts to the fen, counts whole.
            baseline[k] = round(v, 4) if k.endswith("率") or k.endswith("占比") else round(v, 2)
case["baseline"] = baseline

with open(out, "w", encoding="utf-8") as f:
    json.dump(case, f, ensure_ascii=False, indent=2)
    f.write("\n")
