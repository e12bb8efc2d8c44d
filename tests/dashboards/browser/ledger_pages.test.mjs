// The ledger tabs' page scripts in a real browser engine: typing into a field of the
// cash-flow forecast or the profit-and-loss statement recalculates what the owner sees.
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { execFileSync } from 'node:child_process';
import { mkdtempSync, rmSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { pathToFileURL } from 'node:url';
import { launch } from '../../workbench/browser/cdp.mjs';

const dir = mkdtempSync(join(tmpdir(), 'hj-ledger-'));
const url = (name) => pathToFileURL(join(dir, name)).href;
let browser;

before(async () => {
  execFileSync(process.env.HJ_LEDGER_PAGES, [dir]);
  browser = await launch();
});
after(async () => {
  await browser?.close();
  rmSync(dir, { recursive: true, force: true });
});

// Types a value the way an input event delivers it.
const type = (id, value) => `(function(){var e=document.getElementById(${JSON.stringify(id)});
  e.focus();e.value=${JSON.stringify(String(value))};e.dispatchEvent(new Event('input',{bubbles:true}));})()`;
const text = (id) => `document.getElementById(${JSON.stringify(id)}).textContent`;
const cls = (id) => `document.getElementById(${JSON.stringify(id)}).className`;

test('forecast: pre-filled figures roll forward when the page opens', async () => {
  const page = await browser.newPage();
  await page.goto(url('cashflow.html'));
  // 123.5 + 20 − 3.3 − 8 = 132.2; then 132.2 − 3.3 − 8 = 120.9; then 109.6.
  assert.equal(await page.eval(text('b1')), '123.5');
  assert.equal(await page.eval(text('end1')), '132.2');
  assert.equal(await page.eval(text('b2')), '132.2');
  assert.equal(await page.eval(text('end3')), '109.6');
  assert.equal(await page.eval(text('gap2')), '0.0');
  assert.equal(await page.eval(text('cfNow')), '123.5');
  assert.equal(await page.eval(text('cfMin')), '109.6');
  assert.equal(await page.eval(text('cfMinM')), '万元 · 8月');
  assert.equal(await page.eval(text('cfRisk')), '不会');
  assert.match(await page.eval(`document.getElementById('cfWarn').innerText`), /🟢 三个月资金链安全\s*各月末资金均不低于安全线。/);
  assert.equal(await page.eval(text('cr_free')), '0.0');
  await page.close();
});

test('forecast: a month below the safety line warns, and typing it away clears the warning', async () => {
  const page = await browser.newPage();
  await page.goto(url('cashflow.html'));
  for (const [id, v] of [['c_cash', 10], ['c_safe', 5], ['r1', 0], ['p1', 0], ['e1', 8]]) await page.eval(type(id, v));
  assert.equal(await page.eval(text('end1')), '2.0');
  assert.match(await page.eval(cls('end1')), /cfneg/);
  assert.equal(await page.eval(text('gap1')), '3.0');
  assert.match(await page.eval(cls('gap1')), /cfneg/);
  assert.equal(await page.eval(text('cfRisk')), '会断链');
  assert.match(await page.eval(cls('cfRisk')), /cfneg/);
  const warn = await page.eval(`document.querySelector('#cfWarn .alert').className + '|' + document.getElementById('cfWarn').innerText`);
  assert.match(warn, /^alert bad\|🔴 资金链预警\s*6月（缺口 3 万）；7月（缺口 14.3 万）；8月（缺口 25.6 万）。请提前安排回款\/融资或延后付款。$/);
  assert.equal(await page.eval(text('cfMinM')), '万元 · 8月');

  // Financing in month 1 lifts every month above the line.
  await page.eval(type('f1', 100));
  assert.equal(await page.eval(text('cfRisk')), '不会');
  assert.match(await page.eval(cls('end1')), /cfpos/);
  assert.equal(await page.eval(`document.querySelector('#cfWarn .alert').className`), 'alert good');

  // Credit still available; an unreadable field counts 0.
  await page.eval(type('cr_total', 50));
  await page.eval(type('cr_used', 20.5));
  assert.equal(await page.eval(text('cr_free')), '29.5');
  await page.eval(type('cr_used', 'abc'));
  assert.equal(await page.eval(text('cr_free')), '50.0');
  await page.eval(type('cr_used', 80));
  assert.equal(await page.eval(text('cr_free')), '0.0');
  await page.close();
});

test('forecast: zeros give no verdict but say what is missing, until figures are typed', async () => {
  const page = await browser.newPage();
  await page.goto(url('cashflow_zero.html'));
  assert.equal(await page.eval(text('cfRisk')), '无法判断');
  assert.doesNotMatch(await page.eval(cls('cfMin')), /cfpos|cfneg/);
  const warn = await page.eval(`document.querySelector('#cfWarn .alert').className + '|' + document.getElementById('cfWarn').innerText`);
  assert.match(warn, /^alert warn\|还不能判断资金链\s*还没有期初可动用资金、回款和支出的数字（都是 0），下不了结论；填上后会立刻重算。$/);
  assert.match(await page.eval(`document.body.innerText`), /导入的银行流水没有余额列，取不到期初余额。/);

  // Opening cash alone still leaves the movements missing.
  await page.eval(type('c_cash', 50));
  assert.equal(await page.eval(text('cfRisk')), '无法判断');
  assert.match(await page.eval(`document.getElementById('cfWarn').innerText`), /还没有回款和支出的数字/);
  await page.eval(type('e1', 8));
  assert.equal(await page.eval(text('cfRisk')), '不会');
  assert.equal(await page.eval(`document.querySelector('#cfWarn .alert').className`), 'alert good');
  await page.close();
});

test('statement: figures, scenario buttons and typed expenses', async () => {
  const page = await browser.newPage();
  await page.goto(url('pnl.html'));
  assert.equal(await page.eval(text('pnl-rev')), '1,000');
  assert.equal(await page.eval(text('pnl-gross')), '200');
  assert.equal(await page.eval(text('pnl-tax')), '50');
  assert.equal(await page.eval(text('pnl-net')), '150');
  assert.equal(await page.eval(`document.querySelectorAll('#pnl-body input.is-input').length`), 7);

  // 6 % of revenue as administrative expenses: op 140.0, tax 35.0, net 105.0.
  await page.eval(`document.querySelector('.scn[data-scn="6"]').click()`);
  assert.equal(await page.eval(`document.querySelector('input[data-k="adm_i"]').value`), '60');
  assert.equal(await page.eval(text('pnl-op')), '140');
  assert.equal(await page.eval(text('pnl-tax')), '35');
  assert.equal(await page.eval(text('pnl-net')), '105');
  assert.equal(await page.eval(`[...document.querySelectorAll('.scn')].map(b=>b.classList.contains('on')?1:0).join('')`), '010');
  assert.match(await page.eval(`document.getElementById('pnl-cards').innerText`), /利润总额\s*140\s*万元/);

  // A typed financial cost pushes the result below zero: no tax, the loss shown red.
  await page.eval(`(function(){var e=document.querySelector('input[data-k="fin"]');e.value='250';e.dispatchEvent(new Event('input',{bubbles:true}));})()`);
  assert.equal(await page.eval(text('pnl-ebt')), '-110');
  assert.equal(await page.eval(text('pnl-tax')), '0');
  assert.equal(await page.eval(text('pnl-net')), '-110');
  assert.equal(await page.eval(`document.querySelector('#pnl-cards .t-bad') !== null`), true);

  // Scenario 0 clears every typed period expense.
  await page.eval(`document.querySelector('.scn[data-scn="0"]').click()`);
  assert.equal(await page.eval(text('pnl-net')), '150');
  assert.equal(await page.eval(`document.querySelector('input[data-k="fin"]').value`), '0');
  await page.close();
});
