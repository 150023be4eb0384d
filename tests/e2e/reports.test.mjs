// The dashboard and Reports in the real window: cards and charts from the stand-in data, a report
// switched between periods and companies, its CSV saved into Downloads, printing, schedules that
// change on the service, and a generated report opened in the viewer.
import assert from 'node:assert/strict';
import { existsSync, readFileSync } from 'node:fs';
import { join } from 'node:path';
import { after, afterEach, before, describe, test } from 'node:test';
import { screenChecks } from './screen-checks.mjs';
import { pageDriver, SKIP, startWorld, stopWorld } from './world.mjs';

// The enabled button with the given text inside the list row whose bold name is the given text.
const BUTTON_IN_ROW = `const [rowName, label] = arguments;
  const row = [...document.querySelectorAll('.scheduled-report-list > li')].find((li) => li.querySelector('strong')?.textContent === rowName);
  const button = row && [...row.querySelectorAll('button')].find((b) => b.textContent.trim() === label);
  return button && !button.disabled ? button : null;`;

// Stands in for the system print dialog: records which report documents the print style would
// leave on paper (those inside no element that an @media print rule hides).
const REPLACE_PRINT = `window.__printed = [];
  window.print = () => {
    const hidden = [];
    for (const sheet of document.styleSheets) {
      for (const rule of sheet.cssRules) {
        if (!(rule instanceof CSSMediaRule) || !rule.media.mediaText.includes('print')) continue;
        for (const inner of rule.cssRules) {
          if (inner.style && inner.style.display === 'none') {
            try { hidden.push(...document.querySelectorAll(inner.selectorText)); } catch {}
          }
        }
      }
    }
    const onPaper = (el) => !hidden.some((h) => h.contains(el));
    window.__printed.push([...document.querySelectorAll('.reports-document')].filter(onPaper)
      .map((doc) => [...doc.querySelector('.report-masthead').children].map((part) => part.textContent).join(' | ')));
    window.dispatchEvent(new Event('afterprint'));
  };
  return true;`;

describe('the dashboard and reports', { skip: SKIP ?? false, timeout: 300_000 }, () => {
  let world;
  let token;
  before(async () => {
    world = await startWorld();
    token = await world.service.issueAccessToken();
  });
  after(async () => {
    if (world) await stopWorld(world);
  });

  const page = pageDriver(() => world);
  const screens = screenChecks(() => world.app);
  afterEach((t) => screens.assertClean(t));
  const pressInRow = (rowName, label) => page.press(`"${label}" in the row ${rowName}`, BUTTON_IN_ROW, rowName, label);
  const run = (script, ...args) => world.app.execute(script, ...args);
  const service = async (path, init = {}) => {
    const res = await fetch(`${world.service.base}${path}`, { ...init, headers: { authorization: `Bearer ${token}`, ...(init.headers ?? {}) } });
    return { status: res.status, bytes: Buffer.from(await res.arrayBuffer()) };
  };
  const serviceJson = async (path) => JSON.parse((await service(path)).bytes.toString('utf8'));
  const reportCalls = async () => (await world.service.requests()).filter((r) => r.path.startsWith('/v1/reports?')).map((r) => r.path);

  test('the dashboard shows its cards and charts from the service', async () => {
    await page.waitForText('Quorvane remembers.');
    await page.click('Sign in');
    await page.waitFor('the dashboard cards', 'return document.querySelectorAll(".dashboard .metric").length === 4;');
    const [dashboardCall] = (await world.service.requests()).filter((r) => r.path.startsWith('/v1/dashboard'));
    assert.match(dashboardCall.path, /^\/v1\/dashboard\?offsetMinutes=-?\d+$/);
    const summary = await serviceJson(dashboardCall.path);
    const cards = await run('return [...document.querySelectorAll(".dashboard .metric")].map((m) => [m.querySelector(".metric-label").textContent, m.querySelector(".metric-value").textContent]);');
    assert.deepEqual(cards, [
      ['Companies monitored', String(summary.companies.monitored)],
      ['Pages monitored', String(summary.pages.monitored)],
      ['Meaningful changes', String(summary.changes.inWindow)],
      ['Intelligence events', String(summary.intelligence.inWindow)],
    ]);
    const charts = await run(`return {
      donut: document.querySelector(".donut")?.getAttribute("aria-label"),
      arcs: document.querySelectorAll(".donut circle[stroke-dasharray]").length,
      shares: [...document.querySelectorAll(".type-share")].map((s) => parseInt(s.textContent, 10)),
      bars: document.querySelectorAll(".bars .bar").length,
      sparks: document.querySelectorAll("svg.spark polyline").length,
      rows: document.querySelectorAll(".changes .change").length,
    };`);
    const total = summary.changeTypes.reduce((n, t) => n + t.count, 0);
    assert.equal(charts.donut, `${total} meaningful changes by type`);
    assert.ok(charts.arcs >= 1);
    assert.equal(charts.shares.reduce((a, b) => a + b, 0), 100);
    assert.equal(charts.bars, 7);
    assert.ok(charts.sparks >= 1);
    assert.equal(charts.rows, summary.recentChanges.length);
    await world.app.settle();
    await world.app.screenshot('reports-dashboard');
    await screens.check('dashboard');
  });

  test('Reports shows 30 days, then a custom range of one company, and saves the CSV shown', async () => {
    await page.click('Reports', '.sidebar');
    await page.waitFor('the 7-day report', 'return !!document.querySelector(".reports-document .report-masthead");');
    assert.match((await reportCalls()).at(-1), /^\/v1\/reports\?offsetMinutes=-?\d+&preset=7$/);

    await page.click('30 days', '.report-presets');
    await page.waitFor('the 30-day report', 'return document.querySelectorAll(".report-days tbody tr").length === 30;');
    assert.equal(await run('return document.querySelectorAll(".report-bar").length;'), 30);

    const companies = (await serviceJson('/v1/companies')).companies;
    const lumen = companies.find((c) => c.name.startsWith('Lumen'));
    await page.click('Custom', '.report-presets');
    await page.waitFor('the date fields', 'return !!document.querySelector(".report-dates input");');
    // The last ten days, where the seed workspace has its changes.
    const day = (back) => new Date(Date.now() - back * 86_400_000).toISOString().slice(0, 10);
    await page.typeDate('.report-dates label:nth-of-type(1) input', day(9));
    await page.typeDate('.report-dates label:nth-of-type(2) input', day(0));
    await page.waitFor('the company choices', 'return document.querySelectorAll(".report-filters select option").length > 1;');
    await page.choose('.report-filters select', lumen.id);
    await page.waitFor('the company report', 'return document.querySelector(".report-masthead")?.innerText.includes(arguments[0]);', `${lumen.name} · `);
    const shownPath = (await reportCalls()).at(-1);
    assert.match(shownPath, new RegExp(`&from=${day(9)}&to=${day(0)}&companyId=${lumen.id}$`));
    assert.ok((await run('return document.querySelectorAll(".report-days tbody tr").length;')) >= 9);
    assert.ok((await run('return document.querySelectorAll(".reports-document .report-list > .report-row").length;')) > 0);

    await page.click('Export CSV', '.page-head-actions');
    const file = join(world.home, 'Downloads', 'quorvane-report.csv');
    for (let i = 0; i < 100 && !existsSync(file); i++) await new Promise((r) => setTimeout(r, 100));
    assert.ok(existsSync(file), 'the CSV was not saved into Downloads');
    assert.equal((await reportCalls()).at(-1), `${shownPath}&format=csv`);
    const expected = await service(`${shownPath}&format=csv`);
    assert.equal(expected.status, 200);
    assert.deepEqual(readFileSync(file), expected.bytes);
    assert.match(readFileSync(file, 'utf8'), /^section,date,company,url,detail,count\r\n/);
    await world.app.settle();
    await world.app.screenshot('reports-report');
    await screens.check('report');
  });

  test('printing opens the print operation with the report alone', async () => {
    await run(REPLACE_PRINT);
    await page.click('Print', '.page-head-actions');
    await page.waitFor('the print', 'return window.__printed.length === 1;');
    const [printed] = await run('return window.__printed;');
    assert.equal(printed.length, 1, `documents on paper: ${JSON.stringify(printed)}`);
    assert.match(printed[0], /^Quorvane \| Monitoring report \| Lumen/);
  });

  test('a schedule is created, paused, resumed and deleted', async () => {
    await page.waitFor('the schedule editor', 'return !!document.querySelector(".schedule-editor");');
    await page.retype('.schedule-editor input[type=text]', 'E2E digest');
    await page.click('Create schedule', '.schedule-editor');
    await page.waitForText('Schedule created.');
    const created = (await serviceJson('/v1/report-schedules')).schedules.find((s) => s.name === 'E2E digest');
    assert.ok(created, 'the service has no new schedule');
    assert.equal(created.enabled, true);
    await run('document.querySelector(".scheduled-reports").scrollIntoView({ block: "start" }); return true;');
    await world.app.settle();
    await world.app.screenshot('reports-schedules');
    await screens.check('schedules');

    await pressInRow('E2E digest', 'Pause');
    await page.waitForText('Schedule paused.');
    assert.equal((await serviceJson('/v1/report-schedules')).schedules.find((s) => s.id === created.id).enabled, false);
    await pressInRow('E2E digest', 'Resume');
    await page.waitForText('Schedule resumed.');
    assert.equal((await serviceJson('/v1/report-schedules')).schedules.find((s) => s.id === created.id).enabled, true);
    await pressInRow('E2E digest', 'Delete');
    await page.waitForText('Schedule deleted. Generated reports are kept.');
    assert.equal((await serviceJson('/v1/report-schedules')).schedules.some((s) => s.id === created.id), false);
  });

  test('a generated report opens in the viewer and prints alone', async () => {
    const { runs } = await serviceJson('/v1/report-runs');
    const kept = runs.find((r) => r.documentAvailable);
    await pressInRow(kept.periodLabel, 'Open');
    await page.waitFor('the viewer', 'return !!document.querySelector(".scheduled-report-viewer .reports-document");');
    assert.equal(
      await run('return document.querySelector(".scheduled-report-viewer-toolbar p").textContent;'),
      `${kept.periodLabel} · Completed`,
    );
    await world.app.settle();
    await world.app.screenshot('reports-generated-report');
    await screens.check('generated report', { opened: '.scheduled-report-viewer' });

    await run('window.__printed = [];');
    await pressInRow(kept.periodLabel, 'Print');
    await page.waitFor('the print', 'return window.__printed.length === 1;');
    const [printed] = await run('return window.__printed;');
    assert.equal(printed.length, 1, `documents on paper: ${JSON.stringify(printed)}`);
    assert.match(printed[0], new RegExp(`^Quorvane \\| Monitoring report \\| All companies · ${kept.periodLabel.replace(/[.*+?^${}()|[\]\\]/g, '\\$&')} \\| Generated `));
    assert.equal(await run('return document.querySelectorAll(".reports-document").length;'), 2);
  });
});
