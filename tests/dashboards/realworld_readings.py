#!/usr/bin/env python3
"""Real-world export layouts are read right: for every fixture marked active in
tests/fixtures/realworld/expected.json, --inspect must give the expected report type and
header row, and --analyze must show each headline figure to the digit it is shown with, the
sentences it must make, and none of the statements the file cannot support. Pending fixtures are listed with
their reason and not checked. Run: realworld_readings.py HENGJIAN [FIXTURE ...]
(naming fixtures checks them whether active or not)."""
import html
import json
import os
import re
import subprocess
import sys
import tempfile

BIN = os.path.abspath(sys.argv[1])
ONLY = sys.argv[2:]
HERE = os.path.dirname(os.path.abspath(__file__))
FIX = os.path.normpath(os.path.join(HERE, "..", "fixtures", "realworld"))
failures = []


def fail(fixture, what, expected, got):
    failures.append("%s: %s: expected %s, got %s" % (fixture, what, expected, got))


def run(*args, env=None):
    p = subprocess.run([BIN, *args], capture_output=True, text=True, timeout=120, env=env)
    return p.returncode, p.stdout, p.stderr


def last_json(out):
    lines = [l for l in out.splitlines() if l.strip()]
    return json.loads(lines[-1]) if lines else None


KPI_CARD = re.compile(r'<div class="card kpi"><div class="lab">(.*?)</div><div class="val[^"]*">(.*?)</div>'
                      r'<div class="u">(.*?)</div></div>', re.S)


def shown(text, unit):
    """A figure as shown ("1,234.5" in 万元) → (value in 元 or the unit itself, half its last digit)."""
    t = html.unescape(re.sub(r"<[^>]*>", "", str(text))).replace(",", "").strip()
    m = re.search(r"-?\d+(?:\.(\d+))?", t)
    if not m:
        return None, None
    digits = len(m.group(1) or "")
    scale = 10000.0 if unit.startswith("万") else 1.0
    # Half the last shown digit, and the cent to which the expected figures are rounded.
    return float(m.group(0)) * scale, 0.5 * 10 ** -digits * scale * 1.0001 + 0.006


def check_value(fixture, name, want, text, unit):
    got, tol = shown(text, unit)
    if got is None:
        fail(fixture, name, want, repr(text))
    elif abs(got - want) > tol:
        fail(fixture, name, "%s (shown in %s)" % (want, unit or "units"), "%s %s → %s" % (text, unit, got))


def analyze(path, work):
    out_dir = os.path.join(work, "out")
    rc, out, err = run("--analyze", "--out", out_dir, path, env=dict(os.environ, TMPDIR=work))
    res = last_json(out) or {}
    report = res.get("report")
    page, summary = "", {}
    if report and os.path.exists(report):
        with open(report, encoding="utf-8") as f:
            page = f.read()
        sp = os.path.splitext(report)[0] + ".summary.json"
        if os.path.exists(sp):
            with open(sp, encoding="utf-8") as f:
                summary = json.load(f)
    return rc, out, err, page, summary


BASIS_LINE = re.compile(r'<details class="basis">.*?</details>', re.S)


def check_basis(fixture, name, want, summary, page):
    """The figure's 读数依据 names the right columns and rows left out, in the summary file
    and in the collapsed line under the tab's key figures."""
    items = [b for b in summary.get("basis", {}).get(want["tab"], []) if b["figure"] == want["figure"]]
    if not items:
        fail(fixture, name + " basis in .summary.json", want["tab"] + " › " + want["figure"], "absent")
        return
    b = items[0]
    if b["columns"] != want["columns"]:
        fail(fixture, name + " basis columns", want["columns"], b["columns"])
    left = {k: v for k, v in want["left_out"].items() if v}
    if b["left_out"] != left:
        fail(fixture, name + " basis rows left out", left, b["left_out"])
    if b["file"] != fixture:
        fail(fixture, name + " basis file", fixture, b["file"])
    lines = [html.unescape(re.sub(r"<[^>]*>", "", li)) for block in BASIS_LINE.findall(page)
             for li in re.findall(r"<li [^>]*>(.*?)</li>", block, re.S)]
    shown_line = next((l for l in lines if l.startswith(want["figure"] + " ")), None)
    if shown_line is None or not all(c in shown_line for c in want["columns"]) or \
            not all("%d 行%s" % (v, k) in shown_line for k, v in left.items()):
        fail(fixture, name + " 读数依据 line", "columns %s, left out %s" % (want["columns"], left), shown_line)


def check_fixture(fixture, exp, work):
    path = os.path.join(FIX, fixture)
    if exp.get("refusal"):
        want = exp["refusal"]
        env = dict(os.environ, TMPDIR=work)
        runs = {"--precheck": run("--precheck", path, env=env), "--inspect": run("--inspect", path, env=env),
                "--analyze": run("--analyze", "--out", os.path.join(work, "out"), path, env=env),
                "combined": run("--analyze", "--out", os.path.join(work, "out2"), path,
                                os.path.join(FIX, "L14_金蝶KIS会计分录序时簿.xlsx"), env=env),
                "--run": run("--run", "--out", os.path.join(work, "run"), path, env=env)}
        for mode, (_, out, err) in runs.items():
            if want not in out + err:
                fail(fixture, mode + " message", want, (out + err).strip()[-160:])
            for bad in exp.get("must_not", []):
                if bad in out + err:
                    fail(fixture, mode + " must not say", "no «%s»" % bad, "it does")
        return
    rc, out, err = run("--inspect", path, env=dict(os.environ, TMPDIR=work))
    try:
        inspected = json.loads(out)
    except ValueError:
        inspected = {}
    sheets = {}
    for f in inspected.get("files", []):
        for s in f.get("sheets", []):
            sheets[s["name"]] = s
    s = sheets.get(exp["sheet"])
    if s is None:
        fail(fixture, "sheet «%s» in --inspect" % exp["sheet"], "present", sorted(sheets))
        return
    if s.get("type") != exp["kind"]:
        fail(fixture, "kind of «%s»" % exp["sheet"], exp["kind"], s.get("type"))
    rows = exp.get("header_rows") or []
    if isinstance(rows, list) and rows and (s.get("header_row", -1) + 1) not in rows:
        fail(fixture, "header row (1-based)", rows, s.get("header_row", -1) + 1)
    got_map = {m[0]: (m[2] or "").strip() for m in s.get("mapping", [])}
    for field, header in exp.get("mapping", {}).items():
        if header is None:
            if field in got_map:
                fail(fixture, "column for %s" % field, "none", got_map[field])
        elif header not in got_map.get(field, ""):
            fail(fixture, "column for %s" % field, header, got_map.get(field))

    rc, out, err, page, summary = analyze(path, work)
    kpis = {k["label"]: (k["value"], k.get("unit", "")) for k in summary.get("kpi", [])}
    cards = {}
    for lab, val, unit in KPI_CARD.findall(page):
        cards.setdefault(html.unescape(lab), (val, html.unescape(unit)))
    text = html.unescape(re.sub(r"<[^>]*>", " ", page))
    for name, f in exp.get("figures", {}).items():
        want = f["value"]
        if "summary_label" in f:
            if f["summary_label"] not in kpis:
                fail(fixture, name + " in .summary.json «%s»" % f["summary_label"], want, "absent (kpi: %s)" % sorted(kpis))
            else:
                check_value(fixture, name, want, *kpis[f["summary_label"]])
        elif "report_label" in f:
            if f["report_label"] not in cards:
                fail(fixture, name + " card «%s» in the report" % f["report_label"], want, "absent (%s)" % sorted(cards))
            else:
                check_value(fixture, name, want, *cards[f["report_label"]])
        elif "report_regex" in f:
            m = re.search(f["report_regex"], text)
            if not m:
                fail(fixture, name + " /%s/ in the report" % f["report_regex"], want, "no match")
            elif isinstance(want, str):
                if m.group(1) != want:
                    fail(fixture, name, want, m.group(1))
            else:
                check_value(fixture, name, want, m.group(1), f.get("shown_unit", ""))
        if "basis" in f:
            check_basis(fixture, name, f["basis"], summary, page)
    for label in exp.get("must_not_kpi", []):
        if label in kpis or label in cards:
            fail(fixture, "figure that cannot be stated", "no «%s»" % label, kpis.get(label) or cards.get(label))
    for words in exp.get("must_text", []):
        if words not in text:
            fail(fixture, "statement the report must make", "«%s»" % words, "absent")
    for words in exp.get("must_not_text", []):
        if words in text:
            fail(fixture, "statement that is not true", "no «%s»" % words, "present in the report")


def main():
    with open(os.path.join(FIX, "expected.json"), encoding="utf-8") as f:
        expected = json.load(f)
    checked, pending = [], []
    with tempfile.TemporaryDirectory() as work:
        for fixture, exp in expected.items():
            if ONLY and not any(o in fixture for o in ONLY):
                continue
            if not exp.get("active") and not ONLY:
                pending.append("%s (%s)" % (fixture, exp.get("pending_reason", "")))
                continue
            check_fixture(fixture, exp, work)
            checked.append(fixture)
    print("checked: " + ", ".join(checked))
    print("pending: %d" % len(pending))
    for p in pending:
        print("  " + p)
    if failures:
        print("\n".join(failures), file=sys.stderr)
        sys.exit(1)


main()
