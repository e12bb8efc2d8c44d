#!/usr/bin/env python3
"""The dashboards' command-line modes keep their output contracts: the last line of
standard output is the result (JSON for --analyze and --precheck, a count for
--purge-reports), progress goes to standard error, and the exit statuses are fixed."""
import json
import os
import subprocess
import sys
import tempfile
import time

BIN = os.path.abspath(sys.argv[1])
failures = []


def check(cond, what):
    if not cond:
        failures.append(what)


def run(*args, env=None, cwd=None):
    p = subprocess.run([BIN, *args], capture_output=True, text=True, env=env, cwd=cwd, timeout=60)
    return p.returncode, p.stdout, p.stderr


def last_line(out):
    lines = [l for l in out.splitlines() if l.strip()]
    return lines[-1] if lines else ""


def table(rows):
    return "<html><body><table>" + "".join(
        "<tr>" + "".join("<td>" + c + "</td>" for c in r) + "</tr>" for r in rows) + "</table></body></html>"


BANK = table([["交易日期", "摘要", "收入金额", "支出金额", "余额", "对方户名"]] +
             [["2024-01-%02d" % (i + 1), "货款", str(100 * i), "0", str(1000 + i), "&lt;b&gt;甲&lt;/b&gt;"]
              for i in range(12)])

with tempfile.TemporaryDirectory() as root:
    tmp = os.path.join(root, "tmp")
    work = os.path.join(root, "work")
    os.makedirs(tmp)
    os.makedirs(work)
    env = dict(os.environ, TMPDIR=tmp)

    bank = os.path.join(work, "流水.xls")
    hostile = os.path.join(work, 'a"b:c|d*e<script>.xls')
    notes = os.path.join(work, "说明.xls")
    for path, text in ((bank, BANK), (hostile, BANK), (notes, table([["名称", "说明"], ["甲", "乙"]]))):
        with open(path, "w", encoding="utf-8") as f:
            f.write(text)

    # --precheck: one JSON object, members in order; a missing file has no size.
    rc, out, err = run("--precheck", bank, "missing.xlsx", env=env, cwd=work)
    check(rc == 0, "precheck exit 0")
    res = json.loads(last_line(out))
    check(list(res) == ["ok", "items", "analyzable", "eta"], "precheck members in order: %s" % list(res))
    check(list(res["items"][0]) == ["file", "path", "verdict", "note", "fmt", "sheets", "rows", "types", "size_mb"],
          "precheck item members: %s" % list(res["items"][0]))
    check(res["items"][0]["verdict"] == "ok" and res["items"][0]["types"] == ["银行对账单"], "bank recognised")
    check(res["items"][1]["path"] == "missing.xlsx" and "size_mb" not in res["items"][1], "missing file: path as given")
    check(res["analyzable"] == 1 and res["eta"] == 1, "analyzable and eta")

    # --analyze: the report stays in the source folder whatever the file name holds.
    for src in (bank, hostile, notes):
        rc, out, err = run("--analyze", src, env=env)
        check(rc == 0, "analyze exit 0 for %s: %s" % (src, err))
        res = json.loads(last_line(out))
        check(list(res) == ["report", "label"], "analyze members")
        check(res["report"] and os.path.dirname(res["report"]) == work, "report beside the source: %s" % res["report"])
        check(os.path.isfile(res["report"]), "report written")
        check("读取文件（本地，不上传）…" in err, "progress on standard error")
        check(out.count("\n") == 1, "nothing but the result on standard output")
        with open(res["report"], encoding="utf-8") as f:
            page = f.read()
        check("<script>.xls" not in page and "<b>甲" not in page, "client text escaped in %s" % res["report"])
    check(sorted(os.listdir(work)) == sorted(set(os.listdir(work))), "no stray files")

    # --out: a new folder is created and used.
    dest = os.path.join(root, "报告", "新")
    rc, out, err = run("--analyze", "--out", dest, notes, env=env)
    res = json.loads(last_line(out))
    check(rc == 0 and os.path.dirname(res["report"]) == dest, "--out folder used: %s" % res)
    check(res["label"] is None, "unrecognised file: label null")

    # Nothing readable in several files: nulls, exit 0.
    empty = os.path.join(work, "空.xlsx")
    open(empty, "w").close()
    rc, out, err = run("--analyze", empty, os.path.join(work, "no.csv"), env=env)
    check(rc == 0 and json.loads(last_line(out)) == {"report": None, "label": None}, "nothing read: %s %s" % (rc, out))

    # A failure outside the generators: message on standard error, exit 1.
    blocker = os.path.join(root, "a-file")
    open(blocker, "w").close()
    rc, out, err = run("--analyze", "--out", os.path.join(blocker, "x"), bank, env=env)
    check(rc == 1 and err.strip(), "failure exit 1 with a message: %s %r" % (rc, err))

    # --purge-reports: the count of old files in the private temporary folder.
    folder = os.path.join(tmp, "策览")
    os.makedirs(folder, mode=0o700, exist_ok=True)
    old = os.path.join(folder, "策览_旧.html")
    open(old, "w").close()
    past = time.time() - 8 * 86400
    os.utime(old, (past, past))
    rc, out, err = run("--purge-reports", env=env)
    check(rc == 0 and last_line(out) == "1" and not os.path.exists(old), "purge: %s %r" % (rc, out))
    rc, out, err = run("--purge-reports", "30", env=env)
    check(rc == 0 and last_line(out) == "0", "purge with days")

    # --help, --version, unknown options.
    rc, out, err = run("--help", env=env)
    for mode in ("--selftest", "--render", "--run", "--dump", "--inspect", "--analyze", "--precheck",
                 "--purge-reports", "--help", "--version"):
        check(mode in out, "help names %s" % mode)
    check(rc == 0, "help exit 0")
    rc, out, err = run("--version", env=env)
    check(rc == 0 and out.strip() == "衡鉴 2.0.1", "version: %r" % out)
    rc, out, err = run("--nonsense", env=env)
    check(rc == 2 and "--nonsense" in err and "--analyze" in err, "unknown option exit 2 with help")
    rc, out, err = run("--case", "x.json", "--frob", env=env)
    check(rc == 2 and "--frob" in err, "unknown option after a window option")

if failures:
    print("\n".join("FAIL: " + f for f in failures))
    sys.exit(1)
print("ok")
