// End-to-end: the Changes, change detail and Intelligence screens in the real window, signed in
// through the stand-in browser against the stand-in service, saving files into the temporary home.
import assert from 'node:assert/strict';
import { execFileSync } from 'node:child_process';
import { existsSync, readFileSync } from 'node:fs';
import { dirname, join } from 'node:path';
import { after, before, describe, test } from 'node:test';
import { fileURLToPath } from 'node:url';
import { appBinary, skipUnlessPresent, skipWithoutDriver, startSession } from './harness.mjs';
import { startPrivateKeyring } from './keyring.mjs';
import { startStandInService } from './service.mjs';

const STAND_IN_BROWSER = join(dirname(fileURLToPath(import.meta.url)), 'bin');

function missingTool() {
  const noDriver = skipWithoutDriver();
  if (noDriver) return noDriver;
  if (!existsSync(appBinary())) return `the app is not built (${appBinary()})`;
  for (const tool of ['dbus-run-session', 'gnome-keyring-daemon']) {
    try {
      execFileSync('sh', ['-c', `command -v ${tool}`], { stdio: 'ignore' });
    } catch {
      return `${tool} is not installed`;
    }
  }
  return null;
}
const SKIP = skipUnlessPresent(missingTool());

describe('changes, evidence and intelligence in the window', { skip: SKIP ?? false, timeout: 240_000 }, () => {
  const closers = [];
  let session;
  let service;
  let home;
  let token;

  before(async () => {
    const keyring = await startPrivateKeyring();
    closers.push(() => keyring.stop());
    service = await startStandInService();
    closers.push(() => service.close());
    home = keyring.home;
    session = await startSession({ env: { ...keyring.env, ...service.appEnv() }, path: [STAND_IN_BROWSER] });
    closers.push(() => session.end());
    await session.setTimeouts({ script: 60_000 });
    await session.waitForPage();
    token = await service.issueAccessToken();
  });

  after(async () => {
    for (const close of closers.reverse()) await close().catch(() => {});
  });

  const run = (script, ...args) => session.execute(script, args);
  const text = () => run('return document.body ? document.body.innerText : "";');
  async function waitFor(description, script, ...args) {
    const end = Date.now() + 20_000;
    for (;;) {
      const value = await run(script, ...args);
      if (value) return value;
      if (Date.now() > end) assert.fail(`timed out waiting for ${description}; page text: ${(await text()).slice(0, 500)}`);
      await new Promise((r) => setTimeout(r, 150));
    }
  }
  // Clicks the index-th enabled button inside scope whose text starts with name.
  async function click(name, scope = 'body', index = 0) {
    const clicked = await run(
      `const [name, scope, index] = arguments;
       const buttons = [...document.querySelectorAll(scope + ' button')].filter((b) => (b.textContent || '').trim().startsWith(name) && !b.disabled);
       if (!buttons[index]) return false;
       buttons[index].click();
       return true;`,
      name,
      scope,
      index,
    );
    assert.ok(clicked, `no enabled button ${name} in ${scope}`);
  }
  async function serviceBytes(path) {
    const res = await fetch(`${service.base}${path}`, { headers: { authorization: `Bearer ${token}` } });
    assert.equal(res.status, 200, path);
    return Buffer.from(await res.arrayBuffer());
  }
  async function waitForFile(name) {
    const file = join(home, 'Downloads', name);
    const end = Date.now() + 20_000;
    while (!existsSync(file)) {
      if (Date.now() > end) assert.fail(`${file} was not saved; page text: ${(await text()).slice(0, 300)}`);
      await new Promise((r) => setTimeout(r, 150));
    }
    // The shell writes in one pass; give a just-created file a moment to be complete.
    await new Promise((r) => setTimeout(r, 200));
    return readFileSync(file);
  }
  const settle = () =>
    session.executeAsync('const done = arguments[0]; requestAnimationFrame(() => requestAnimationFrame(() => setTimeout(done, 300)));');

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
    assert.match(await text(), /From DE · Text changed/);
    await settle();
    await session.screenshot('changes-list');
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
    assert.match(await text(), /Structured changes/);
    assert.match(await text(), /Analysis complete\./);
    await settle();
    await session.screenshot('change-detail');
    await run('document.querySelector(".change-evidence").scrollIntoView();');
    await settle();
    await session.screenshot('change-detail-evidence');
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
    await settle();
    await session.screenshot('screenshot-viewer');
    await click('Close', '.screenshot-viewer');
    await waitFor('the viewer to close', 'return !document.querySelector(".screenshot-viewer");');
    const afterClose = await session.executeAsync(
      'const [src, done] = arguments; fetch(src).then(() => done("still readable"), () => done("revoked"));',
      [src],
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
    await service.control('fail', { method: 'GET', path: '/v1/changes/export', status: 503, times: 1 });
    await click('Export JSON');
    await waitFor('the export error', 'const a = document.querySelector(".change-exports [role=alert]"); return a && a.textContent === "The service is unavailable.";');
    assert.equal(existsSync(join(home, 'Downloads', 'quorvane-changes.json')), false);

    await service.control('fail', { method: 'GET', path: '/v1/intelligence', status: 503, times: 1, body: { message: 'not the error shape' } });
    await click('Intelligence', '.sidebar');
    await waitFor('the fallback sentence', 'return document.body.innerText.includes("Intelligence could not be loaded.");');
    await click('Try again');
  });

  test('Intelligence leads from an event to its change', async () => {
    await waitFor('the feed', 'return document.querySelectorAll(".intelligence-item").length > 0;');
    const { events } = JSON.parse(await serviceBytes('/v1/intelligence?limit=20'));
    const first = await run('return document.querySelector(".intelligence-item h2").textContent;');
    assert.equal(first, events[0].title);
    await settle();
    await session.screenshot('intelligence-feed');
    await click('View evidence', '.intelligence-feed', 0);
    await waitFor('the change detail', 'return !!document.querySelector(".change-detail .change-url");');
    assert.equal(await run('return document.querySelector(".change-detail .change-url").textContent;'), events[0].canonicalUrl);
  });
});
