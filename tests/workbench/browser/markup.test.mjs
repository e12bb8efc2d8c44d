// A case file's phase tasks and gates are mark-up, and case files travel between
// auditors: in a real browser engine, the flow view keeps their formatting while
// nothing in them runs, fires or loads.
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { execFileSync } from 'node:child_process';
import { mkdtempSync, readFileSync, rmSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { pathToFileURL } from 'node:url';
import { launch } from './cdp.mjs';

const dir = mkdtempSync(join(tmpdir(), 'hj-markup-'));
let browser;

const PWN = 'window.__pwn=(window.__pwn||[]).concat(document.title||"frame")';
const TASKS = [
  `<b class="tag" onmouseover="${PWN}">加粗</b>与<i>斜体</i><br><code>R-01</code>`,
  `<script>${PWN}</script>脚本之后`,
  `<img src="missing.png" onerror="${PWN}">图片之后`,
  `<iframe srcdoc="<script>parent.__pwn=1</script>"></iframe>框架之后`,
  `<a href="javascript:${PWN}">链接文字</a>`,
  `<svg><animate onbegin="${PWN}" attributeName="x" dur="1s"/></svg>矢量之后`,
  `</li></ul><script>${PWN}</script><ul><li>逃出列表`,
  `<details open ontoggle="${PWN}">展开</details>`,
];
const GATE = `<span class="warnish" style="color:red" onclick="${PWN}">门槛</span> <small>说明</small>`;

before(async () => {
  const c = JSON.parse(readFileSync(process.env.HJ_CASE, 'utf8'));
  c.phases[0].tasks = TASKS;
  c.phases[0].gate = GATE;
  writeFileSync(join(dir, 'case.json'), JSON.stringify(c));
  execFileSync(process.env.HJ_RENDER_PAGES, [join(dir, 'case.json'), dir]);
  browser = await launch();
});
after(async () => {
  await browser?.close();
  rmSync(dir, { recursive: true, force: true });
});

test('phase tasks and gate keep formatting, run nothing', async () => {
  const page = await browser.newPage();
  await page.goto(pathToFileURL(join(dir, 'flow.html')).href);
  // Let load errors, animations and toggles have their turn, then poke the handlers.
  await page.eval('new Promise(r => setTimeout(r, 700))');
  const lane = `document.querySelectorAll('.ltasks')[0]`;
  await page.eval(`(() => { const l = ${lane}; l.querySelectorAll('*').forEach(e => {
    for (const t of ['click','mouseover','toggle','error','load']) e.dispatchEvent(new Event(t)); });
    const g = document.querySelector('.gate span.warnish'); g && g.click(); })()`);
  assert.equal(await page.eval('JSON.stringify(window.__pwn || null)'), 'null');

  const found = await page.eval(`(() => { const l = ${lane}; const gate = l.parentElement.querySelector('.gate');
    const all = [...l.querySelectorAll('*'), ...gate.querySelectorAll('*')];
    return {
      tags: [...new Set(all.map(e => e.tagName.toLowerCase()))].sort().join(' '),
      attrs: [...new Set(all.flatMap(e => [...e.attributes].map(a => a.name)))].sort().join(' '),
      items: l.children.length,
      bold: l.querySelector('b.tag')?.textContent,
      gate: gate.querySelector('span.warnish')?.textContent,
      gateStyle: gate.querySelector('span.warnish')?.getAttribute('style'),
      text: l.textContent,
      frames: window.frames.length,
    }; })()`);
  assert.equal(found.tags, 'b br code i li small span');
  assert.equal(found.attrs, 'class');
  assert.equal(found.items, TASKS.length, 'every task stays one item of its own list');
  assert.equal(found.bold, '加粗');
  assert.equal(found.gate, '门槛');
  assert.equal(found.gateStyle, null);
  assert.equal(found.frames, 0);
  for (const t of ['脚本之后', '图片之后', '框架之后', '链接文字', '矢量之后', '逃出列表', '展开']) {
    assert.ok(found.text.includes(t), t);
  }
  await page.close();
});
