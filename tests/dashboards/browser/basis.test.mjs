// The "读数依据" block of a real report in a real browser engine: collapsed under the key
// figures, one line per figure naming file, sheet, columns and rows, readable 760 px wide
// and in the dark scheme, and carried into the tables export as a sheet of its own that
// an independent reader (openpyxl) reads back. Screenshots go to HJ_SHOTS when it is set.
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { execFileSync } from 'node:child_process';
import { mkdtempSync, readdirSync, rmSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { dirname, join } from 'node:path';
import { fileURLToPath, pathToFileURL } from 'node:url';
import { launch } from '../../workbench/browser/cdp.mjs';

const here = dirname(fileURLToPath(import.meta.url));
const fixtures = join(here, '..', '..', 'fixtures', 'realworld');
const dir = mkdtempSync(join(tmpdir(), 'hj-basis-'));
let browser, report;

const EXCEL = `window.__calls=[];window.hjBridge={go_home:function(){return Promise.resolve({ok:true});},
  export_excel:function(t){__calls.push(t);return Promise.resolve({ok:true,sheets:t.length});}};`;

before(async () => {
  // A combined run: a sales ledger (lines voided) and a bank statement, so two tabs carry bases.
  execFileSync(process.env.HJ_HENGJIAN, ['--analyze', '--out', join(dir, 'out'), join(fixtures, 'L06_出货明细表.xlsx'),
    join(fixtures, 'L04_企业网银exportdata.xls')], { env: { ...process.env, TMPDIR: dir } });
  report = join(dir, 'out', readdirSync(join(dir, 'out')).find((f) => f.endsWith('.html')));
  browser = await launch();
});
after(async () => {
  await browser?.close();
  rmSync(dir, { recursive: true, force: true });
});

const shot = async (page, name) => {
  if (process.env.HJ_SHOTS) writeFileSync(join(process.env.HJ_SHOTS, name), await page.screenshot());
};
const tabOf = (label) => `[...document.querySelectorAll('.tab')].findIndex(t=>t.textContent.trim()==='${label}')`;

test('collapsed under the key figures, one line per figure, opened by a click', async () => {
  const page = await browser.newPage({ width: 1200, height: 900 });
  await page.goto(pathToFileURL(report).href);
  const tab = await page.eval(tabOf('盈利分析'));
  assert.ok(tab >= 0);
  await page.eval(`showTab(${tab})`);
  const state = await page.eval(`(()=>{const s=document.querySelector('section.on'),d=s.querySelector('details.basis');
    return {next:d.previousElementSibling.classList.contains('grid'),open:d.open,list:d.querySelector('ul').checkVisibility(),
      cards:s.querySelector('.grid').querySelectorAll('.kpi').length,lines:d.querySelectorAll('li').length,
      summary:d.querySelector('summary').textContent};})()`);
  assert.deepEqual(state, { next: true, open: false, list: false, cards: state.lines, lines: state.lines, summary: '读数依据' });
  await shot(page, 'basis_closed.png');
  await page.eval(`document.querySelector('section.on details.basis summary').click()`);
  const first = await page.eval(`document.querySelector('section.on details.basis li').textContent`);
  assert.match(first, /^营业收入 189\.0 万元 · L06_出货明细表\.xlsx › .+ › 本币税前金额 \(AD\) · 用了 41 行，未计 4 行作废、关闭或取消$/);
  await shot(page, 'basis_light.png');
  await page.close();
});

test('readable 760 px wide and in the dark scheme', async () => {
  const page = await browser.newPage({ width: 760, height: 900 });
  await page.goto(pathToFileURL(report).href);
  await page.eval(`showTab(${await page.eval(tabOf('资金链'))})`);
  await page.eval(`document.querySelector('section.on details.basis').open=true`);
  // No line runs out of the window and the page does not scroll sideways.
  const fit = `(()=>{const w=document.documentElement.clientWidth;
    return {page:document.documentElement.scrollWidth<=w,
      lines:[...document.querySelectorAll('section.on details.basis li')].every(l=>l.getBoundingClientRect().right<=w)};})()`;
  assert.deepEqual(await page.eval(fit), { page: true, lines: true });
  await page.eval(`window.scrollTo(0,document.querySelector('section.on details.basis').getBoundingClientRect().top+scrollY-260)`);
  await shot(page, 'basis_760.png');

  await page.colorScheme('dark');
  const colours = await page.eval(`(()=>{const d=document.querySelector('section.on details.basis');
    return [getComputedStyle(d.querySelector('ul')).backgroundColor,getComputedStyle(d.querySelector('li b')).color,
      getComputedStyle(d.querySelector('summary')).color];})()`);
  // The dark card, light ink for the figure's name, the light blue of the dark scheme's links.
  assert.deepEqual(colours, ['rgb(26, 34, 48)', 'rgb(232, 237, 245)', 'rgb(127, 163, 224)']);
  assert.deepEqual(await page.eval(fit), { page: true, lines: true });
  await shot(page, 'basis_dark.png');
  await page.close();
});

test('the tables export carries a 读数依据 sheet that reads back', async () => {
  const page = await browser.newPage({ preload: EXCEL });
  await page.goto(pathToFileURL(report).href);
  await page.eval(`_exportXlsx()`);
  await page.eval(`new Promise(r=>setTimeout(r,30))`);
  const list = await page.eval(`__calls[0]`);
  await page.close();
  const basis = list.find((t) => t.name === '读数依据');
  assert.ok(basis, 'a 读数依据 table');
  assert.deepEqual(basis.headers, ['板块', '数字', '数值', '文件', '工作表', '列', '用了几行', '未计的行']);

  writeFileSync(join(dir, 'list.json'), JSON.stringify(list));
  const book = join(dir, 'export.xlsx');
  execFileSync(process.env.HJ_TABLES_TO_XLSX, [join(dir, 'list.json'), book]);
  writeFileSync(join(dir, 'read.py'), `
import json, sys, openpyxl
ws = openpyxl.load_workbook(sys.argv[1])["读数依据"]
print(json.dumps([[c.value for c in row] for row in ws.iter_rows()], ensure_ascii=False))
`);
  const rows = JSON.parse(execFileSync('/usr/bin/python3', [join(dir, 'read.py'), book]).toString());
  assert.deepEqual(rows[0], basis.headers);
  const revenue = rows.find((r) => r[0] === '盈利分析' && r[1] === '营业收入');
  assert.deepEqual([revenue[2], revenue[3], revenue[5], revenue[6], revenue[7]],
    ['189.0 万元', 'L06_出货明细表.xlsx', '本币税前金额 (AD)', 41, '4 行作废、关闭或取消']);
  const inflow = rows.find((r) => r[0] === '资金链' && r[1] === '期间流入');
  assert.deepEqual([inflow[3], inflow[4], inflow[5], inflow[6]], ['L04_企业网银exportdata.xls', 'ExportData', '交易金额(贷) (D)', 35]);
});
