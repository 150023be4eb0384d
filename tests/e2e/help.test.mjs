// The help center in the real window: reached from the navigation, searched, read and left again,
// and opened from a help link elsewhere in the page.
import assert from 'node:assert/strict';
import { after, afterEach, before, describe, test } from 'node:test';
import { PAGE_URL } from './harness.mjs';
import { screenChecks } from './screen-checks.mjs';
import { pageDriver, SKIP, startWorld, stopWorld } from './world.mjs';

const ESCAPE = '\uE00C';

describe('the help center', { skip: SKIP ?? false, timeout: 240_000 }, () => {
  let world;
  before(async () => {
    world = await startWorld();
  });
  after(async () => {
    if (world) await stopWorld(world);
  });

  const page = pageDriver(() => world);
  const screens = screenChecks(() => world.app);
  afterEach((t) => screens.assertClean(t));
  const run = (script, ...args) => world.app.execute(script, ...args);
  const heading = () => run('const h = document.querySelector(".help-head h1"); return h ? h.textContent : null;');
  const waitForHeading = (text) =>
    page.waitFor(`the heading "${text}"`, 'const h = document.querySelector(".help-head h1"); return !!h && h.textContent === arguments[0];', text);
  const categoryCount = () => run('return document.querySelectorAll(".help-category").length;');

  test('opens from the navigation, searches as the user types and reads an article', async () => {
    await page.waitForText('Quorvane remembers.');
    await page.click('Sign in');
    await page.waitFor('the frame', 'return !!document.querySelector(".nav-support");');
    await page.click('Help & Support', '.nav-support');
    await waitForHeading('Help & Support');
    assert.equal(await categoryCount(), 9);
    await screens.check('help center');

    await page.type('#help-search-input', 'keychain');
    await page.waitFor('the results', 'const c = document.querySelector(".help-count"); return !!c && /^\\d+ articles?$/.test(c.textContent);');
    // The live search re-renders the same screen: the box keeps its text and the focus.
    assert.deepEqual(
      await run('const box = document.getElementById("help-search-input"); return [box.value, document.activeElement === box];'),
      ['keychain', true],
    );
    const titles = await run('return [...document.querySelectorAll("#help-results .help-list a")].map((a) => a.textContent);');
    assert.equal(titles[0], 'Automatic sign-in and Keychain behavior');
    await world.app.settle();
    await world.app.screenshot('help-results');
    await screens.check('help results');

    await page.click('Automatic sign-in and Keychain behavior', '#help-results');
    await waitForHeading('Automatic sign-in and Keychain behavior');
    assert.equal(await run('return document.activeElement === document.querySelector(".help-head h1");'), true);
    assert.ok((await page.text()).includes('macOS Keychain'));
    await world.app.settle();
    await world.app.screenshot('help-article');
    await screens.check('help article');

    await page.click('Back to results', '.help-back');
    await waitForHeading('Help & Support');
    assert.equal(await run('return document.getElementById("help-search-input").value;'), 'keychain');

    await page.click('Automatic sign-in and Keychain behavior', '#help-results');
    await waitForHeading('Automatic sign-in and Keychain behavior');
    await page.click('Signing in and switching organizations', '.help-related');
    await waitForHeading('Signing in and switching organizations');
    // Related links carry the search along, so the way back to the results stays.
    assert.equal(await run('return !!document.querySelector(".help-back a");'), true);

    await page.click('macOS Desktop', '.help-breadcrumb');
    await waitForHeading('Help & Support');
    assert.equal(await categoryCount(), 1);
    assert.ok((await page.text()).includes('All topics'));

    await page.click('Updating the application', '#help-results');
    await waitForHeading('Updating the application');
    await page.type('#help-search-input', ESCAPE);
    await waitForHeading('Help & Support');
    assert.equal(await categoryCount(), 9);
    assert.equal(await run('return location.href;'), PAGE_URL);
  });

  // The help links the screens themselves carry: the navigation item that reaches the screen, the
  // link's text and the heading of the article it opens.
  for (const [screen, link, article] of [
    ['Monitored Pages', 'Pausing and archiving', 'Pausing, resuming, archiving, and restoring'],
    ['Intelligence', 'About Intelligence', 'What Intelligence analyzes'],
    ['Watchlists', 'About watchlists', 'What Watchlists are'],
  ]) {
    test(`the help link "${link}" on ${screen} opens its article inside the page`, async () => {
      await page.click(screen, '.sidebar');
      await page.waitFor(`the link "${link}"`, 'return [...document.querySelectorAll(".page-head a.help-link")].some((a) => a.textContent === arguments[0]);', link);
      await page.click(link, '.page-head');
      await waitForHeading(article);
      assert.equal(await heading(), article);
      assert.equal(await run('return location.href;'), PAGE_URL);
    });
  }
});
