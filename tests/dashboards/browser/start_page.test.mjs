// The dashboards' start page in a real browser engine with a stand-in for the dashboard
// bridge: the pre-check list and its verdicts, removing files, the start button, the
// progress polling with its success and failure, resuming a running analysis, the recent
// analyses, the late or missing bridge, and client texts that stay text.
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { execFileSync } from 'node:child_process';
import { mkdtempSync, rmSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { pathToFileURL } from 'node:url';
import { launch } from '../../workbench/browser/cdp.mjs';

const dir = mkdtempSync(join(tmpdir(), 'hj-dash-start-'));
const START = pathToFileURL(join(dir, 'start.html')).href;
let browser;

const item = (file, verdict, extra = {}) => ({
  file, path: `/data/${file}`, verdict, note: '', fmt: 'xlsx', sheets: 1, rows: 0, types: [], size_mb: 0.5, ...extra,
});
const HOSTILE = '<img src=x onerror="window.__pwned=1">账.xlsx';
const FILES = [
  item('科目余额表.xlsx', 'ok', { rows: 1234567, sheets: 3, types: ['科目余额表', '财务报表'], note: '可以分析' }),
  item('坏文件.xls', 'bad', { note: '文件已损坏，无法打开', fmt: '' }),
  item('空表.xlsx', 'empty', { note: '没有数据行' }),
  item('考勤.xlsx', 'unsupported', { note: '像是考勤表，暂不支持' }),
  item(HOSTILE, 'notfinance', { note: '<b>不是</b>账表' }),
];
const RECENT = [
  { path: '/r/策览_甲.html', company: '甲公司<script>window.__pwned=2</script>', tabs: ['总览驾驶舱', '销售毛利'],
    figures: [{ label: '营业收入', value: '1,234.5 万元' }, { label: '毛利率', value: '24 %' }], time: '2026-12-16 09:30' },
  { path: '/r/策览_乙.html', company: '策览_乙.html', tabs: [], figures: [], time: '2026-12-15 18:02' },
];

// A stand-in bridge holding a file list. Answers can be set per test in window.__set
// (pick, start, open: one answer each; progress: a queue, then "running" with no lines).
// `delay` makes the bridge arrive late.
const bridge = (state, delay = 0) => `
window.__calls=[];window.__set={progress:[]};
window.__state=${JSON.stringify(state)};
(function(){var b={
  dash_state:function(){__calls.push(['dash_state']);return Promise.resolve(JSON.parse(JSON.stringify(__state)));},
  pick_files:function(){__calls.push(['pick_files']);return Promise.resolve(__set.pick||__state);},
  remove_file:function(p){__calls.push(['remove_file',p]);__state.files=__state.files.filter(function(f){return f.path!==p;});
    return Promise.resolve(JSON.parse(JSON.stringify(__state)));},
  start_analysis:function(){__calls.push(['start_analysis']);return Promise.resolve(__set.start||{ok:true});},
  analysis_progress:function(s){__calls.push(['analysis_progress',s]);
    return Promise.resolve(__set.progress.shift()||{lines:[],next:s,state:'running'});},
  open_report:function(p){__calls.push(['open_report',p]);return Promise.resolve(__set.open||{ok:true});}
};
${delay ? `setTimeout(function(){window.hjBridge=b;},${delay});` : 'window.hjBridge=b;'}})();`;

const sleep = (ms) => `new Promise(r=>setTimeout(r,${ms}))`;
const until = async (page, cond, ms = 5000) => {
  const t0 = performance.now();
  while (!(await page.eval(cond))) {
    if (performance.now() - t0 > ms) throw new Error(`not reached in ${ms} ms: ${cond}`);
    await page.eval(sleep(50));
  }
};
const shown = (id) => `!document.getElementById('${id}').hidden`;
const calls = (op) => `__calls.filter(c=>c[0]==='${op}').map(c=>c[1])`;
const open = async (state, delay = 0) => {
  const page = await browser.newPage({ preload: bridge(state, delay) });
  await page.goto(START);
  return page;
};

before(async () => {
  execFileSync(process.env.HJ_RENDER_START, [dir]);
  browser = await launch();
});
after(async () => {
  await browser?.close();
  rmSync(dir, { recursive: true, force: true });
});

test('the pre-check list shows every file with its verdict colour, and client text stays text', async () => {
  const page = await open({ files: FILES, analyzable: 1, eta: 95, running: false, recent: [] });
  await until(page, shown('listBox'));
  const rows = await page.eval(`[...document.querySelectorAll('#files tbody tr')].map(tr=>({
    cls: tr.className, cells: [...tr.cells].map(c=>c.textContent),
    badge: tr.querySelector('.badge').className, colour: getComputedStyle(tr.querySelector('.badge')).color,
    stripe: getComputedStyle(tr.cells[0]).boxShadow}))`);
  assert.equal(rows.length, 5);
  assert.deepEqual(rows.map((r) => r.badge), ['badge b-good', 'badge b-bad', 'badge b-warn', 'badge b-warn', 'badge b-warn']);
  assert.deepEqual(rows.map((r) => r.cls), ['v-good', 'v-bad', 'v-warn', 'v-warn', 'v-warn']);
  // The tones are the palette's: good green, bad red, warn amber.
  assert.deepEqual([rows[0].colour, rows[1].colour, rows[2].colour],
    ['rgb(47, 143, 78)', 'rgb(204, 43, 43)', 'rgb(201, 138, 0)']);
  assert.deepEqual(rows.map((r) => r.stripe.split(')')[0] + ')'),
    ['rgb(47, 143, 78)', 'rgb(204, 43, 43)', 'rgb(201, 138, 0)', 'rgb(201, 138, 0)', 'rgb(201, 138, 0)']);
  assert.deepEqual(rows[0].cells.slice(0, 6),
    ['科目余额表.xlsx0.50 MB', 'xlsx', '3', '1,234,567', '科目余额表、财务报表', '可分析可以分析']);
  assert.equal(rows[1].cells[1], '—');
  assert.equal(rows[1].cells[5], '无法读取文件已损坏，无法打开');
  assert.equal(rows[4].cells[0], HOSTILE + '0.50 MB');
  assert.equal(rows[4].cells[5], '不是账表<b>不是</b>账表');
  assert.equal(await page.eval(`document.querySelectorAll('#files img,#files b').length`), 0);
  assert.equal(await page.eval(`window.__pwned`), undefined);
  assert.equal(await page.eval(`document.getElementById('sum').textContent`), '1 个文件可以分析，其余 4 个会跳过 · 预计约 95 秒');
  assert.equal(await page.eval(`document.getElementById('start').disabled`), false);
  assert.equal(await page.eval(`document.getElementById('pick').textContent`), '＋ 再加文件');
  assert.equal(await page.eval(`document.querySelector('.hero h1').textContent`), '策览— 老板自己看关心的账');
  assert.match(await page.eval(`document.querySelector('.hero .hsub').textContent`), /^🔒 .+ · 数据不出本机$/);
  // Self-contained: nothing is fetched from anywhere.
  assert.equal(await page.eval(`performance.getEntriesByType('resource').length`), 0);
  await page.close();
});

test('removing files and choosing more; the start button needs at least one file that can be analysed', async () => {
  const page = await open({ files: [], analyzable: 0, eta: 0, running: false, recent: [] });
  await until(page, `__calls.length>0`);
  assert.equal(await page.eval(shown('listBox')), false, 'no list before a file is chosen');
  assert.equal(await page.eval(`document.getElementById('pick').textContent`), '📂 导入我的账');

  await page.eval(`__set.pick={cancel:true};document.getElementById('pick').click()`);
  await page.eval(sleep(50));
  assert.equal(await page.eval(shown('listBox')), false, 'a cancelled dialog changes nothing');

  await page.eval(`__set.pick={files:${JSON.stringify(FILES.slice(0, 3))},analyzable:1,eta:3,running:false,recent:[]};
    __state=JSON.parse(JSON.stringify(__set.pick));document.getElementById('pick').click()`);
  await until(page, shown('listBox'));
  assert.equal(await page.eval(`document.getElementById('start').disabled`), false);

  // Removing the one good file leaves nothing to analyse.
  await page.eval(`document.querySelector('#files tbody tr .rm').click()`);
  await until(page, `document.querySelectorAll('#files tbody tr').length===2`);
  assert.deepEqual(await page.eval(calls('remove_file')), ['/data/科目余额表.xlsx']);
  assert.equal(await page.eval(`document.getElementById('start').disabled`), true);
  assert.equal(await page.eval(`document.getElementById('sum').textContent`), '没有可以分析的文件，请换一个文件再试。');
  await page.eval(`document.getElementById('start').click()`);
  assert.deepEqual(await page.eval(calls('start_analysis')), [], 'a disabled button starts nothing');

  // A refusal from the program shows in the red alert.
  await page.eval(`__set.pick={msg:'无法打开选择的文件'};document.getElementById('pick').click()`);
  await until(page, shown('err'));
  assert.equal(await page.eval(`document.getElementById('errText').textContent`), '无法打开选择的文件');
  await page.close();
});

test('progress lines arrive in order across polls and the run ends on the report', async () => {
  const page = await open({ files: FILES.slice(0, 2), analyzable: 1, eta: 4, running: false, recent: [] });
  await until(page, shown('listBox'));
  await page.eval(`__set.progress=[
    {lines:['读取 科目余额表.xlsx','识别到 科目余额表'],next:2,state:'running'},
    {lines:[],next:2,state:'running'},
    {lines:['生成 总览驾驶舱'],next:3,state:'running'},
    {lines:['✅ 报告已生成'],next:4,state:'done',report:'/data/策览_甲.html'}];
    document.getElementById('start').click()`);
  await until(page, shown('prog'));
  // While it runs, the list cannot change and nothing can be started twice.
  assert.deepEqual(await page.eval(`['start','pick'].map(id=>document.getElementById(id).disabled)`), [true, true]);
  assert.equal(await page.eval(`document.querySelector('#files .rm').disabled`), true);
  await until(page, `document.getElementById('pbar').classList.contains('done')`);
  assert.deepEqual(await page.eval(`[...document.querySelectorAll('#plog div')].map(d=>d.textContent)`),
    ['读取 科目余额表.xlsx', '识别到 科目余额表', '生成 总览驾驶舱', '✅ 报告已生成', '✅ 分析完成，正在打开报告…']);
  assert.deepEqual(await page.eval(calls('analysis_progress')), [0, 2, 2, 3]);
  assert.match(await page.eval(`document.getElementById('progInfo').textContent`), /4 步 · 已用 \d+ 秒 · 预计约 4 秒/);
  assert.equal(await page.eval(shown('progErr')), false);
  // Polled every 300 ms, not in a tight loop: four answers took at least three waits.
  await page.eval(sleep(400));
  assert.equal((await page.eval(calls('analysis_progress'))).length, 4, 'polling stops when the run is done');
  await page.close();
});

test('a failed analysis shows the message in red and the button works again', async () => {
  const page = await open({ files: FILES.slice(0, 1), analyzable: 1, eta: 1, running: false, recent: [] });
  await until(page, shown('listBox'));
  await page.eval(`__set.progress=[{lines:['读取 科目余额表.xlsx'],next:1,state:'running'},
    {lines:[],next:1,state:'failed',msg:'<i>内存不足</i>'}];document.getElementById('start').click()`);
  await until(page, shown('progErr'));
  assert.equal(await page.eval(`document.getElementById('progErrText').textContent`), '<i>内存不足</i>');
  assert.equal(await page.eval(`document.getElementById('pbar').classList.contains('fail')`), true);
  assert.deepEqual(await page.eval(`['start','pick'].map(id=>document.getElementById(id).disabled)`), [false, false]);

  // A second start that the program refuses, then one whose polling breaks.
  await page.eval(`__set.start={msg:'分析正在进行'};document.getElementById('start').click()`);
  await until(page, shown('err'));
  assert.equal(await page.eval(`document.getElementById('errText').textContent`), '分析正在进行');
  assert.equal(await page.eval(`document.getElementById('start').disabled`), false);
  await page.eval(`__set.start={ok:true};window.hjBridge.analysis_progress=function(){return Promise.reject(new Error('桥断开'));};
    document.getElementById('start').click()`);
  await until(page, `document.getElementById('progErrText').textContent.indexOf('桥断开')>=0`);
  assert.equal(await page.eval(`document.querySelectorAll('#plog div').length`), 0, 'a new run starts a new log');
  assert.equal(await page.eval(`document.getElementById('start').disabled`), false);
  await page.close();
});

test('coming back during a run resumes following it', async () => {
  const page = await browser.newPage({
    preload: bridge({ files: FILES.slice(0, 1), analyzable: 1, eta: 2, running: true, recent: [] }) +
      `__set.progress=[{lines:['甲','乙'],next:2,state:'running'},{lines:['丙'],next:3,state:'done'}];`,
  });
  await page.goto(START);
  await until(page, `document.getElementById('pbar').classList.contains('done')`);
  assert.deepEqual(await page.eval(calls('start_analysis')), []);
  assert.deepEqual(await page.eval(calls('analysis_progress')), [0, 2]);
  assert.deepEqual(await page.eval(`[...document.querySelectorAll('#plog div')].slice(0,3).map(d=>d.textContent)`), ['甲', '乙', '丙']);
  await page.close();
});

test('recent analyses are cards that reopen their report', async () => {
  const page = await open({ files: [], analyzable: 0, eta: 0, running: false, recent: RECENT });
  await until(page, shown('recentBox'));
  const cards = await page.eval(`[...document.querySelectorAll('#recent .rcard')].map(c=>({
    co: c.querySelector('.co').textContent, tm: c.querySelector('.tm').textContent,
    tabs: [...c.querySelectorAll('.tag')].map(t=>t.textContent),
    figs: [...c.querySelectorAll('.fg')].map(f=>f.children[0].textContent+'='+f.children[1].textContent)}))`);
  assert.deepEqual(cards, [
    { co: RECENT[0].company, tm: '2026-12-16 09:30', tabs: ['总览驾驶舱', '销售毛利'], figs: ['营业收入=1,234.5 万元', '毛利率=24 %'] },
    { co: '策览_乙.html', tm: '2026-12-15 18:02', tabs: [], figs: [] },
  ]);
  assert.equal(await page.eval(`document.querySelectorAll('#recent script').length`), 0);
  assert.equal(await page.eval(`window.__pwned`), undefined);

  await page.eval(`document.querySelectorAll('#recent .rcard')[1].click()`);
  await page.eval(`document.querySelectorAll('#recent .rcard')[0].dispatchEvent(new KeyboardEvent('keydown',{key:'Enter'}))`);
  await page.eval(sleep(50));
  assert.deepEqual(await page.eval(calls('open_report')), ['/r/策览_乙.html', '/r/策览_甲.html']);
  await page.eval(`__set.open={msg:'报告文件已不在原处'};document.querySelectorAll('#recent .rcard')[0].click()`);
  await until(page, shown('err'));
  assert.equal(await page.eval(`document.getElementById('errText').textContent`), '报告文件已不在原处');
  await page.close();
});

test('a bridge that arrives late is found; without one the page says where it works', async () => {
  let page = await open({ files: FILES.slice(0, 1), analyzable: 1, eta: 1, running: false, recent: RECENT }, 900);
  assert.equal(await page.eval(shown('listBox')), false);
  await until(page, shown('listBox') + `&&!document.getElementById('recentBox').hidden`, 3000);
  await page.close();

  page = await browser.newPage();
  await page.goto(START);
  await page.eval(sleep(3300));
  assert.match(await page.eval(`document.getElementById('hint').textContent`), /请在「策览」软件里打开本页面/);
  await page.eval(`document.getElementById('pick').click()`);
  await until(page, shown('err'));
  assert.equal(await page.eval(`document.getElementById('errText').textContent`), '请在「策览」软件里使用本页面');
  await page.close();
});
