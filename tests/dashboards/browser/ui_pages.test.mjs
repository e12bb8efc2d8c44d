// The dashboard pages in a real browser engine with a stand-in for the page-side bridge:
// tabs, sorting, the action bars and the late bridge, the exported copy of the page and
// the tables export, down to the workbook read back by openpyxl.
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { execFileSync } from 'node:child_process';
import { mkdtempSync, rmSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { pathToFileURL } from 'node:url';
import { launch } from '../../workbench/browser/cdp.mjs';

const dir = mkdtempSync(join(tmpdir(), 'hj-dash-ui-'));
const url = (name) => pathToFileURL(join(dir, name)).href;
let browser;

// Records every call; answers from window.__answer (or a promise rejection when it is an
// Error), like the program's bridge. `excel` adds the tables export the program lacks.
const bridge = ({ excel = false } = {}) => `window.__calls=[];window.hjBridge={
  go_home:function(){__calls.push(['go_home',arguments.length]);return Promise.resolve({ok:true});},
  open_folder:function(p){__calls.push(['open_folder',p]);return Promise.resolve({ok:true});},
  export_html:function(h){__calls.push(['export_html',h]);var a=window.__answer||{ok:true,path:'/tmp/策览报告.html'};
    return a instanceof Error?Promise.reject(a):Promise.resolve(a);}
  ${excel ? `,export_excel:function(t){__calls.push(['export_excel',t]);var a=window.__answer||{ok:true,sheets:t.length};
    return a instanceof Error?Promise.reject(a):Promise.resolve(a);}` : ''}
};`;
const BRIDGE = bridge();
const sleep = (ms) => `new Promise(r=>setTimeout(r,${ms}))`;
const shown = (id) => `(()=>{const e=document.getElementById('${id}');return !!e&&getComputedStyle(e).display!=='none';})()`;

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

test('tabs switch one section at a time and scroll to the top', async () => {
  const page = await browser.newPage({ height: 600 });
  await page.goto(url('tabs.html'));
  const state = `[...document.querySelectorAll('.tab')].map(t=>t.classList.contains('on')?1:0).join('')+'|'+
    [...document.querySelectorAll('section')].map(s=>getComputedStyle(s).display==='none'?0:1).join('')`;
  assert.equal(await page.eval(state), '100|100');
  await page.eval(`window.scrollTo(0,800)`);
  await page.eval(`document.querySelectorAll('.tab')[2].click()`);
  assert.equal(await page.eval(state), '001|001');
  assert.equal(await page.eval(`window.scrollY`), 0);
  // The tab bar stays at the top while the page scrolls.
  await page.eval(`showTab(0);window.scrollTo(0,900)`);
  assert.equal(await page.eval(`Math.round(document.querySelector('.tabbar').getBoundingClientRect().top)`), 0);
  await page.close();
});

test('tables sort by number or by text, each header alternating on its own', async () => {
  const page = await browser.newPage();
  await page.goto(url('tabs.html'));
  await page.eval(`showTab(1)`);
  const col = (i) => `[...document.querySelector('section.on .tbl-wrap table').tBodies[0].rows].map(r=>r.cells[${i}].textContent).join(' ')`;
  const sortBy = (i) => `document.querySelector('section.on .tbl-wrap table th[data-i="${i}"]').click()`;
  const names = col(0);
  const original = await page.eval(names);

  // Amounts with separators and a minus; the two 97.5 keep their order both ways.
  await page.eval(sortBy(1));
  assert.equal(await page.eval(col(1)), '-40.0 5.0 97.5 97.5 350.0 1,204.3');
  assert.equal(await page.eval(names), '北京恒通 阿坝藏药 杭州远达 Zebra Ltd 重庆渝达 上海申华机电有限公司');
  await page.eval(sortBy(1));
  assert.equal(await page.eval(names), '上海申华机电有限公司 重庆渝达 杭州远达 Zebra Ltd 阿坝藏药 北京恒通');
  // Percentages; this header starts ascending although another one was used.
  await page.eval(sortBy(2));
  assert.equal(await page.eval(col(2)), '-3.2% 8.0% 12.0% 19.9% 22.1% 31.5%');
  // Texts in the Chinese collation (pinyin: 重 chóng), Latin after Han; dates compare as text.
  await page.eval(sortBy(0));
  assert.equal(await page.eval(names), '阿坝藏药 北京恒通 重庆渝达 杭州远达 上海申华机电有限公司 Zebra Ltd');
  await page.eval(sortBy(3));
  assert.equal(await page.eval(col(3)), '2023-12-20 2024-02-01 2024-04-18 2024-05-30 2024-06-01 2024-06-12');
  // A header marked not sortable does nothing.
  const before = await page.eval(names);
  await page.eval(sortBy(4));
  assert.equal(await page.eval(names), before);
  assert.notEqual(before, original);
  await page.close();
});

test('action bars: hidden without the bridge, shown when it arrives late, probe gives up after 180 s', async () => {
  const page = await browser.newPage();
  await page.goto(url('tabs.html'));
  await page.eval(sleep(700));
  assert.deepEqual(await page.eval(`[${shown('_appbar')},${shown('_navacts')}]`), [false, false]);
  await page.eval(`_goHome()`);
  await page.eval(BRIDGE);
  await page.eval(sleep(450));
  assert.deepEqual(await page.eval(`[${shown('_appbar')},${shown('_navacts')}]`), [true, true]);
  await page.eval(`document.querySelector('#_appbar .navbtn').click()`);
  assert.deepEqual(await page.eval(`__calls`), [['go_home', 0]]);
  await page.close();

  // The clock jumps past three minutes before the bridge shows up: the page stays bare.
  const late = await browser.newPage({ preload: `(()=>{const n=performance.now.bind(performance);performance.now=()=>n()+(window.__skew||0);})();` });
  await late.goto(url('tabs.html'));
  await late.eval(`window.__skew=180000`);
  await late.eval(sleep(450));
  await late.eval(BRIDGE);
  await late.eval(sleep(650));
  assert.deepEqual(await late.eval(`[${shown('_appbar')},${shown('_navacts')}]`), [false, false]);
  await late.close();
});

test('the exported copy keeps what the reader typed and drops the actions', async () => {
  const page = await browser.newPage({ preload: BRIDGE });
  await page.goto(url('tabs.html'));
  await page.eval(`showTab(1)`);
  await page.eval(`(()=>{const q=s=>document.querySelector(s);
    q('input.goal').value='250';q('input.ok').checked=true;q('select.pick').selectedIndex=1;q('textarea.memo').value='月底前催款';})()`);
  const html = await page.eval(`_pageHtml()`);
  assert.ok(html.startsWith('<!doctype html>\n<html lang="zh-CN">'));
  assert.ok(!/id="_(appbar|navacts|toast)"/.test(html), 'action elements left in the copy');
  // The live page is untouched.
  assert.equal(await page.eval(`['_appbar','_navacts','_toast'].every(id=>document.getElementById(id))`), true);
  await page.close();

  writeFileSync(join(dir, 'copy.html'), html);
  const copy = await browser.newPage({ preload: BRIDGE });
  await copy.goto(url('copy.html'));
  assert.deepEqual(await copy.eval(`(()=>{const q=s=>document.querySelector(s);
    return [q('input.goal').value,q('input.ok').checked,q('select.pick').value,q('textarea.memo').value,
            document.querySelector('section.on .tbl-wrap')!==null,document.querySelectorAll('.tab.on')[0].textContent];})()`),
  ['250', true, '95%', '月底前催款', true, '客户']);
  // Opened inside the program, the copy shows no action bar and still switches tabs.
  await copy.eval(sleep(450));
  assert.equal(await copy.eval(`document.getElementById('_appbar')`), null);
  await copy.eval(`showTab(0)`);
  assert.equal(await copy.eval(`document.querySelector('section.on .kpi .lab').textContent`), '营业收入');
  await copy.close();
});

test('page export: ok with toast and folder, cancel, message, failure, no bridge', async () => {
  const page = await browser.newPage({ preload: BRIDGE });
  await page.goto(url('tabs.html'));
  const labels = `[document.getElementById('_htmlbtn').textContent,document.getElementById('_htmlbtn2').textContent].join('|')`;
  await page.eval(`_exportHtml()`);
  await page.eval(sleep(30));
  assert.equal(await page.eval(labels), '✅ 已导出|✅ 已导出');
  assert.equal(await page.eval(`document.getElementById('_toast').innerText.split('\\n').slice(0,2).join('|')`),
    '✅ 报告已导出，这一个文件就能直接发给别人看（无需装软件）|/tmp/策览报告.html');
  await page.eval(`document.querySelector('#_toast button').click()`);
  assert.deepEqual(await page.eval(`__calls.map(c=>c[0])`), ['export_html', 'open_folder']);
  assert.equal(await page.eval(`__calls[1][1]`), '/tmp/策览报告.html');
  await page.eval(sleep(3600));
  assert.equal(await page.eval(labels), '⬇ 导出网页|⬇ 导出网页');
  assert.equal(await page.eval(shown('_toast')), true);  // a toast with a path stays 15 s

  for (const [answer, alert] of [['{cancel:true}', null], ['{ok:false,msg:"磁盘已满"}', '磁盘已满'],
    ['{ok:false}', '导出失败'], ['new Error("对话框打不开")', '导出失败：对话框打不开']]) {
    await page.eval(`window.__alerts=[];window.__answer=${answer};_exportHtml()`);
    await page.eval(sleep(30));
    assert.deepEqual(await page.eval(`__alerts`), alert ? [alert] : [], answer);
    assert.equal(await page.eval(labels), '⬇ 导出网页|⬇ 导出网页', answer);
  }
  await page.close();

  const bare = await browser.newPage();
  await bare.goto(url('tabs.html'));
  await bare.eval(`_exportHtml();_exportXlsx()`);
  assert.deepEqual(await bare.eval(`__alerts`), ['导出需要在「策览」软件里打开本页面。', '导出需要在「策览」软件里打开本页面。']);
  await bare.close();
});

test('tables export: names, headers and rows, and the alerts', async () => {
  // The program's bridge has no export_excel: the button explains instead of exporting.
  const plain = await browser.newPage({ preload: BRIDGE });
  await plain.goto(url('tabs.html'));
  await plain.eval(`document.getElementById('_expbtn2').click()`);
  assert.deepEqual(await plain.eval(`__alerts`), ['导出需要在「策览」软件里打开本页面。']);
  assert.deepEqual(await plain.eval(`__calls`), []);
  await plain.close();

  const page = await browser.newPage({ preload: bridge({ excel: true }) });
  await page.goto(url('tabs.html'));
  await page.eval(`document.querySelector('input.goal').value=' 120 '`);
  await page.eval(`_exportXlsx()`);
  await page.eval(sleep(30));
  const list = await page.eval(`__calls[0][1]`);
  assert.deepEqual(list.map((t) => t.name), ['客户-客户明细', '客户-本月目标', '客户-本月目标', '表4']);
  assert.deepEqual(list[0].headers, ['客户', '销售额（万元）', '毛利率', '最近下单', '备注']);
  assert.equal(list[0].rows.length, 6);
  assert.deepEqual(list[0].rows[1], ['上海申华机电有限公司', '1,204.3', '31.5%', '2024-06-12', '回款慢']);
  assert.deepEqual(list[1].headers, ['项目', '目标', '已确认']);
  assert.deepEqual(list[1].rows, [['销售额', '120', 'on'], ['回款', '90%', '无']]);
  assert.deepEqual(list[2], { name: '客户-本月目标', headers: ['外层', '内层'], rows: [['甲', '嵌套']] });
  assert.deepEqual(list[3], { name: '表4', headers: ['物料', '数量'], rows: [['阀体', '1,200'], ['法兰', '80']] });
  assert.equal(await page.eval(`document.getElementById('_expbtn').textContent`), '✅ 已导出 4 张表');
  await page.eval(`window.__answer={cancel:true};_exportXlsx()`);
  await page.eval(sleep(30));
  assert.equal(await page.eval(`document.getElementById('_expbtn2').textContent`), '⬇ 导出 Excel');
  await page.eval(`window.__answer={ok:false,msg:'工作簿被占用'};_exportXlsx()`);
  await page.eval(sleep(30));
  assert.deepEqual(await page.eval(`__alerts`), ['工作簿被占用']);
  await page.close();

  const empty = await browser.newPage({ preload: bridge({ excel: true }) });
  await empty.goto(url('single.html'));
  await empty.eval(`_exportXlsx()`);
  assert.deepEqual(await empty.eval(`__alerts`), ['这个页面没有可导出的表格']);
  await empty.close();
});

test('the tables of a report page read back from the workbook by an independent reader', async () => {
  const page = await browser.newPage({ preload: bridge({ excel: true }) });
  await page.goto(url('tabs.html'));
  await page.eval(`_exportXlsx()`);
  await page.eval(sleep(30));
  const list = await page.eval(`__calls[0][1]`);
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

test('the floating home bar on a page built elsewhere', async () => {
  const page = await browser.newPage();
  await page.goto(url('bare.html'));
  await page.eval(sleep(450));
  assert.equal(await page.eval(shown('_appbar')), false);
  await page.eval(BRIDGE);
  await page.eval(sleep(450));
  assert.equal(await page.eval(shown('_appbar')), true);
  assert.equal(await page.eval(`getComputedStyle(document.getElementById('_appbar')).position`), 'fixed');
  await page.eval(`document.getElementById('fig').value='42';document.querySelector('#_appbar button').click();_exportHtml()`);
  await page.eval(sleep(30));
  assert.deepEqual(await page.eval(`__calls.map(c=>c[0])`), ['go_home', 'export_html']);
  const html = await page.eval(`__calls[1][1]`);
  assert.ok(html.includes('value="42"') && !html.includes('id="_appbar"'));
  assert.equal(await page.eval(shown('_toast')), true);
  await page.close();
});
