// The workbench pages in a real browser engine: sorting, workpaper selection by
// fragment, the index filter, the export actions through a stand-in bridge, and the
// exported copy of a page.
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { execFileSync } from 'node:child_process';
import { mkdtempSync, rmSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { pathToFileURL } from 'node:url';
import { launch } from './cdp.mjs';

const dir = mkdtempSync(join(tmpdir(), 'hj-pages-'));
const url = (name) => pathToFileURL(join(dir, name)).href;
let browser;

// A stand-in for the page-side bridge: records calls and answers like the real one.
const BRIDGE = `window.__calls=[];window.hjBridge={
  open_view:function(v){__calls.push(['open_view',v]);return Promise.resolve({ok:true});},
  go_home:function(){__calls.push(['go_home']);return Promise.resolve({ok:true});},
  export_html:function(h){__calls.push(['export_html',h]);return Promise.resolve(window.__answer||{ok:true,path:'/tmp/内审报告.html'});},
  export_workpapers:function(){__calls.push(['export_workpapers']);return Promise.resolve(window.__answer||{ok:true,path:'/tmp/青石内审底稿包.xlsx'});}
};`;

before(async () => {
  execFileSync(process.env.HJ_RENDER_PAGES, [process.env.HJ_CASE, dir]);
  browser = await launch();
});
after(async () => {
  await browser?.close();
  rmSync(dir, { recursive: true, force: true });
});

// Row tags (first column) of the sort fixture table, in displayed order.
const ORDER = `[...document.querySelectorAll('.sortfix tbody tr')].map(r=>r.cells[0].textContent).join(' ')`;
const click = (sel) => `document.querySelector(${JSON.stringify(sel)}).click()`;
const sortBy = (i) => click(`.sortfix th[data-i="${i}"]`);

test('table sorting: numbers, percentages, text; stable; toggling', async () => {
  const page = await browser.newPage({ preload: BRIDGE });
  await page.goto(url('book.html') + '#WP-K02');
  assert.equal(await page.eval(ORDER), 'r1 r2 r3 r4 r5 r6 r7');

  // Amounts: -7 < 25笔 < 300 (markup inside the cell) < 1,234.50 (twice, input order kept);
  // "—" and the empty cell compare as text with the numbers.
  await page.eval(sortBy(1));
  const amounts = (await page.eval(ORDER)).split(' ');
  const numeric = amounts.filter((t) => !['r3', 'r5'].includes(t));
  assert.deepEqual(numeric, ['r2', 'r4', 'r7', 'r1', 'r6']);
  assert.equal(await page.eval(`document.querySelector('.sortfix th[data-i="1"]').dataset.asc`), '1');

  // Second click reverses; equal rows keep their relative order in both directions.
  await page.eval(sortBy(1));
  const desc = (await page.eval(ORDER)).split(' ').filter((t) => !['r3', 'r5'].includes(t));
  assert.deepEqual(desc, ['r1', 'r6', 'r7', 'r4', 'r2']);
  assert.equal(await page.eval(`document.querySelector('.sortfix th[data-i="1"]').dataset.asc`), '0');

  // Percentages from the original order: ties at 12.34% keep r1, r4, r7.
  await page.goto(url('book.html') + '#WP-K02');
  await page.eval(sortBy(2));
  assert.equal(await page.eval(ORDER), 'r6 r5 r2 r1 r4 r7 r3');
  await page.eval(sortBy(2));
  assert.equal(await page.eval(ORDER), 'r3 r1 r4 r7 r2 r5 r6');

  // Dates sort by the leading number (the year); dates of one year keep their order.
  await page.goto(url('book.html') + '#WP-K02');
  await page.eval(sortBy(4));
  assert.equal(await page.eval(ORDER), 'r6 r2 r1 r3 r4 r5 r7');

  // Text in the engine's Chinese collation (pinyin, Han before Latin; 长 read zhǎng),
  // not code-point order (which would put 上海 first and 阿坝 last).
  await page.goto(url('book.html') + '#WP-K02');
  await page.eval(sortBy(3));
  const cities = await page.eval(`[...document.querySelectorAll('.sortfix tbody tr')].map(r=>r.cells[3].textContent).join(' ')`);
  assert.equal(cities, '阿坝 北京 北京 重庆 上海 长沙 Zebra');
  assert.equal(await page.eval(ORDER), 'r3 r1 r5 r4 r2 r6 r7');

  // A header of kind "na" does not sort; other headers keep their own state.
  await page.eval(click('.sortfix th[data-i="5"]'));
  assert.equal(await page.eval(ORDER), 'r3 r1 r5 r4 r2 r6 r7');
  assert.equal(await page.eval(`document.querySelector('.sortfix th[data-i="5"]').dataset.asc`), undefined);
  await page.close();
});

test('flow view tables sort too (one handler serves every table)', async () => {
  const page = await browser.newPage({ preload: BRIDGE });
  await page.goto(url('flow.html'));
  const ids = `[...document.querySelectorAll('table')[0].tBodies[0].rows].map(r=>r.cells[0].textContent).join(' ')`;
  assert.equal(await page.eval(ids), 'F-01 F-02 F-03');
  // 涉及金额: 1,234,568 / 约 80 万 (text) / 5,000
  await page.eval(`document.querySelectorAll('table')[0].querySelector('th[data-i="3"]').click()`);
  const order = (await page.eval(ids)).split(' ');
  assert.ok(order.indexOf('F-03') < order.indexOf('F-01'), order.join(' '));
  await page.close();
});

test('workpaper selection by fragment and on click', async () => {
  const page = await browser.newPage({ preload: BRIDGE });
  const selected = `[document.querySelector('.wdetail.on')?.id, document.querySelector('.wpi.on')?.dataset.wp, location.hash]`;
  await page.goto(url('book.html') + '#WP-K02');
  assert.deepEqual(await page.eval(selected), ['wp-WP-K02', 'WP-K02', '#WP-K02']);
  assert.equal(await page.eval(`document.querySelectorAll('.wdetail.on').length`), 1);
  // A fragment naming no workpaper selects the first of the index.
  await page.goto(url('book.html') + '#WP-NOPE');
  assert.deepEqual(await page.eval(selected), ['wp-WP-A02', 'WP-A02', '#WP-A02']);
  await page.goto(url('book.html'));
  assert.deepEqual(await page.eval(selected), ['wp-WP-A02', 'WP-A02', '#WP-A02']);
  await page.eval(click('.wpi[data-wp="WP-G01"]'));
  assert.deepEqual(await page.eval(selected), ['wp-WP-G01', 'WP-G01', '#WP-G01']);
  // The selected detail is the only one shown.
  assert.equal(await page.eval(`[...document.querySelectorAll('.wdetail')].filter(e=>getComputedStyle(e).display!=='none').length`), 1);
  assert.equal(await page.eval(`getComputedStyle(document.getElementById('wp-WP-G01')).display`), 'block');
  // The flow view has no workpapers and nothing happens.
  await page.goto(url('flow.html'));
  assert.equal(await page.eval(`location.hash`), '');
  await page.close();
});

test('index filter: case-insensitive, hides empty groups', async () => {
  const page = await browser.newPage({ preload: BRIDGE });
  await page.goto(url('book.html'));
  const visible = `[...document.querySelectorAll('.wpi')].filter(e=>e.offsetParent!==null).map(e=>e.dataset.wp).join(' ')`;
  const groups = `[...document.querySelectorAll('.wgrp')].filter(e=>e.offsetParent!==null).map(e=>e.querySelector('.wgh').firstChild.textContent).join(' ')`;
  const type = (q) => `(()=>{const i=document.getElementById('wpq');i.value=${JSON.stringify(q)};i.dispatchEvent(new Event('input'));})()`;
  await page.eval(type('  wp-k '));
  assert.equal(await page.eval(visible), 'WP-K02 WP-K03');
  assert.equal(await page.eval(groups), '流程与内控');
  await page.eval(type('A0'));
  assert.equal(await page.eval(visible), 'WP-A02');
  await page.eval(type('未知'));
  assert.equal(await page.eval(visible), 'WP-X01 WP-Y01');
  assert.equal(await page.eval(groups), '新业务线 另一条线');
  await page.eval(type('★'));
  assert.equal(await page.eval(visible), 'WP-A02');
  await page.eval(type(''));
  assert.equal(await page.eval(visible).then((v) => v.split(' ').length), 8);
  await page.close();
});

test('view switch and export actions use the bridge, also when it appears late', async () => {
  const page = await browser.newPage({ preload: BRIDGE });
  await page.goto(url('flow.html'));
  await page.eval(click('.ntab:not(.on)'));
  await page.eval(click('.hbtn'));
  assert.deepEqual(await page.eval(`__calls`), [['open_view', 'book'], ['go_home']]);
  await page.eval(`_exportXlsx()`);
  await page.eval(`new Promise(r=>setTimeout(r,50))`);
  assert.deepEqual(await page.eval(`__alerts`), ['底稿包已导出：/tmp/青石内审底稿包.xlsx']);
  await page.eval(`window.__answer={cancel:true};_exportHtml()`);
  await page.eval(`window.__answer={ok:false,msg:'磁盘已满'};_exportHtml()`);
  await page.eval(`window.__answer={ok:false};_exportXlsx()`);
  await page.eval(`new Promise(r=>setTimeout(r,50))`);
  assert.deepEqual(await page.eval(`__alerts.slice(1)`), ['磁盘已满', '导出失败']);
  await page.close();

  // No bridge: the view switch does nothing, exports explain where the page works.
  const bare = await browser.newPage();
  await bare.goto(url('book.html'));
  await bare.eval(`goView('flow');_goHome();_exportHtml();_exportXlsx()`);
  assert.deepEqual(await bare.eval(`__alerts`), ['导出需要在「衡鉴」软件里打开本页面。', '导出需要在「衡鉴」软件里打开本页面。']);
  // The bridge object arrives after the page has loaded: the same buttons now work.
  await bare.eval(BRIDGE);
  await bare.eval(`_exportHtml()`);
  await bare.eval(`new Promise(r=>setTimeout(r,50))`);
  assert.equal(await bare.eval(`__alerts[2]`), '已导出：/tmp/内审报告.html');
  assert.equal(await bare.eval(`__calls[0][0]`), 'export_html');
  await bare.close();
});

test('exported copy drops the action group, keeps state, still sorts and selects', async () => {
  const page = await browser.newPage({ preload: BRIDGE });
  await page.goto(url('book.html') + '#WP-K02');
  await page.eval(sortBy(2));
  await page.eval(`(()=>{const i=document.getElementById('wpq');i.value='k0';i.dispatchEvent(new Event('input'));})()`);
  await page.eval(`_exportHtml()`);
  const html = await page.eval(`__calls.find(c=>c[0]==='export_html')[1]`);
  assert.ok(html.startsWith('<!doctype html>\n<html'));
  // The live page keeps its header.
  assert.equal(await page.eval(`document.querySelectorAll('header .sp').length`), 1);
  await page.close();

  writeFileSync(join(dir, 'exported.html'), html);
  const copy = await browser.newPage();
  await copy.goto(url('exported.html'));
  assert.equal(await copy.eval(`document.querySelectorAll('.sp,.ntab,.hbtn').length`), 0);
  assert.equal(await copy.eval(`document.querySelector('header .brand').textContent + '|' + document.querySelector('header .cli').textContent`),
    '衡鉴|青石<测试>制造有限公司');
  // State at export time: selected workpaper, sort order, filter.
  assert.equal(await copy.eval(`document.querySelector('.wdetail.on').id`), 'wp-WP-K02');
  assert.equal(await copy.eval(ORDER), 'r6 r5 r2 r1 r4 r7 r3');
  assert.equal(await copy.eval(`document.getElementById('wpq').value`), 'k0');
  assert.equal(await copy.eval(`[...document.querySelectorAll('.wpi')].filter(e=>e.offsetParent!==null).length`), 2);
  // Still works offline: sort and select.
  await copy.eval(`document.querySelector('.sortfix th[data-i="2"]').click()`);
  assert.equal(await copy.eval(ORDER), 'r3 r1 r4 r7 r2 r5 r6');
  await copy.eval(`showWP('WP-K03')`);
  assert.equal(await copy.eval(`document.querySelector('.wdetail.on').id`), 'wp-WP-K03');
  await copy.close();
});

test('narrow window stacks the index above the detail', async () => {
  const page = await browser.newPage({ width: 820, height: 900 });
  await page.goto(url('book.html'));
  const layout = `(()=>{const n=document.querySelector('.bnav').getBoundingClientRect(),m=document.querySelector('.bmain').getBoundingClientRect();return [getComputedStyle(document.querySelector('.bnav')).position, n.bottom<=m.top];})()`;
  assert.deepEqual(await page.eval(layout), ['static', true]);
  await page.resize(1300, 900);
  assert.deepEqual(await page.eval(layout), ['sticky', false]);
  await page.close();
});
