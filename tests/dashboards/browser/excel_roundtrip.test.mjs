// From a report page to a workbook: the tables a real page collects in the browser engine
// go through the Excel export, and an independent reader (openpyxl) finds every table as
// a sheet with its headers, numbers as numbers and every other text as it was shown.
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { execFileSync } from 'node:child_process';
import { mkdtempSync, rmSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { pathToFileURL } from 'node:url';
import { launch } from '../../workbench/browser/cdp.mjs';

const dir = mkdtempSync(join(tmpdir(), 'hj-dash-xlsx-'));
let browser;

const READ_BACK = `
import json, sys, openpyxl
wb = openpyxl.load_workbook(sys.argv[1])
print(json.dumps([{"name": ws.title, "freeze": ws.freeze_panes,
  "rows": [[c.value for c in row] for row in ws.iter_rows()]} for ws in wb.worksheets], ensure_ascii=False))
`;

before(async () => {
  execFileSync(process.env.HJ_RENDER_UI, [dir]);
  browser = await launch();
});
after(async () => {
  await browser?.close();
  rmSync(dir, { recursive: true, force: true });
});

test('the tables of a report page read back from the workbook', async () => {
  const page = await browser.newPage({
    preload: `window.hjBridge={go_home:function(){},export_excel:function(t){window.__list=t;return Promise.resolve({ok:true,sheets:t.length});}};`,
  });
  await page.goto(pathToFileURL(join(dir, 'tabs.html')).href);
  await page.eval(`_exportXlsx()`);
  const list = await page.eval(`window.__list`);
  await page.close();
  assert.ok(list && list.length >= 2, 'the page offers its tables');

  writeFileSync(join(dir, 'list.json'), JSON.stringify(list));
  const book = join(dir, '策览_样例.xlsx');
  const sheets = execFileSync(process.env.HJ_TABLES_TO_XLSX, [join(dir, 'list.json'), book]).toString().trim();
  assert.equal(sheets, String(list.length));
  writeFileSync(join(dir, 'readback.py'), READ_BACK);
  const got = JSON.parse(execFileSync('/usr/bin/python3', [join(dir, 'readback.py'), book]).toString());

  // Repeated names are numbered; a table without a title keeps its number.
  assert.deepEqual(got.map((s) => s.name), ['客户-客户明细', '客户-本月目标', '客户-本月目标(2)', '表4']);
  got.forEach((s, i) => {
    assert.equal(s.freeze, 'A2');
    assert.deepEqual(s.rows[0], list[i].headers);
    assert.equal(s.rows.length, list[i].rows.length + 1);
  });
  // Every cell is the page's text, or the number that text shows.
  got.forEach((s, i) => list[i].rows.forEach((row, r) => row.forEach((text, c) => {
    const cell = s.rows[r + 1][c];
    if (typeof cell === 'number') assert.equal(cell, Number(text.replace(/,/g, '')), `${s.name} ${r} ${c}`);
    else assert.equal(cell ?? '', text, `${s.name} ${r} ${c}`);
  })));
  const first = got[0].rows;
  assert.deepEqual(first[2], ['上海申华机电有限公司', 1204.3, '31.5%', '2024-06-12', '回款慢']);
  assert.deepEqual(got[3].rows.slice(1), [['阀体', 1200], ['法兰', 80]]);
});
