// What opens at a person's choice, in the real window at three sizes, with the pointer and with the
// keyboard alone: panels, prompts and in-place forms come into view as they open (the whole box
// where it fits, else its top); forms and confirmations take the focus into their first control,
// answer Escape as Cancel and give the focus back to the action that opened them; what a poll
// draws again stays where the page has it.
import assert from 'node:assert/strict';
import { after, before, describe, test } from 'node:test';
import { PERSON_SIZES, resizeWindow, takeKeyboard } from './screen-checks.mjs';
import { COMPANY_ANSWERED, pageDriver, SKIP, startWorld, stopWorld } from './world.mjs';

const ENTER = '\uE007';
const ESCAPE = '\uE00C';
const ARROW_DOWN = '\uE015';


// The enabled button inside the elements scope selects whose text is name.
const BUTTON = `const [scope, name] = arguments;
  return [...document.querySelectorAll(scope)].flatMap((root) => [...root.querySelectorAll('button')])
    .find((b) => !b.disabled && b.textContent.trim() === name) ?? null;`;

// The menu button of the index-th row of Monitored Pages.
const ROW_MENU = `return document.querySelectorAll('.monitored-pages .monitor-row')[arguments[0]]?.querySelector('button[aria-haspopup=menu]') ?? null;`;

// Puts an element at the bottom edge of what shows of the page, as a person scrolls just far
// enough to reach a control near the end of a list.
const TO_BOTTOM_EDGE = `arguments[0].scrollIntoView({ block: 'end' }); return true;`;

// Where the box css selects lies against the part of its scrolling pane that shows in the window.
const PLACE = `const element = document.querySelector(arguments[0]);
  if (!element) return null;
  let view = { top: 0, bottom: innerHeight };
  for (let node = element.parentElement; node && node !== document.body; node = node.parentElement) {
    const style = getComputedStyle(node);
    if (/(auto|scroll)/.test(style.overflowY) && node.scrollHeight > node.clientHeight) {
      const r = node.getBoundingClientRect();
      view = { top: Math.max(0, r.top + node.clientTop), bottom: Math.min(innerHeight, r.top + node.clientTop + node.clientHeight) };
      break;
    }
  }
  const r = element.getBoundingClientRect();
  return { top: Math.round(r.top), bottom: Math.round(r.bottom), viewTop: Math.round(view.top), viewBottom: Math.round(view.bottom) };`;

// The focused element's name: its label's text for a field, its text for a button; and whether it
// wears the focus mark.
const FOCUSED = `const el = document.activeElement;
  if (!el || el === document.body) return null;
  const label = el.labels?.[0] ?? el.closest('label');
  return { tag: el.tagName.toLowerCase(), name: (el.getAttribute('aria-label') || (label ? label.textContent : el.textContent) || '').trim(),
    inside: arguments[0] ? !!el.closest(arguments[0]) : false, value: 'value' in el ? el.value : null, marked: el.matches(':focus-visible') };`;

// The schedules' list on Reports, and its last schedule: its "Edit" opens the editor above the list.
const LAST_SCHEDULE = '.scheduled-reports-columns > section:first-child .scheduled-report-list > li:last-child';

describe('what opens at a person\'s choice', { skip: SKIP ?? false, timeout: 900_000 }, () => {
  let world;
  let token;
  let lastRow;
  let lastReplaceRow;
  // Whether the window has the keyboard, without which the engine draws no focus mark to check.
  let keyboard = false;
  before(async () => {
    world = await startWorld();
    token = await world.service.issueAccessToken();
  });
  after(async () => {
    if (world) await stopWorld(world);
  });

  const page = pageDriver(() => world);
  const run = (script, ...args) => world.app.execute(script, ...args);
  const service = async (method, path, body) => {
    const res = await fetch(`${world.service.base}${path}`, {
      method,
      headers: { authorization: `Bearer ${token}`, ...(body ? { 'content-type': 'application/json' } : {}) },
      body: body ? JSON.stringify(body) : undefined,
    });
    return res.json();
  };

  const screens = {
    async pages() {
      await page.click('Monitored Pages', '.sidebar');
      await page.waitFor('the active rows', 'return document.querySelectorAll(".monitored-pages .monitor-row").length === arguments[0];', lastRow + 1);
    },
    async company() {
      await page.click('Companies', '.sidebar');
      await page.waitFor('the companies', 'return [...document.querySelectorAll(".company-list a strong")].some((s) => s.textContent === "Northwind Analytics");');
      await page.click('Northwind Analytics', '.company-list');
      await page.waitFor("the company's answer", COMPANY_ANSWERED);
      await page.waitFor('the websites', 'return !!document.querySelector(".company-section .page-head-actions");');
    },
    async companies() {
      await page.click('Companies', '.sidebar');
      await page.waitFor('the companies', 'return document.querySelectorAll(".company-list a").length > 0;');
    },
    async watchlists() {
      await page.click('Watchlists', '.sidebar');
      await page.waitForText('Collections of companies in this workspace.');
    },
    async reports() {
      await page.click('Reports', '.sidebar');
      await page.waitFor('the schedules', 'return !!document.querySelector(arguments[0] + " button");', LAST_SCHEDULE);
    },
    async watchlist() {
      await screens.watchlists();
      await page.click('Openings', '.watchlist-list');
      await page.waitFor('the watchlist', 'return document.querySelector(".page-head h1")?.textContent === "Openings";');
    },
  };

  // Each opening: the screen, what opens it (a button by its text in a scope, or an item of the
  // row menu of a row), the box that opens, the control that takes the focus (none for a panel,
  // which leaves the focus on the menu) and how it closes: a panel's button, Escape, or for a form
  // that stays in the page (only its state opens) its "Cancel", with what shows only while open.
  const OPENINGS = [
    { name: 'Capture History', screen: 'pages', row: () => lastRow, item: 'Capture History', opened: '.monitor-detail .capture-history', loaded: '.capture-row', close: 'Close Capture History' },
    { name: 'Geographic Capture', screen: 'pages', row: () => lastRow, item: 'Geographic Capture', opened: '.monitor-detail .monitor-panel', loaded: '.geographic-panel select option', close: 'Close Geographic Capture' },
    { name: 'Replace Page', screen: 'pages', row: () => lastReplaceRow, item: 'Replace Page', opened: '.monitor-detail [role=dialog]', focus: 'Replacement URL', field: true },
    { name: 'Pause', screen: 'pages', row: () => lastRow, item: 'Pause', opened: '.monitor-detail [role=dialog]', focus: 'Pause' },
    { name: 'Edit Company', screen: 'company', scope: '.page-head-actions', opened: '.companies-screen > .company-form', focus: 'Name', field: true },
    { name: 'Add Website', screen: 'company', scope: '.company-section .page-head-actions', opened: '.company-section > .company-form', focus: 'Website', field: true },
    { name: 'Add Company', screen: 'companies', scope: '.page-head-actions', opened: '.companies-screen > .company-form', focus: 'Name', field: true },
    { name: 'Create Watchlist', screen: 'watchlists', scope: '.page-head-actions', opened: '.watchlists-screen > .company-form', focus: 'Name', field: true },
    { name: 'Delete', screen: 'watchlist', scope: '.page-head-actions', opened: '[role=group][aria-label="Delete watchlist"]', focus: 'Delete watchlist' },
    { name: 'Edit', screen: 'reports', scope: LAST_SCHEDULE, opened: '.schedule-editor', open: '.schedule-editor-actions .quiet-button', focus: 'Name', field: true, cancel: 'Cancel' },
  ];

  const resize = (size) => resizeWindow(world.app, size);

  // Presses a control with the pointer, or focuses it and presses Enter from the keyboard.
  async function press(way, description, script, ...args) {
    if (way === 'mouse') return page.press(description, script, ...args);
    const element = await run(script, ...args);
    assert.ok(element, `no ${description}`);
    await world.app.sendKeys(element, ENTER);
    return element;
  }

  async function open(opening, way) {
    if (opening.item === undefined) {
      const opener = await run(BUTTON, opening.scope, opening.name);
      assert.ok(opener, `no ${opening.name}`);
      await run(TO_BOTTOM_EDGE, opener);
      await press(way, opening.name, BUTTON, opening.scope, opening.name);
      return;
    }
    const menu = await run(ROW_MENU, opening.row());
    assert.ok(menu, `no menu on row ${opening.row()}`);
    await run(TO_BOTTOM_EDGE, menu);
    if (way === 'mouse') {
      await page.press('the row menu', ROW_MENU, opening.row());
      await page.click(opening.item, '[role=menu]');
      return;
    }
    // Arrow Down on the menu's button opens it with the first item focused; Arrow Down walks the items.
    await world.app.sendKeys(menu, ARROW_DOWN);
    await page.waitFor('the menu with the focus', 'return document.activeElement?.getAttribute("role") === "menuitem";');
    const steps = await run(
      'return [...document.querySelectorAll("[role=menu] [role=menuitem]:not(:disabled)")].findIndex((i) => i.textContent.trim() === arguments[0]);',
      opening.item,
    );
    assert.ok(steps >= 0, `no ${opening.item} in the menu`);
    await page.keys(ARROW_DOWN.repeat(steps) + ENTER);
  }

  function expectInView(place, what) {
    assert.ok(place, `${what} did not open`);
    const { top, bottom, viewTop, viewBottom } = place;
    const fits = bottom - top <= viewBottom - viewTop;
    const shown = fits ? top >= viewTop - 1 && bottom <= viewBottom + 1 : Math.abs(top - viewTop) <= 1;
    assert.ok(shown, `${what} is not brought into view (${fits ? 'whole box' : 'its top'}): ${JSON.stringify(place)}`);
  }

  test('signs in and prepares a watchlist', async () => {
    await page.waitForText('Quorvane remembers.');
    await page.click('Sign in');
    await page.waitFor('the frame', 'return !!document.querySelector(".notification-button");');
    const { pages } = await service('GET', '/v1/monitoring/actions');
    const active = pages.filter((p) => (p.state ?? (p.active ? 'active' : 'paused')) === 'active');
    lastRow = active.length - 1;
    lastReplaceRow = active.findLastIndex((p) => p.hasBaseline);
    assert.ok(lastRow >= 4 && lastReplaceRow >= 0, `active pages: ${active.length}`);
    await service('POST', '/v1/watchlists', { name: 'Openings', description: '' });
  });

  for (const size of PERSON_SIZES) {
    for (const way of ['mouse', 'keyboard']) {
      test(`${size.width}x${size.height} with the ${way}`, async () => {
        await resize(size);
        keyboard = await takeKeyboard(world.app, size);
        for (const opening of OPENINGS) {
          const what = `${opening.name} at ${size.width}x${size.height} with the ${way}`;
          await screens[opening.screen]();
          await open(opening, way);
          await page.waitFor(what, 'return !!document.querySelector(arguments[0]);', opening.open ?? opening.opened);
          // A panel is measured with its first content, which it is followed into view with.
          if (opening.loaded) await page.waitFor(`${what} with its content`, 'return !!document.querySelector(arguments[0]);', opening.loaded);
          await world.app.settle();
          expectInView(await run(PLACE, opening.opened), what);
          if (way === 'mouse' && opening.row && size.width < 1280) await world.app.screenshot(`openings-${opening.name.replace(/ /g, '-')}-${size.width}`);

          if (opening.focus === undefined) {
            await press(way, opening.close, BUTTON, opening.opened, opening.close);
            await page.waitFor(`${what} to close`, 'return !document.querySelector(arguments[0]);', opening.opened);
            continue;
          }
          const focused = await run(FOCUSED, opening.opened);
          assert.ok(focused?.inside && focused.name === opening.focus, `${what}: the focus is on ${JSON.stringify(focused)}, not ${opening.focus}`);
          if (opening.field) {
            await page.keys('typed');
            assert.match((await run(FOCUSED, opening.opened)).value, /typed$/, `${what}: typing reaches the field`);
          }
          // Closed with a key, the action shows the focus mark it gets back; the pointer leaves the mark to the engine.
          const closing = opening.cancel ?? 'Escape';
          if (opening.cancel) await press(way, opening.cancel, BUTTON, opening.opened, opening.cancel);
          else await page.keys(ESCAPE);
          await page.waitFor(`${what} to close on ${closing}`, 'return !document.querySelector(arguments[0]);', opening.open ?? opening.opened);
          const back = await run(FOCUSED, opening.scope ?? null);
          const opener = opening.item === undefined ? opening.name : 'Actions for';
          assert.ok(back?.name.startsWith(opener) && (opening.scope === undefined || back.inside), `${what}: after ${closing} the focus is on ${JSON.stringify(back)}, not ${opener}`);
          if (keyboard && (!opening.cancel || way === 'keyboard')) assert.ok(back.marked, `${what}: ${opener} takes the focus back after ${closing} without the focus mark`);
        }
      });
    }
  }

  // The person opens Capture History on the last row, presses the first row's "Check now" (which
  // disables itself, and the focus falls to the page) and scrolls down to read the history; another
  // person pauses the first row's page, and the next poll takes its row away.
  for (const size of PERSON_SIZES) {
    test(`${size.width}x${size.height}: a poll that takes away a row the focus fell from moves neither the focus nor the pane`, async () => {
      await resize(size);
      await screens.pages();
      await open(OPENINGS[0], 'mouse');
      await page.waitFor('the captures', 'return document.querySelectorAll(".capture-row").length > 0;');
      const { pages } = await service('GET', '/v1/monitoring/actions');
      const firstUrl = await run('return document.querySelector(".monitored-pages .monitor-row .monitor-url").textContent;');
      const first = pages.find((p) => p.url === firstUrl);
      assert.ok(first, `no page of the service shows as ${firstUrl}`);
      await page.press('"Check now" of the first row', 'return [...document.querySelectorAll(".monitored-pages .monitor-row")][0]?.querySelector(".monitor-actions button") ?? null;');
      await page.waitFor('the focus to fall to the page', 'return document.activeElement === document.body;');
      // The pointer's wheel is not among the driver's actions: the pane is scrolled as a wheel would.
      await run('document.querySelector(".capture-history h3").scrollIntoView({ block: "center" }); return true;');
      await world.app.settle();
      // Where the history's heading, which the person reads, lies in what shows of its pane.
      const VIEW = `const heading = document.querySelector('.capture-history h3').getBoundingClientRect();
        const pane = document.querySelector('.workspace').getBoundingClientRect();
        return { focus: document.activeElement === document.body ? 'the page' : document.activeElement?.outerHTML.slice(0, 80),
          heading: Math.round(heading.top), view: [Math.round(Math.max(0, pane.top)), Math.round(Math.min(innerHeight, pane.bottom))] };`;
      const before = await run(VIEW);
      const rows = await run('return document.querySelectorAll(".monitored-pages .monitor-row").length;');
      try {
        await service('POST', `/v1/companies/${first.companyId}/monitors/${first.id}/pause`);
        await page.waitFor('the poll to take the row away', 'return document.querySelectorAll(".monitored-pages .monitor-row").length === arguments[0] - 1;', rows);
        await world.app.settle();
        const after = await run(VIEW);
        assert.equal(after.focus, 'the page', `the poll moved the focus at ${size.width}x${size.height}`);
        const [top, bottom] = after.view;
        assert.ok(after.heading >= top && after.heading < bottom, `the poll scrolled the history out of view: ${JSON.stringify({ before, after })}`);
      } finally {
        await service('POST', `/v1/companies/${first.companyId}/monitors/${first.id}/resume`);
        await page.press('"Close Capture History"', BUTTON, '.capture-history', 'Close Capture History');
        await screens.pages();
      }
    });
  }

  test('a panel drawn again by a poll stays where the page has it', async () => {
    await resize(PERSON_SIZES[1]);
    await screens.pages();
    await open(OPENINGS[0], 'mouse');
    await page.waitFor('the captures', 'return document.querySelectorAll(".capture-row").length > 0;');
    // The person scrolls back up to the top while the list and the captures keep polling.
    const scrolled = 'return [document.scrollingElement.scrollTop, ...[...document.querySelectorAll(".workspace, .workspace *")].filter((e) => e.scrollTop > 0).map((e) => e.scrollTop)];';
    await run('window.scrollTo(0, 0); for (const e of document.querySelectorAll(".workspace, .workspace *")) e.scrollTop = 0; return true;');
    const polls = (await world.service.requests()).length;
    await new Promise((r) => setTimeout(r, 11000));
    assert.ok((await world.service.requests()).length > polls, 'the screen polled meanwhile');
    assert.deepEqual(await run(scrolled), [0], 'nothing scrolled by itself');
    assert.ok(await run('return !!document.querySelector(".capture-history");'));
  });
});
