// The home page as a user meets it, in a real browser engine, with a fake bridge that
// records its calls and answers what each test sets.
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { chromium } from 'playwright-core';
import { pathToFileURL } from 'node:url';

const PAGE = pathToFileURL(process.env.HJ_HOME_PAGE).href;
let context;

before(async () => {
  context = await chromium.launchPersistentContext(process.env.HJ_BROWSER_PROFILE, {
    executablePath: '/usr/bin/chromium',
    headless: true,
    args: ['--headless', '--no-sandbox', '--disable-gpu', '--disable-quic', '--no-first-run',
      '--disable-background-networking', '--disable-component-update', '--disable-sync'],
  });
});
after(async () => { await context.close(); });

const SUMMARY = {
  client: '示例制造有限公司', period: '2024年度', demo: true, site: '苏州', source: '内审章程',
  wps: 41, findings: 7, docs: 12, pending: 3, persondays: 28.5,
  loaded: false, sheets: 0, tables: '', autowp: 0, verify_pass: 0, verify_total: 0,
};

// Installs window.hjBridge in the page after `delay` ms; each operation records its call
// and answers window.__answers[op] (a summary copy by default).
async function withBridge(page, delay = 0) {
  await page.evaluate(([summary, delay]) => {
    window.__calls = [];
    window.__answers = {};
    const ops = ['case_summary', 'clear_data', 'export_html', 'export_workpapers', 'go_home', 'open_folder',
      'open_run_dir', 'open_view', 'pick_case', 'pick_data', 'quit_app'];
    const bridge = {};
    for (const op of ops) {
      bridge[op] = (...args) => {
        window.__calls.push([op, ...args]);
        const a = window.__answers[op];
        return typeof a === 'function' ? a() : Promise.resolve(a ?? Object.assign({}, summary));
      };
    }
    setTimeout(() => { window.hjBridge = bridge; }, delay);
  }, [SUMMARY, delay]);
}

async function open() {
  const page = await context.newPage();
  const alerts = [];
  page.on('dialog', async (d) => { alerts.push(d.message()); await d.accept(); });
  await page.goto(PAGE);
  return { page, alerts };
}

const text = (page, sel) => page.locator(sel).innerText();

test('a bridge that appears late fills the case card from the summary', async () => {
  const { page } = await open();
  assert.equal(await text(page, '#cn'), '载入中…');
  await withBridge(page, 700);
  await page.waitForFunction(() => document.getElementById('cn').textContent !== '载入中…');
  assert.equal(await text(page, '#cn'), '示例制造有限公司');
  assert.equal(await text(page, '#cm'), '【演示案卷 · 虚构数据】2024年度 · 驻场 苏州 · 依据《内审章程》');
  const figures = await page.$$eval('#st > span', (spans) => spans.map((s) => [s.querySelector('b').textContent, s.textContent]));
  assert.deepEqual(figures, [['41', '41张底稿'], ['7', '7项发现'], ['3', '3项待定性'], ['12', '12项资料'], ['28.5', '28.5人天']]);
  assert.equal(await page.locator('#ds').getAttribute('class'), 'ds');
  assert.deepEqual(await page.evaluate(() => window.__calls), [['case_summary']]);
  await page.close();
});

test('without a bridge the page gives up after 60 s and its buttons stay inert', async () => {
  const page = await context.newPage();
  const alerts = [];
  page.on('dialog', async (d) => { alerts.push(d.message()); await d.accept(); });
  await page.clock.install();
  await page.goto(PAGE);
  await page.clock.runFor(59000);
  assert.equal(await text(page, '#cn'), '载入中…');
  await page.clock.runFor(1200);
  assert.equal(await text(page, '#cn'), '桥接未就绪 —— 请在「衡鉴」软件里打开');
  for (const sel of ['#bd', '#bc', '#bx', '#bo', '#vflow', '#vbook']) await page.click(sel);
  assert.equal(await text(page, '#bd'), '📊 载入客户数据（Excel）');
  assert.deepEqual(alerts, []);
  await page.close();
});

test('a data load shows its progress label, the counts, the gate and the failure alert', async () => {
  const { page, alerts } = await open();
  await withBridge(page);
  await page.waitForFunction(() => document.getElementById('cn').textContent === '示例制造有限公司');
  await page.evaluate((s) => {
    window.__answers.pick_data = () => new Promise((resolve) => {
      window.__finish = () => resolve(Object.assign({}, s, {
        ok: false, msg: '读不出文件', loaded: true, sheets: 3, tables: '发票明细 120 行\u3000银行对账单 40 行',
        autowp: 9, verify_pass: 0, verify_total: 0 }));
    });
  }, SUMMARY);
  await page.click('#bd');
  assert.equal(await text(page, '#bd'), '判型与计算中…');
  await page.evaluate(() => window.__finish());
  await page.waitForFunction(() => document.getElementById('ds').className !== 'ds');
  assert.equal(await text(page, '#bd'), '📊 载入客户数据（Excel）');
  assert.equal(await page.locator('#ds').getAttribute('class'), 'ds warn');
  assert.equal(await page.locator('#db').evaluate((e) => e.textContent),
    '已装载 3 张表\u3000发票明细 120 行\u3000银行对账单 40 行自动算出 9 张底稿\u3000·\u3000回归校验 0/0 项一致\u3000口径不一致，先查口径再往下走');
  assert.equal(await page.locator('#db .badk').count(), 1);
  assert.deepEqual(alerts, ['载入失败：读不出文件']);

  // A passing gate, then a load that brought no sheet returns the panel to its first text.
  await page.evaluate((s) => {
    window.__answers.pick_data = Object.assign({}, s, { ok: true, loaded: true, sheets: 2, tables: '工资表 5 行', autowp: 3, verify_pass: 4, verify_total: 4 });
  }, SUMMARY);
  await page.click('#bd');
  await page.waitForFunction(() => document.getElementById('ds').className === 'ds ok');
  assert.equal(await page.locator('#db .okk').innerText(), 'P1 门禁已通过');
  await page.evaluate((s) => { window.__answers.pick_data = Object.assign({}, s, { cancel: true }); }, SUMMARY);
  await page.click('#bd');
  await page.waitForFunction(() => document.getElementById('ds').className === 'ds');
  assert.equal(await text(page, '#db'), '尚未载入客户数据 —— 底稿呈现的是案卷已核结论，未重算。');
  assert.equal(alerts.length, 1);
  await page.close();
});

test('export alerts: the path on success, the message or a default on failure, nothing on cancel', async () => {
  const { page, alerts } = await open();
  await withBridge(page);
  await page.waitForFunction(() => window.__calls && window.__calls.length === 1);
  const cases = [
    [{ ok: true, path: '/home/审计/示例制造内审底稿包.xlsx' }, '底稿包已导出：\n/home/审计/示例制造内审底稿包.xlsx'],
    [{ cancel: true }, null],
    [{ ok: false, msg: '案卷 缺少成员「short」' }, '案卷 缺少成员「short」'],
    [{ ok: false }, '导出失败'],
  ];
  for (const [answer, expected] of cases) {
    const before = alerts.length;
    await page.evaluate((a) => { window.__answers.export_workpapers = a; }, answer);
    await page.click('#bx');
    await page.evaluate(() => new Promise((r) => setTimeout(r, 50)));
    assert.deepEqual(alerts.slice(before), expected === null ? [] : [expected]);
  }
  await page.close();
});

test('view cards, case load and folder button call their operations', async () => {
  const { page, alerts } = await open();
  await withBridge(page);
  await page.waitForFunction(() => window.__calls && window.__calls.length === 1);
  await page.evaluate((s) => { window.__answers.pick_case = Object.assign({}, s, { client: '另一家公司', demo: false }); }, SUMMARY);
  await page.click('#vflow');
  await page.click('#vbook');
  await page.click('#bo');
  await page.click('#bc');
  await page.waitForFunction(() => document.getElementById('cn').textContent === '另一家公司');
  assert.equal(await text(page, '#cm'), '2024年度 · 驻场 苏州 · 依据《内审章程》');
  assert.deepEqual(await page.evaluate(() => window.__calls.slice(1)),
    [['open_view', 'flow'], ['open_view', 'book'], ['open_run_dir'], ['pick_case']]);
  // A summary without a client changes nothing.
  await page.evaluate((s) => { window.__answers.pick_case = Object.assign({}, s, { client: '' }); }, SUMMARY);
  await page.click('#bc');
  await page.evaluate(() => new Promise((r) => setTimeout(r, 50)));
  assert.equal(await text(page, '#cn'), '另一家公司');
  assert.deepEqual(alerts, []);
  await page.close();
});

test('the palette follows the light or dark scheme', async () => {
  const { page } = await open();
  const colours = async () => page.evaluate(() => [getComputedStyle(document.body).backgroundColor,
    getComputedStyle(document.querySelector('.case')).backgroundColor, getComputedStyle(document.querySelector('#bd')).backgroundColor]);
  await page.emulateMedia({ colorScheme: 'light' });
  assert.deepEqual(await colours(), ['rgb(238, 241, 246)', 'rgb(255, 255, 255)', 'rgb(31, 56, 100)']);
  await page.emulateMedia({ colorScheme: 'dark' });
  assert.deepEqual(await colours(), ['rgb(15, 20, 28)', 'rgb(26, 34, 48)', 'rgb(36, 52, 79)']);
  await page.close();
});
