// Peer figure: SheetJS reading the workbook in dense mode (every cell materialised).
// Prints seconds (best of RUNS) and peak memory.
const fs = require("fs");
const XLSX = require("xlsx");

const [path, runsArg] = process.argv.slice(2);
const runs = Number(runsArg || 1);
let best = Infinity;
let rows = 0;
for (let i = 0; i < runs; ++i) {
  const t0 = process.hrtime.bigint();
  const wb = XLSX.read(fs.readFileSync(path), { dense: true, cellDates: true });
  rows = 0;
  for (const name of wb.SheetNames) {
    const ws = wb.Sheets[name];
    rows += (ws["!data"] || ws).length || 0;
  }
  const dt = Number(process.hrtime.bigint() - t0) / 1e9;
  best = Math.min(best, dt);
}
const peak = process.resourceUsage().maxRSS / 1024;
console.log(`seconds=${best.toFixed(4)} rows=${rows} peak_mb=${peak.toFixed(1)}`);
