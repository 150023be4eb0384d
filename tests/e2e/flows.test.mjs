// End-to-end flows: the real app under a private X server, signed in through the stand-in browser
// against the stand-in service, with its saved sign-in in a private keyring under a temporary HOME.
import assert from 'node:assert/strict';
import { existsSync, mkdtempSync, readFileSync, rmSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { after, afterEach, before, describe, test } from 'node:test';
import { screenChecks } from './screen-checks.mjs';
import { pageDriver, SKIP, startWorld, stopWorld } from './world.mjs';

// The saved sign-in's keyring attributes.
const SAVED_SIGN_IN = { service: 'Quorvane', user: 'desktop-oauth' };
const ALLOWED_HEADERS = ['accept', 'content-type', 'x-ov-visitor', 'x-ov-session', 'authorization', 'x-quorvane-request'];
// Headers the HTTP client adds by itself: the page cannot set any of them.
const TRANSPORT_HEADERS = ['host', 'user-agent', 'accept-encoding', 'content-length', 'connection', 'expect', 'transfer-encoding'];

async function invokeOk(app, name, args) {
  const answer = await app.invoke(name, args);
  assert.ok(!('error' in answer), `${name} failed: ${answer.error}`);
  return answer.ok;
}

async function apiRequest(app, service, path, headers = []) {
  return invokeOk(app, 'api_request', { request: { method: 'GET', url: `${service.base}${path}`, headers, body: null } });
}

function assertOnlyAllowedHeaders(request) {
  const unexpected = Object.keys(request.headers).filter((h) => !ALLOWED_HEADERS.includes(h) && !TRANSPORT_HEADERS.includes(h));
  assert.deepEqual(unexpected, [], `headers beyond the allowed ones reached the service`);
}

describe('the command bridge against the stand-in service', { skip: SKIP ?? false, timeout: 240_000 }, () => {
  let world;
  let token;
  before(async () => {
    world = await startWorld();
    token = await world.service.issueAccessToken();
  });
  after(async () => {
    if (world) await stopWorld(world);
  });

  test('api_request passes only the allowed headers and answers the workspace id', async () => {
    const { app, service } = world;
    await service.clearRequests();
    const answer = await apiRequest(app, service, '/v1/notifications?limit=20&offset=0', [
      ['accept', 'application/json'],
      ['authorization', `Bearer ${token}`],
      ['cookie', 'session=stolen'],
      ['user-agent', 'e2e-page-agent'],
      ['x-quorvane-request', '1'],
    ]);
    assert.equal(answer.status, 200);
    assert.equal(answer.contentType, 'application/json');
    assert.equal(answer.workspaceId, service.workspaceId);
    assert.equal(JSON.parse(Buffer.from(answer.bodyBase64, 'base64')).unreadCount, 5);
    const [request] = await service.requests();
    assert.equal(request.headers.authorization, `Bearer ${token}`);
    assert.equal(request.headers['x-quorvane-request'], '1');
    assertOnlyAllowedHeaders(request);
    assert.notEqual(request.headers['user-agent'], 'e2e-page-agent');
  });

  test('a refusal of the service is an answer with its status and body', async () => {
    const { app, service } = world;
    const answer = await apiRequest(app, service, '/v1/changes/00000000-0000-4000-8000-000000000000', [['authorization', `Bearer ${token}`]]);
    assert.equal(answer.status, 404);
    assert.equal(JSON.parse(Buffer.from(answer.bodyBase64, 'base64')).error, 'not_found');
    assert.deepEqual(await app.invoke('api_request', { request: { method: 'GET', url: 'http://127.0.0.2:9/v1/changes', headers: [], body: null } }), {
      error: 'The API address is not configured.',
    });
  });

  test('a download is saved under Downloads, a second one beside it', async () => {
    const { app, service, home } = world;
    const auth = [['authorization', `Bearer ${token}`]];
    const json = async (path) => JSON.parse(Buffer.from((await apiRequest(app, service, path, auth)).bodyBase64, 'base64'));
    const { changes } = await json('/v1/changes?limit=1');
    const { change } = await json(`/v1/changes/${changes[0].id}`);
    const file = await apiRequest(app, service, `/v1/observations/${change.after.id}/artifacts/screenshot?download=1`, auth);
    assert.equal(file.contentType, 'image/png');
    const first = await invokeOk(app, 'save_download', { filename: 'screenshot.png', bodyBase64: file.bodyBase64 });
    const second = await invokeOk(app, 'save_download', { filename: '../screenshot.png', bodyBase64: file.bodyBase64 });
    assert.equal(first, join(home, 'Downloads', 'screenshot.png'));
    assert.equal(second, join(home, 'Downloads', 'screenshot-1.png'));
    assert.deepEqual(readFileSync(first), Buffer.from(file.bodyBase64, 'base64'));
    assert.deepEqual(readFileSync(second), readFileSync(first));
  });
});

describe('browser sign-in, refresh and sign-out', { skip: SKIP ?? false, timeout: 240_000 }, () => {
  let world;
  before(async () => {
    world = await startWorld();
  });
  after(async () => {
    if (world) await stopWorld(world);
  });

  test('sign_in goes through the browser, saves the sign-in, and the first API call carries its token', async () => {
    const { app, keyring, service } = world;
    assert.deepEqual(await invokeOk(app, 'sign_in'), { outcome: 'browser', message: null });
    const saved = JSON.parse(await keyring.lookup(SAVED_SIGN_IN));
    assert.equal(typeof saved.access_token, 'string');
    assert.equal(typeof saved.refresh_token, 'string');
    assert.ok(Number.isInteger(saved.expires_at_unix));
    const { authorizations } = await service.tokens();
    assert.equal(authorizations.length, 1);
    assert.match(authorizations[0].redirect_uri, /^http:\/\/127\.0\.0\.1:\d+\/callback$/);
    assert.equal(authorizations[0].code_challenge_method, 'S256');
    assert.equal((await invokeOk(app, 'desktop_config')).signedIn, true);

    const token = await invokeOk(app, 'access_token');
    assert.equal(token, saved.access_token);
    const answer = await apiRequest(app, service, '/v1/notification-preferences', [
      ['authorization', `Bearer ${token}`],
      ['x-quorvane-request', '1'],
    ]);
    assert.equal(answer.status, 200);
    const [first] = (await service.requests()).filter((r) => r.path.startsWith('/v1/'));
    assert.equal(first.path, '/v1/notification-preferences');
    assert.equal(first.headers.authorization, `Bearer ${token}`);
    assert.equal(first.headers['x-quorvane-request'], '1');
    assertOnlyAllowedHeaders(first);
    // The token from the sign-in is still good: nothing was refreshed.
    assert.deepEqual((await service.tokens()).grants.map((g) => g.grantType), ['authorization_code']);
  });

  test('an access token close to its expiry is refreshed with the saved refresh token', async () => {
    const { app, service, keyring } = world;
    // Tokens that live 30 seconds count as expired at once (a token must have a minute left).
    await service.control('token-lifetime', { seconds: 30 });
    assert.equal(await invokeOk(app, 'sign_in_browser'), null);
    const shortLived = JSON.parse(await keyring.lookup(SAVED_SIGN_IN));
    const token = await invokeOk(app, 'access_token');
    assert.notEqual(token, shortLived.access_token);
    const grants = (await service.tokens()).grants.map((g) => g.grantType);
    assert.deepEqual(grants.slice(-2), ['authorization_code', 'refresh_token']);
    const renewed = JSON.parse(await keyring.lookup(SAVED_SIGN_IN));
    assert.equal(renewed.access_token, token);
    assert.notEqual(renewed.refresh_token, shortLived.refresh_token); // rotated
    const answer = await apiRequest(app, service, '/v1/companies', [['authorization', `Bearer ${token}`]]);
    assert.equal(answer.status, 200);
    await service.control('token-lifetime', { seconds: 3600 });
  });

  test('a refused consent cancels the sign-in and keeps the saved one', async () => {
    const { app, service, keyring } = world;
    const saved = await keyring.lookup(SAVED_SIGN_IN);
    await service.control('consent', { consent: 'refuse' });
    assert.deepEqual(await app.invoke('sign_in_browser'), { error: 'Sign-in was cancelled.' });
    await service.control('consent', { consent: 'approve' });
    assert.equal(await keyring.lookup(SAVED_SIGN_IN), saved);
  });

  test('a browser that cannot be opened fails the sign-in and keeps the saved one', async () => {
    const { app, keyring, home } = world;
    const saved = await keyring.lookup(SAVED_SIGN_IN);
    writeFileSync(join(home, 'no-browser'), '');
    try {
      assert.deepEqual(await app.invoke('sign_in_browser'), { error: 'The browser could not be opened.' });
    } finally {
      rmSync(join(home, 'no-browser'));
    }
    assert.equal(await keyring.lookup(SAVED_SIGN_IN), saved);
  });

  test('sign-out revokes the grant and deletes the saved sign-in', async () => {
    const { app, service, keyring } = world;
    assert.deepEqual(await invokeOk(app, 'sign_out'), { revocation: 'revoked' });
    const { revocations } = await service.tokens();
    assert.deepEqual(revocations.map((r) => [r.tokenTypeHint, r.known]), [['refresh_token', true]]);
    assert.equal(await keyring.lookup(SAVED_SIGN_IN), null);
    assert.equal(await invokeOk(app, 'access_token'), null);
    assert.equal((await invokeOk(app, 'desktop_config')).signedIn, false);
  });
});

// The page's own flows, driven through its controls.
describe('the page signed in and out', { skip: SKIP ?? false, timeout: 240_000 }, () => {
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

  test('the sign-in screen shows, and "Sign in" opens the frame with the bell', async () => {
    await page.waitForText('Quorvane remembers.');
    await world.app.settle();
    await world.app.screenshot('flows-sign-in-screen');
    await screens.check('sign-in');
    await page.click('Sign in');
    await page.waitFor('the bell', 'return !!document.querySelector(".notification-button");');
    await page.waitFor('the unread badge', 'return !!document.querySelector(".notification-count");');
    assert.equal(await page.badge(), '5');
    await world.app.settle();
    await world.app.screenshot('flows-frame');
    await screens.check('dashboard');
  });

  test('the bell lists notifications and "Mark all read" clears the badge', async () => {
    await page.click('Notifications', '.notification-bell');
    await page.waitFor('the list', 'return document.querySelectorAll(".notification-item").length === 20;');
    await screens.check('notifications', { opened: '.notification-panel' });
    await page.click('Mark all read');
    await page.waitFor('the badge to go', 'return !document.querySelector(".notification-count");');
    assert.equal((await world.service.control('state')).unreadNotifications, 0);
    // Every call the page made went through its request client and the proxy.
    const calls = (await world.service.requests()).filter((r) => r.path.startsWith('/v1/'));
    assert.ok(calls.some((r) => r.method === 'POST' && r.path === '/v1/notifications/read-all'));
    for (const call of calls) {
      assert.match(call.headers.authorization ?? '', /^Bearer \S+$/, call.path);
      assert.equal(call.headers['x-quorvane-request'], '1', call.path);
      assertOnlyAllowedHeaders(call);
    }
  });

  test('a screen group loaded on demand shows under the content policy', async () => {
    await world.app.execute(
      `window.__violations = [];
       document.addEventListener('securitypolicyviolation', (e) => window.__violations.push(e.violatedDirective + ' ' + e.blockedURI));`,
    );
    await page.click('Monitored Pages');
    await page.waitFor(
      'the Monitored Pages screen',
      'return [...document.querySelectorAll(".workspace h1")].some((h) => h.textContent.trim() === "Monitored Pages");',
    );
    // The start-up scripts reach the group's own chunk by a dynamic import.
    const imported = await world.app.executeAsync(
      "const done = arguments[0];" +
        "const sources = [...document.querySelectorAll('script[type=module], link[rel=modulepreload]')].map((e) => e.src || e.href);" +
        "Promise.all(sources.map((src) => fetch(src).then((r) => r.text())))" +
        ".then((texts) => done(texts.some((text) => text.includes('./monitoring-'))), (e) => done(String(e)));",
    );
    assert.equal(imported, true);
    assert.deepEqual(await world.app.execute('return window.__violations;'), []);
  });

  test('settings save the e-mail notification preferences', async () => {
    await page.click('Settings');
    await page.waitFor('the settings tabs', 'return !!document.querySelector(".settings-tabs");');
    await page.click('Notifications', '.settings-tabs');
    await page.waitFor('the switches', 'return [...document.querySelectorAll("[role=switch]")].some((s) => !s.disabled);');
    await screens.check('settings notifications');
    await page.press(
      'switch "Quorvane Intelligence findings"',
      `return [...document.querySelectorAll('[role=switch]')].find((x) => x.getAttribute('aria-label') === arguments[0]
         || (x.labels && [...x.labels].some((l) => l.textContent.includes(arguments[0])))) ?? null;`,
      'Quorvane Intelligence findings',
    );
    await page.waitForText('Email preferences saved. In-app notifications stay on.');
    assert.deepEqual((await world.service.control('state')).preferences, { changes: true, intelligence: true });
  });

  test('sign-out returns to the sign-in screen', async () => {
    await page.click('My Account', '.settings-tabs');
    await screens.check('settings account');
    await page.click('Sign out');
    await page.waitForText('Quorvane remembers.');
    await page.waitFor('the sign-in button', 'return [...document.querySelectorAll("button")].some((b) => b.textContent.trim() === "Sign in");');
    assert.equal(await world.keyring.lookup(SAVED_SIGN_IN), null);
  });
});

describe('monitored pages, capture history, geographic capture and monitoring activity', { skip: SKIP ?? false, timeout: 300_000 }, () => {
  let world;
  before(async () => {
    world = await startWorld();
  });
  after(async () => {
    if (world) await stopWorld(world);
  });

  const run = (script, ...args) => world.app.execute(script, ...args);
  async function waitFor(description, script, ...args) {
    const end = Date.now() + 45000;
    for (;;) {
      if (await run(script, ...args)) return;
      if (Date.now() > end) {
        await world.app.screenshot(`monitoring-timeout`);
        assert.fail(`timed out waiting for ${description}; page text: ${String(await run('return document.body.innerText;')).slice(0, 600)}`);
      }
      await new Promise((r) => setTimeout(r, 150));
    }
  }
  const waitForText = (text) => waitFor(`"${text}"`, 'return document.body.innerText.includes(arguments[0]);', text);
  const page = pageDriver(() => world);
  const screens = screenChecks(() => world.app);
  afterEach((t) => screens.assertClean(t));
  const press = (name, scope) => page.click(name, scope);
  const search = (text) => page.retype('input[type=search]', text);
  const rowTitles = () => run('return [...document.querySelectorAll(".monitor-row .monitor-title strong")].map((e) => e.textContent);');
  // Picks the option whose value is value in the select that the label names.
  const selectByLabel = (label, value) =>
    page.pickOption(
      `option ${value} under "${label}"`,
      `const [label, value] = arguments;
       const l = [...document.querySelectorAll('label')].find((x) => x.textContent.trim() === label);
       const select = l && document.getElementById(l.htmlFor);
       return (select && [...select.options].find((o) => o.value === value)) ?? null;`,
      label,
      value,
    );

  test('Monitored Pages: search, lists, pause and resume through the confirmation', async () => {
    await waitForText('Quorvane remembers.');
    await press('Sign in');
    await waitFor('the frame', 'return !!document.querySelector(".notification-button");');
    await press('Monitored Pages', '.sidebar');
    await waitFor('the rows', 'return document.querySelectorAll(".monitor-row").length > 0;');
    await waitForText('8 active');
    await screens.check('monitored pages');
    await search('lumen');
    await waitFor('the search', 'return [...document.querySelectorAll(".monitor-row")].every((r) => r.textContent.includes("Lumen"));');
    assert.equal((await rowTitles()).length, 4);
    await search('');
    await press('Paused 2');
    await waitFor('the paused list', 'return document.querySelectorAll(".monitor-row").length === 2;');
    await press('Active 8');
    await waitFor('the active list', 'return document.querySelectorAll(".monitor-row").length === 8;');

    await search('northwind-analytics.example/pricing');
    await waitFor('one row', 'return document.querySelectorAll(".monitor-row").length === 1;');
    await world.app.settle();
    await world.app.screenshot('monitoring-pages');
    await press('Actions for Pricing');
    await screens.check('row menu', { opened: '[role=menu]' });
    await press('Pause', '[role=menu]');
    await screens.check('pause prompt', { opened: '[role=dialog]' });
    await press('Pause', '[role=dialog]');
    await waitForText('Monitoring paused. History remains available.');
    await waitForText('7 active');
    await press('Paused 3');
    await waitFor('the paused row', 'return document.querySelectorAll(".monitor-row").length === 1;');
    await press('Actions for Pricing');
    await press('Resume', '[role=menu]');
    await press('Resume', '[role=dialog]');
    await waitForText('Monitoring resumed.');
    await waitForText('8 active');
    const calls = (await world.service.requests()).filter((r) => r.method === 'POST' && r.path.includes('/monitors/'));
    assert.deepEqual(calls.map((r) => r.path.split('/').pop()), ['pause', 'resume']);
  });

  test('Capture History lists the captures and saves one evidence file', async () => {
    await press('Active 8');
    await waitFor('the row', 'return document.querySelectorAll(".monitor-row").length === 1;');
    await press('Pricing', '.monitor-row');
    await waitFor('the captures', 'return document.querySelectorAll(".capture-row").length > 0;');
    await world.app.settle();
    await world.app.screenshot('monitoring-capture-history');
    await screens.check('capture history', { opened: '.capture-history' });
    await page.press(
      'standard capture with evidence',
      `const row = [...document.querySelectorAll('.capture-row')].find((r) => r.textContent.includes('Standard') && r.querySelector('.evidence-actions button'));
       return (row && [...row.querySelectorAll('button')].find((b) => b.textContent === 'Rendered text')) ?? null;`,
    );
    const saved = join(world.home, 'Downloads', 'capture.txt');
    const end = Date.now() + 20000;
    while (!existsSync(saved)) {
      assert.ok(Date.now() < end, 'capture.txt was not saved');
      await new Promise((r) => setTimeout(r, 150));
    }
    assert.match(readFileSync(saved, 'utf8'), /Northwind/);
    assert.equal(await run('return document.querySelector(".capture-history [role=alert]");'), null);
    await press('Close Capture History');
  });

  test('the geographic panel queues a capture that completes by polling', async () => {
    await press('Actions for Pricing');
    await press('Geographic Capture', '[role=menu]');
    await waitForText('Capture from selected country');
    await waitFor('the countries', 'return !!document.querySelector(".geographic-panel select option");');
    await selectByLabel('Capture from', 'DE');
    await press('Capture from selected country', '.geographic-panel');
    await waitForText('Capture from Germany queued.');
    await waitFor(
      'the capture to complete',
      'return [...document.querySelectorAll(".geographic-results > li")].some((li) => li.textContent.startsWith("Germany · completed"));',
    );
    await world.app.settle();
    await world.app.screenshot('monitoring-geographic');
    await screens.check('geographic capture', { opened: '.geographic-panel' });
    await press('Close Geographic Capture');
  });

  test('Monitoring Activity pages through the attempts with a filter', async () => {
    await press('Monitoring Activity', '.sidebar');
    await waitFor('the attempts', 'return document.querySelectorAll(".attempt-row").length === 25;');
    await world.service.clearRequests();
    await selectByLabel('Trigger', 'scheduled');
    await waitFor('the filtered attempts', 'return [...document.querySelectorAll(".attempt-summary")].every((s) => s.textContent.includes("Scheduled"));');
    await press('Next');
    await waitFor('the second page', 'return !document.querySelector(".pager button").disabled;');
    const paths = (await world.service.requests()).filter((r) => r.path.startsWith('/v1/monitoring/attempts')).map((r) => r.path);
    assert.ok(paths.includes('/v1/monitoring/attempts?trigger=scheduled&limit=25&offset=25'), paths.join('\n'));
    await world.app.settle();
    await world.app.screenshot('monitoring-activity');
    await screens.check('monitoring activity');
  });
});

// The window stays live while a browser sign-in waits for a user who never comes back.
describe('a browser sign-in that has not come back', { skip: SKIP ?? false, timeout: 240_000 }, () => {
  let world;
  let statusDir;
  before(async () => {
    statusDir = mkdtempSync(join(tmpdir(), 'quorvane-status-'));
    world = await startWorld({ statusFile: join(statusDir, 'status') });
  });
  after(async () => {
    if (world) await stopWorld(world);
    rmSync(statusDir, { recursive: true, force: true });
  });

  test('the window answers and shows the busy label, and closing it ends the process', async () => {
    const { app, home } = world;
    const page = pageDriver(() => world);
    writeFileSync(join(home, 'browser-idle'), '');
    await page.waitForText('Quorvane remembers.');
    await page.click('Sign in');
    const log = join(home, 'browser.log');
    const end = Date.now() + 20000;
    while (!(existsSync(log) && readFileSync(log, 'utf8').includes('"idle"')) && Date.now() < end) {
      await new Promise((r) => setTimeout(r, 100));
    }
    assert.ok(existsSync(log) && readFileSync(log, 'utf8').includes('"idle"'), 'the browser was never asked to open');

    // A script through the driver needs the window's event loop: it must not wait for the sign-in.
    const noAnswer = new Promise((r) => setTimeout(() => r('no answer while the sign-in waits'), 10000));
    assert.equal(await Promise.race([app.execute('return 6 * 7;'), noAnswer]), 42);
    await page.waitFor(
      'the busy label',
      'return [...document.querySelectorAll("button")].some((b) => b.textContent.trim() === "Signing in…" && b.disabled);',
    );
    await app.settle();
    await app.screenshot('flows-sign-in-waiting');

    await app.execute('setTimeout(() => window.close(), 50); return true;');
    const statusFile = join(statusDir, 'status');
    const closed = Date.now() + 15000;
    while (!existsSync(statusFile) && Date.now() < closed) await new Promise((r) => setTimeout(r, 100));
    assert.equal(readFileSync(statusFile, 'utf8').trim(), '0');
  });
});
