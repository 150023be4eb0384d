// The screens' layout in the real window at every size of the shared table: monitored rows (on
// Monitored Pages and in a website panel) and discovered-page rows hold their content and do not
// overlap, drawn on screen or not; monitored rows take the arrangement the window's size gives
// them (a table whose column heads line up with the cells, stacked cards, or one column); the
// bell's panel and the "Archive Company" prompt stay inside the window; filter buttons and check
// boxes are drawn by the page's own style.
import assert from 'node:assert/strict';
import { after, before, describe, test } from 'node:test';
import { contrastFaults, outsideWindow, resizeWindow, rowFaults, WINDOW_SIZES } from './screen-checks.mjs';
import { COMPANY_ANSWERED, pageDriver, SKIP, startWorld, stopWorld } from './world.mjs';

// Left edges of the column heads and of each row's cells, while the heads are shown.
const HEADS_AND_CELLS = `const table = document.querySelector(arguments[0]);
  const heads = table.querySelector('.monitor-columns');
  if (getComputedStyle(heads).display === 'none') return null;
  const lefts = (element) => [...element.children].map((cell) => Math.round(cell.getBoundingClientRect().left));
  return { heads: lefts(heads), rows: [...table.querySelectorAll('.monitor-row')].map(lefts) };`;

// Where each monitored row puts the page it names, its actions and its first field ("Company"),
// and whether that field's caption is drawn as a small upper-case label.
const MONITOR_ROW_PARTS = `const box = (el) => { const r = el.getBoundingClientRect(); return { left: Math.round(r.left), top: Math.round(r.top), right: Math.round(r.right), bottom: Math.round(r.bottom) }; };
  return [...document.querySelectorAll(arguments[0])].map((row) => {
    const caption = row.querySelector('.monitor-field-caption');
    const style = getComputedStyle(caption);
    return { identity: box(row.querySelector('.monitor-identity')), actions: box(row.querySelector('.monitor-actions')),
      field: box(caption.parentElement), caption: style.position === 'static' && style.textTransform === 'uppercase' && caption.getBoundingClientRect().width > 1 };
  });`;

// What each arrangement of a monitored row asks of its parts. Edges within a pixel count as equal.
const ARRANGEMENTS = {
  // The heads name the columns; the captions are kept for assistive technology only.
  table: (row) => !row.caption,
  // The page and its actions share the first line; the fields follow below at the page's left edge.
  cards: (row) =>
    row.caption &&
    row.actions.top < row.identity.bottom &&
    row.actions.bottom > row.identity.top &&
    row.actions.left >= row.identity.right - 1 &&
    row.field.top >= row.identity.bottom &&
    Math.abs(row.field.left - row.identity.left) <= 1,
  // Everything follows in order down one column: the page, the fields, then the actions.
  column: (row) => row.caption && row.field.top >= row.identity.bottom && row.actions.top >= row.field.bottom && Math.abs(row.field.left - row.identity.left) <= 1,
};

describe('colour contrast findings', () => {
  const finding = (text, background) => ({
    id: 'color-contrast',
    impact: 'serious',
    nodes: [{ target: '.x', summary: `Fix any of the following:\n  Element has insufficient color contrast of 2.1 (foreground color: ${text}, background color: ${background}, font size: 9.8pt (13px), font weight: normal). Expected contrast ratio of 4.5:1` }],
  });
  for (const [name, findings, faults] of [
    ['a pair the style sets for a use passes', [finding('#BD755A', '#17222c')], 0],
    ['a text colour on a surface the style does not pair it with fails', [finding('#bd755a', '#0b151d')], 1],
    ['a pair of colours outside the style fails', [finding('#777777', '#17222c')], 1],
    ['a finding whose colours cannot be read fails', [{ id: 'color-contrast', nodes: [{ target: '.x', summary: 'Element has insufficient color contrast' }] }], 1],
    ['other rules are left to the serious-impact check', [{ id: 'region', nodes: [{ target: '.x', summary: '' }] }], 0],
  ]) {
    test(name, () => assert.equal(contrastFaults(findings).length, faults));
  }
});

describe('layout at window sizes', { skip: SKIP ?? false, timeout: 400_000 }, () => {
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
    const seen = await rowFaults(world.app, css);
    assert.ok(seen.count >= least, `${css}: ${seen.count} rows`);
    assert.deepEqual(seen.faults, [], `${css}: ${JSON.stringify(seen.faults)}`);
  }

  async function expectInside(css, what) {
    const outside = await outsideWindow(world.app, css);
    assert.deepEqual(outside, [], `${what} does not lie in plain view inside the window: ${JSON.stringify(outside)}`);
  }

  async function expectArrangement(css, arrangement) {
    const rows = await run(MONITOR_ROW_PARTS, css);
    const off = rows.map((row, i) => ({ row: i, ...row })).filter((row) => !ARRANGEMENTS[arrangement](row));
    assert.deepEqual(off, [], `${css} as ${arrangement}`);
  }

  test('signs in', async () => {
    await page.waitForText('Quorvane remembers.');
    assert.equal(await run('const box = document.querySelector(".auto-sign-in input"); return getComputedStyle(box).appearance;'), 'none');
    await page.click('Sign in', 'body');
    await page.waitFor('the bell', 'return !!document.querySelector(".notification-button");');
  });

  for (const size of WINDOW_SIZES) {
    const { width, height, monitorRows } = size;
    test(`${width}x${height}`, async () => {
      await resizeWindow(world.app, size);

      await page.click('Monitored Pages', '.sidebar');
      await page.waitFor('the rows', 'return document.querySelectorAll(".monitored-pages .monitor-row").length >= 5;');
      await expectRowsHold('.monitored-pages .monitor-row', 5);
      await expectArrangement('.monitored-pages .monitor-row', monitorRows);
      const columns = await run(HEADS_AND_CELLS, '.monitored-pages .monitor-table');
      assert.equal(columns !== null, monitorRows === 'table', 'the column heads show only while the table fits');
      for (const cells of columns?.rows ?? []) assert.deepEqual(cells, columns.heads, 'each row starts its cells under the heads');
      // The pressed filter button has a fill of its own.
      const fills = await run(
        'return [...document.querySelectorAll(".monitored-pages .filter-group button")].map((b) => [b.getAttribute("aria-pressed"), getComputedStyle(b).backgroundColor]);',
      );
      const pressed = fills.filter(([state]) => state === 'true').map(([, fill]) => fill);
      const plain = fills.filter(([state]) => state === 'false').map(([, fill]) => fill);
      assert.equal(pressed.length, 1, JSON.stringify(fills));
      assert.ok(plain.length > 0 && !plain.includes(pressed[0]), `the pressed filter's fill: ${JSON.stringify(fills)}`);
      await world.app.screenshot(`layout-pages-${width}`);

      await run('window.scrollTo(0, 0); return true;');
      await page.press('the bell', 'return document.querySelector(".notification-button");');
      await page.waitFor('the bell panel', 'return !!document.querySelector(".notification-panel");');
      await expectInside('.notification-panel', 'the bell panel');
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
      await expectInside('.confirm-dialog', 'the "Archive Company" prompt');
      await world.app.screenshot(`layout-archive-${width}`);
      await page.click('Cancel', '.confirm-dialog');
      await page.waitFor('the prompt to close', 'return !document.querySelector(".confirm-dialog");');
    });
  }
});
