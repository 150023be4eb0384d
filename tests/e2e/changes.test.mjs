// End-to-end: the Changes, change detail and Intelligence screens in the real window, signed in
// through the stand-in browser against the stand-in service, saving files into the temporary home.
import assert from 'node:assert/strict';
import { existsSync, readFileSync } from 'node:fs';
import { join } from 'node:path';
import { after, afterEach, before, describe, test } from 'node:test';
import { screenChecks } from './screen-checks.mjs';
import { pageDriver, SKIP, startWorld, stopWorld } from './world.mjs';

describe('changes, evidence and intelligence in the window', { skip: SKIP ?? false, timeout: 240_000 }, () => {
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
  const run = (script, ...args) => world.app.execute(script, ...args);
  const waitFor = (description, script, ...args) => page.waitFor(description, script, ...args);
  const click = (name, scope, index) => page.click(name, scope, index);
  async function serviceBytes(path) {
    const res = await fetch(`${world.service.base}${path}`, { headers: { authorization: `Bearer ${token}` } });
    assert.equal(res.status, 200, path);
    return Buffer.from(await res.arrayBuffer());
  }
  async function waitForFile(name) {
    const file = join(world.home, 'Downloads', name);
    const end = Date.now() + 20_000;
    while (!existsSync(file)) {
      if (Date.now() > end) assert.fail(`${file} was not saved; page text: ${(await page.text()).slice(0, 300)}`);
      await new Promise((r) => setTimeout(r, 150));
    }
    // The shell writes in one pass; give a just-created file a moment to be complete.
    await new Promise((r) => setTimeout(r, 200));
    return readFileSync(file);
  }

  let changes;
  let detail;

  test('Changes lists the workspace changes after signing in', async () => {
    await waitFor('the sign-in screen', 'return [...document.querySelectorAll("button")].some((b) => b.textContent.trim() === "Sign in");');
    await click('Sign in');
    await waitFor('the frame', 'return !!document.querySelector(".sidebar");');
    await click('Changes', '.sidebar');
    await waitFor('the change rows', 'return document.querySelectorAll(".change-row").length > 0;');
    ({ changes } = JSON.parse(await serviceBytes('/v1/changes?limit=20')));
    const rows = await run('return [...document.querySelectorAll(".change-row .change-url")].map((e) => e.textContent);');
    assert.deepEqual(rows, changes.map((c) => c.canonicalUrl));
    assert.match(await page.text(), /From DE · Text changed/);
    await world.app.settle();
    await world.app.screenshot('changes-list');
    await screens.check('changes');
  });

  test('a change shows its diff and both screenshots', async () => {
    await click('', '.change-list', 0);
    await waitFor('the diff', 'return document.querySelectorAll(".diff-line").length > 0;');
    ({ change: detail } = JSON.parse(await serviceBytes(`/v1/changes/${changes[0].id}`)));
    const kinds = await run('return [...document.querySelectorAll(".diff-line")].map((e) => e.className.split(" ")[1]);');
    assert.equal(kinds.length, detail.factualPayload.text.unifiedDiff.trimEnd().split('\n').length);
    assert.deepEqual(kinds.slice(0, 3), ['diff-meta', 'diff-meta', 'diff-meta']);
    assert.ok(kinds.includes('diff-add') && kinds.includes('diff-remove'));
    await waitFor(
      'both screenshots decoded',
      'const imgs = [...document.querySelectorAll(".shot-compare img")]; return imgs.length === 2 && imgs.every((i) => i.complete && i.naturalWidth > 0);',
    );
    assert.match(await page.text(), /Structured changes/);
    assert.match(await page.text(), /Analysis complete\./);
    await world.app.settle();
    await world.app.screenshot('change-detail');
    await screens.check('change detail');
    await run('document.querySelector(".change-evidence").scrollIntoView();');
    await world.app.settle();
    await world.app.screenshot('change-detail-evidence');
  });

  test('the screenshot viewer opens, shows the picture, and lets it go when closed', async () => {
    await click('Screenshot', '.change-evidence', 1);
    const src = await waitFor(
      'the viewer picture',
      'const i = document.querySelector(".screenshot-viewer img"); return i && i.complete && i.naturalWidth > 0 ? i.src : null;',
    );
    assert.match(src, /^blob:/);
    assert.equal(await run('return document.querySelector(".screenshot-viewer").parentElement === document.body;'), true);
    await click('Zoom in', '.screenshot-viewer');
    assert.equal(await run('return document.querySelector(".screenshot-viewer img").style.width;'), '150%');
    await world.app.settle();
    await world.app.screenshot('screenshot-viewer');
    await screens.check('screenshot viewer', { opened: '.screenshot-viewer' });
    await click('Close', '.screenshot-viewer');
    await waitFor('the viewer to close', 'return !document.querySelector(".screenshot-viewer");');
    const afterClose = await world.app.executeAsync(
      'const [src, done] = arguments; fetch(src).then(() => done("still readable"), () => done("revoked"));',
      src,
    );
    assert.equal(afterClose, 'revoked');
  });

  test('an evidence file and an export are saved into Downloads with the service\'s bytes', async () => {
    await click('Rendered text', '.change-evidence', 0);
    const saved = await waitForFile('rendered.txt');
    assert.deepEqual(saved, await serviceBytes(`/v1/observations/${detail.before.id}/artifacts/rendered_text`));

    await click('Changes', '.change-detail');
    await waitFor('the change rows', 'return document.querySelectorAll(".change-row").length > 0;');
    await click('Export CSV');
    const csv = await waitForFile('quorvane-changes.csv');
    assert.deepEqual(csv, await serviceBytes('/v1/changes/export?format=csv&limit=100'));
    assert.equal(await run('return document.querySelectorAll(".change-exports [role=alert]").length;'), 0);
  });

  test('a refused download and a refused load show the service\'s sentence', async () => {
    await world.service.control('fail', { method: 'GET', path: '/v1/changes/export', status: 503, times: 1 });
    await click('Export JSON');
    await waitFor('the export error', 'const a = document.querySelector(".change-exports [role=alert]"); return a && a.textContent === "The service is unavailable.";');
    assert.equal(existsSync(join(world.home, 'Downloads', 'quorvane-changes.json')), false);

    await world.service.control('fail', { method: 'GET', path: '/v1/intelligence', status: 503, times: 1, body: { message: 'not the error shape' } });
    await click('Intelligence', '.sidebar');
    await waitFor('the fallback sentence', 'return document.body.innerText.includes("Intelligence could not be loaded.");');
    await click('Try again');
  });

  test('Intelligence leads from an event to its change', async () => {
    await waitFor('the feed', 'return document.querySelectorAll(".intelligence-item").length > 0;');
    const { events } = JSON.parse(await serviceBytes('/v1/intelligence?limit=20'));
    const first = await run('return document.querySelector(".intelligence-item h2").textContent;');
    assert.equal(first, events[0].title);
    await world.app.settle();
    await world.app.screenshot('intelligence-feed');
    await screens.check('intelligence');
    await click('View evidence', '.intelligence-feed', 0);
    await waitFor('the change detail', 'return !!document.querySelector(".change-detail .change-url");');
    assert.equal(await run('return document.querySelector(".change-detail .change-url").textContent;'), events[0].canonicalUrl);
  });
});
