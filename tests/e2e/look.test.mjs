// The page's own look in the real window, reached with the mouse and the keyboard alone: every
// control the keyboard reaches wears one focus mark, the sand ring (a row menu's items moved
// through with the arrow keys after the menu was opened with the mouse too, and help's results
// reached with the arrow keys from a search box entered with the mouse); what the engine and the
// toolkit draw themselves take the dark look; the change page's diff keeps its last line clear of
// its scroll bar.
import assert from 'node:assert/strict';
import { after, before, describe, test } from 'node:test';
import { PERSON_SIZES, resizeWindow, takeKeyboard } from './screen-checks.mjs';
import { pageDriver, SKIP, startWorld, stopWorld } from './world.mjs';

const TAB = '\uE004';
const ARROW_DOWN = '\uE015';
const ARROW_UP = '\uE013';
const ESCAPE = '\uE00C';

// The sand ring, as the engine computes it.
const MARK = 'solid 2px rgb(210, 186, 151)';

// The element that has the focus, named, with the focus mark it wears.
const FOCUSED = `const el = document.activeElement;
  if (!el || el === document.body) return null;
  const s = getComputedStyle(el);
  const name = (el.getAttribute('aria-label') || el.textContent || el.getAttribute('placeholder') || '').trim().slice(0, 40);
  return { control: el.tagName.toLowerCase() + (el.className && typeof el.className === 'string' ? '.' + el.className.split(' ')[0] : '') + ' "' + name + '"',
    mark: el.matches(':focus-visible') ? [s.outlineStyle, s.outlineWidth, s.outlineColor].join(' ') : 'none' };`;

// Where the diff's last line ends above the inner bottom edge of its box, which a sideways scroll
// bar covers when the box scrolls sideways (an overlay scroll bar takes no room of its own).
const DIFF_LAST_LINE = `const box = document.querySelector('.diff');
  box.scrollIntoView({ block: 'center' });
  const lines = box.querySelectorAll('.diff-line');
  const last = lines[lines.length - 1];
  const text = last.getBoundingClientRect();
  const inner = box.getBoundingClientRect().top + box.clientTop + box.clientHeight;
  return { text: last.textContent.trim(), clear: Math.floor(inner - text.bottom), scrolls: box.scrollWidth > box.clientWidth };`;

// How far above a box's inner bottom edge the engine draws a sideways scroll bar, under the pointer.
const SCROLL_BAR = 15;

describe('the look of the page', { skip: SKIP ?? false, timeout: 400_000 }, () => {
  let world;
  before(async () => {
    world = await startWorld();
  });
  after(async () => {
    if (world) await stopWorld(world);
  });

  const page = pageDriver(() => world);
  const run = (script, ...args) => world.app.execute(script, ...args);
  const focused = () => run(FOCUSED);

  // Whether the window has the keyboard, which the engine needs to draw any focus at all.
  let keyboard = false;
  async function takeWindowKeyboard(t, size) {
    keyboard = await takeKeyboard(world.app, size);
    if (!keyboard) t.diagnostic('the compositor gives the window no keyboard: focus marks are not checked');
  }

  function expectMarked(control) {
    if (keyboard) assert.equal(control.mark, MARK, control.control);
  }

  // Moves the focus on with Tab `count` times: the controls reached, and those without the mark.
  async function alongTab(count) {
    const reached = [];
    const unmarked = [];
    for (let i = 0; i < count; i += 1) {
      await page.keys(TAB);
      const now = await focused();
      if (!now) continue;
      reached.push(now.control);
      if (keyboard && now.mark !== MARK) unmarked.push(now);
    }
    return { reached, unmarked };
  }

  test('the sign-in screen marks each Tab stop from the first, and the page and the toolkit are dark', async (t) => {
    await page.waitForText('Quorvane remembers.');
    await takeWindowKeyboard(t, await world.app.windowRect());
    assert.equal(await focused(), null, 'nothing has the focus before the first Tab');
    assert.deepEqual((await alongTab(3)).unmarked, []);
    assert.equal(await run('return getComputedStyle(document.documentElement).colorScheme;'), 'dark');
    assert.deepEqual(await world.app.invoke('plugin:window|theme'), { ok: 'dark' });
    await page.click('Sign in', 'body');
    await page.waitFor('the bell', 'return !!document.querySelector(".notification-button");');
  });

  for (const size of PERSON_SIZES) {
    test(`${size.width}x${size.height}: one focus mark, and the diff's last line in view`, async (t) => {
      await resizeWindow(world.app, size);
      await takeWindowKeyboard(t, size);

      await page.click('Monitored Pages', '.sidebar');
      await page.waitFor('the rows', 'return document.querySelectorAll(".monitored-pages .monitor-row").length >= 5;');
      await page.press('the search field', 'return document.querySelector(".monitored-pages input[type=search]");');
      expectMarked(await focused());
      assert.deepEqual((await alongTab(30)).unmarked, [], 'Monitored Pages');

      // A row menu opened with the pointer, then moved through with the arrow keys.
      await run('window.scrollTo(0, 0); document.querySelector(".workspace")?.scrollTo(0, 0); return true;');
      await page.press('the first row menu', 'return document.querySelector(".monitored-pages .overflow-menu-button");');
      await page.waitFor('the menu', 'return !!document.querySelector(".overflow-menu-panel");');
      for (const key of [ARROW_DOWN, ARROW_DOWN, ARROW_UP]) {
        await page.keys(key);
        const now = await focused();
        assert.match(now.control, /overflow-menu-item/);
        expectMarked(now);
      }
      await world.app.settle();
      await world.app.screenshot(`look-menu-${size.width}`);
      await page.keys(ESCAPE);
      await page.waitFor('the menu to close', 'return !document.querySelector(".overflow-menu-panel");');

      await run('window.scrollTo(0, 0); return true;');
      await page.press('the bell', 'return document.querySelector(".notification-button");');
      await page.waitFor('the bell panel', 'return !!document.querySelector(".notification-panel");');
      const bell = await alongTab(3);
      assert.ok(bell.reached.some((control) => control.includes('Mark all read')), `"Mark all read" among ${bell.reached}`);
      assert.deepEqual(bell.unmarked, [], 'the bell panel');
      await page.press('the bell', 'return document.querySelector(".notification-button");');

      await page.click('Watchlists', '.sidebar');
      await page.waitFor('the watchlists', 'return document.querySelectorAll(".watchlist-list a").length > 0;');
      await page.click('', '.watchlist-list', 0);
      await page.waitFor('the watchlist', 'return !!document.querySelector(".watchlist-screen .back-link");');
      const { reached, unmarked } = await alongTab(15);
      assert.ok(reached.some((control) => control.includes('back-link')), `the breadcrumb link among ${reached}`);
      assert.deepEqual(unmarked, [], 'a watchlist');

      // Help's results, reached from a search box entered with the pointer, with the arrow keys.
      await page.click('Help & Support', '.nav-support');
      await page.waitFor('the help search box', 'return !!document.getElementById("help-search-input");');
      await page.type('#help-search-input', 'pages');
      await page.waitFor('the results', 'return document.querySelectorAll("#help-results .help-list a").length >= 2;');
      for (const key of [ARROW_DOWN, ARROW_DOWN]) {
        await page.keys(key);
        const now = await focused();
        assert.match(now.control, /^a[. ]/, `the focus is on ${now.control}, not a result`);
        expectMarked(now);
      }

      await page.click('Changes', '.sidebar');
      await page.waitFor('the change rows', 'return document.querySelectorAll(".change-row").length > 0;');
      await page.press(
        "the change of Lumen Freight's homepage",
        'return [...document.querySelectorAll(".change-row")].find((row) => row.querySelector(".change-url")?.textContent === "https://lumenfreight.example/") ?? null;',
      );
      await page.waitFor('the diff', 'return [...document.querySelectorAll(".diff-line")].some((line) => line.textContent.includes("Get started free"));');
      const diff = await run(DIFF_LAST_LINE);
      await run('document.querySelector(".diff").scrollLeft = 30; return true;');
      await world.app.settle();
      await world.app.screenshot(`look-diff-${size.width}`);
      assert.equal(diff.text, '+Get started free');
      assert.ok(diff.clear >= SCROLL_BAR, `the last line keeps ${diff.clear} px above the box's bottom edge, where a scroll bar is drawn: ${JSON.stringify(diff)}`);
    });
  }
});
