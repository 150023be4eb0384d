// The screens' layout in the real window at four window sizes: monitored rows (on Monitored Pages
// and in a website panel) and discovered-page rows hold their content and do not overlap, drawn on
// screen or not; the column heads line up with the cells; the bell's panel and the "Archive
// Company" prompt stay inside the window; check boxes are drawn by the page's own style.
import assert from 'node:assert/strict';
import { after, before, describe, test } from 'node:test';
import { COMPANY_ANSWERED, pageDriver, SKIP, startWorld, stopWorld } from './world.mjs';

// Every box of the rows that css selects, measured where the rows are, in view or not: a row
// that does not hold its content, or that reaches into the next row, is reported.
const ROW_FAULTS = `const rows = [...document.querySelectorAll(arguments[0])];
  const faults = [];
  rows.forEach((row, i) => {
    const box = row.getBoundingClientRect();
    for (const part of row.querySelectorAll('*')) {
      const r = part.getBoundingClientRect();
      if (r.width === 0 || r.height === 0 || getComputedStyle(part).position === 'absolute') continue;
      if (r.bottom > box.bottom + 0.5 || r.right > box.right + 0.5 || r.left < box.left - 0.5) {
        faults.push({ row: i, part: part.className || part.tagName, box: [box.left, box.top, box.right, box.bottom].map(Math.round), at: [r.left, r.top, r.right, r.bottom].map(Math.round) });
        break;
      }
    }
    const next = rows[i + 1];
    if (next && next.getBoundingClientRect().top < box.bottom - 0.5) faults.push({ row: i, overlapsNext: Math.round(box.bottom - next.getBoundingClientRect().top) });
    if (box.right > innerWidth) faults.push({ row: i, beyondWindow: Math.round(box.right - innerWidth) });
  });
  return { count: rows.length, faults };`;

// Left edges of the column heads and of each row's cells, while the heads are shown.
const HEADS_AND_CELLS = `const table = document.querySelector(arguments[0]);
  const heads = table.querySelector('.monitor-columns');
  if (getComputedStyle(heads).display === 'none') return null;
  const lefts = (element) => [...element.children].map((cell) => Math.round(cell.getBoundingClientRect().left));
  return { heads: lefts(heads), rows: [...table.querySelectorAll('.monitor-row')].map(lefts) };`;

const RECT = `const element = document.querySelector(arguments[0]);
  const r = element.getBoundingClientRect();
  return { left: r.left, top: r.top, right: r.right, bottom: r.bottom, width: innerWidth, height: innerHeight };`;

// Window size, and whether the monitored pages show as a table under column heads: only where the
// table fits; narrower, as stacked cards.
const SIZES = [
  [1280, 800, true],
  [1100, 800, false],
  [700, 800, false],
  [400, 700, false],
];

describe('layout at window sizes', { skip: SKIP ?? false, timeout: 300_000 }, () => {
  let world;
  before(async () => {
    world = await startWorld();
  });
  after(async () => {
    if (world) await stopWorld(world);
  });

  const page = pageDriver(() => world);
  const run = (script, ...args) => world.app.execute(script, ...args);

  async function expectRowsHold(css, least) {
    const seen = await run(ROW_FAULTS, css);
    assert.ok(seen.count >= least, `${css}: ${seen.count} rows`);
    assert.deepEqual(seen.faults, [], `${css}: ${JSON.stringify(seen.faults)}`);
  }

  function expectInside(rect, what) {
    const inside = rect.left >= 0 && rect.right <= rect.width && rect.top >= 0 && rect.bottom <= rect.height;
    assert.ok(inside, `${what} lies outside the window: ${JSON.stringify(rect)}`);
  }

  test('signs in', async () => {
    await page.waitForText('Quorvane remembers.');
    assert.equal(await run('const box = document.querySelector(".auto-sign-in input"); return getComputedStyle(box).appearance;'), 'none');
    await page.click('Sign in', 'body');
    await page.waitFor('the bell', 'return !!document.querySelector(".notification-button");');
  });

  for (const [width, height, table] of SIZES) {
    test(`${width}x${height}`, async () => {
      await world.app.setWindowRect({ width, height });
      await page.waitFor(`a ${width} px window`, 'return window.innerWidth === arguments[0] && window.innerHeight === arguments[1];', width, height);

      await page.click('Monitored Pages', '.sidebar');
      await page.waitFor('the rows', 'return document.querySelectorAll(".monitored-pages .monitor-row").length >= 5;');
      await expectRowsHold('.monitored-pages .monitor-row', 5);
      const columns = await run(HEADS_AND_CELLS, '.monitored-pages .monitor-table');
      assert.equal(columns !== null, table, 'the column heads show only while the table fits');
      for (const cells of columns?.rows ?? []) assert.deepEqual(cells, columns.heads, 'each row starts its cells under the heads');
      await world.app.screenshot(`layout-pages-${width}`);

      await run('window.scrollTo(0, 0); return true;');
      await page.press('the bell', 'return document.querySelector(".notification-button");');
      await page.waitFor('the bell panel', 'return !!document.querySelector(".notification-panel");');
      expectInside(await run(RECT, '.notification-panel'), 'the bell panel');
      await page.press('the bell', 'return document.querySelector(".notification-button");');

      await page.click('Companies', '.sidebar');
      await page.waitFor('the companies', 'return [...document.querySelectorAll(".company-list a strong")].some((s) => s.textContent === "Northwind Analytics");');
      await page.click('Northwind Analytics', '.company-list');
      await page.waitFor("the company's answer", COMPANY_ANSWERED);
      await page.waitFor('the website panel rows', 'return document.querySelectorAll(".website-panel .monitor-row").length >= 3;');
      await expectRowsHold('.website-panel .monitor-row', 3);
      await page.click('Add monitored pages', '.website-panel');
      await page.waitFor('the discovered pages', 'return document.querySelectorAll(".page-choice").length >= 3;');
      await expectRowsHold('.page-choice', 3);
      assert.deepEqual(
        await run('return [...new Set([...document.querySelectorAll(".page-choice input")].map((box) => getComputedStyle(box).appearance))];'),
        ['none'],
        'the check boxes are drawn by the page',
      );

      await page.click('Archive Company', '.page-head-actions');
      await page.waitFor('the prompt', 'return !!document.querySelector(".confirm-dialog");');
      await run('document.querySelector(".confirm-dialog").scrollIntoView({ block: "nearest" }); return true;');
      expectInside(await run(RECT, '.confirm-dialog'), 'the "Archive Company" prompt');
      await world.app.screenshot(`layout-archive-${width}`);
      await page.click('Cancel', '.confirm-dialog');
      await page.waitFor('the prompt to close', 'return !document.querySelector(".confirm-dialog");');
    });
  }
});
