#!/usr/bin/python3
"""Times `hengjian --analyze` on the benchmark files stage by stage (from the moment each
progress line arrives on standard error) with the process's peak memory, then times the
pre-check of the same files. Prints figures; asserts nothing."""
import json
import os
import resource
import subprocess
import sys
import time
from pathlib import Path

BIN, DATA = sys.argv[1], Path(sys.argv[2])
files = sorted(str(p) for p in DATA.glob("*.xlsx"))
out = DATA / "out"
env = dict(os.environ, TMPDIR=str(DATA))

# Stage ends, by the progress line that closes each stage.
STAGES = [("read", "开始判型"), ("recognise", "识别到"), ("tabs+write", "✅")]

def cpu():
    r = resource.getrusage(resource.RUSAGE_CHILDREN)
    return r.ru_utime + r.ru_stime


c0 = cpu()
t0 = time.monotonic()
p = subprocess.Popen([BIN, "--analyze", "--out", str(out), *files], stderr=subprocess.PIPE, stdout=subprocess.PIPE,
                     text=True, env=env)
marks, skipped = {}, []
for line in p.stderr:
    now = time.monotonic() - t0
    for stage, mark in STAGES:
        if mark in line and stage not in marks:
            marks[stage] = now
    if "跳过" in line:
        skipped.append(line.strip())
stdout = p.stdout.read()
p.wait()
wall = time.monotonic() - t0
analyze_cpu = cpu() - c0
peak_mb = resource.getrusage(resource.RUSAGE_CHILDREN).ru_maxrss / 1024
result = json.loads(stdout.strip().splitlines()[-1])

rows = 0
c1 = cpu()
t1 = time.monotonic()
pre = subprocess.run([BIN, "--precheck", *files], capture_output=True, text=True, env=env)
pre_wall = time.monotonic() - t1
pre_cpu = cpu() - c1
pre_json = json.loads(pre.stdout.strip().splitlines()[-1])
rows = sum(i["rows"] for i in pre_json["items"])

print(f"files: {len(files)}, rows: {rows:,}")
last = 0.0
for stage, _ in STAGES:
    if stage in marks:
        print(f"  {stage:<11} {marks[stage] - last:7.3f} s")
        last = marks[stage]
print(f"  {'total':<11} {wall:7.3f} s wall, {analyze_cpu:.3f} s cpu, peak {peak_mb:.0f} MB   (target: < 2 s, < 600 MB)")
print(f"  rows/s      {rows / wall:,.0f}   (the estimate assumes 13,000; target at least 130,000)")
print(f"  report      {result['report']}  label {result['label']}")
for s in skipped:
    print(f"  tab missing {s}")
print(f"load average  {os.getloadavg()[0]:.1f} on {os.cpu_count()} cores (wall times stretch under load; cpu times less so)")
print(f"precheck      {pre_wall:7.3f} s wall, {pre_cpu:.3f} s cpu (target: < 0.5 s), eta {pre_json['eta']} s, "
      f"verdicts {[i['verdict'] for i in pre_json['items']]}")
