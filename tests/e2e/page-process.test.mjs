// The page's web process in a real window: bursts of long calls and answers stay within the
// usual limit of open files of a desktop session, and a web process that ends is replaced.
import assert from 'node:assert/strict';
import { createServer } from 'node:http';
import { after, before, describe, test } from 'node:test';
import { skipWithoutDriver, startSession, waitUntil } from './harness.mjs';
import { limitOpenFiles, sampleOpenFiles, sessionProcesses } from './processes.mjs';
import { SKIP, pageDriver, startWorld, stopWorld } from './world.mjs';

// The usual soft limit of open files in a desktop session.
const DESKTOP_OPEN_FILES = 1024;


describe('the page channel under bursts', { skip: skipWithoutDriver(), timeout: 300_000 }, () => {
  let app;
  let server;
  let base;
  const ANSWER_BYTES = 133 * 1024;

  before(async () => {
    // An API that answers every request with a body of ANSWER_BYTES: each answer crosses back in
    // a shared file.
    const body = JSON.stringify({ items: 'y'.repeat(ANSWER_BYTES - 12) });
    assert.equal(body.length, ANSWER_BYTES);
    server = createServer((req, res) => {
      res.writeHead(200, { 'content-type': 'application/json' });
      res.end(body);
    });
    server.maxConnections = 4096;
    await new Promise((r) => server.listen(0, '127.0.0.1', 4096, r));
    base = `http://127.0.0.1:${server.address().port}/`;
    app = await startSession({ env: { QUORVANE_API_BASE_URL: base } });
    await app.setTimeouts({ script: 240_000 });
    await app.waitForPage();
  });

  after(async () => {
    if (app) await app.end().catch(() => {});
    if (server) server.close();
  });

  // Each burst is sent at once from the page, every call awaited; the answer check runs in the
  // page so only a summary crosses back to the test.
  const bursts = [
    {
      name: '2,000 calls of 100 KB, each answered with 100 KB',
      script: `const [count, done] = arguments;
        const bridge = window.__QUORVANE__;
        const tail = 'x'.repeat(100_000);
        Promise.allSettled(Array.from({ length: count }, (_, i) =>
          bridge.invoke('plugin:path|resolve_directory', { directory: 'home', path: 'p' + i + tail })
            .then((answer) => answer.endsWith('/p' + i + tail))))
          .then((settled) => done({
            answered: settled.filter((s) => s.status === 'fulfilled' && s.value === true).length,
            first: settled.find((s) => s.status !== 'fulfilled' || s.value !== true) ?? null }));`,
      count: 2000,
    },
    {
      name: '1,000 API requests, each answered with 133 KB',
      script: `const [count, done] = arguments;
        const bridge = window.__QUORVANE__;
        const url = ${'`${document.__e2eBase}v1/big`'};
        Promise.allSettled(Array.from({ length: count }, () =>
          bridge.invoke('api_request', { request: { method: 'GET', url, headers: [], body: null } })
            .then((answer) => answer.status === 200 && atob(answer.bodyBase64).length === ${ANSWER_BYTES})))
          .then((settled) => done({
            answered: settled.filter((s) => s.status === 'fulfilled' && s.value === true).length,
            first: settled.find((s) => s.status !== 'fulfilled' || s.value !== true) ?? null }));`,
      count: 1000,
    },
  ];

  for (const burst of bursts) {
    test(`${burst.name}: every call is answered within the limit of open files`, async () => {
      const before = sessionProcesses(app.home);
      assert.ok(before.app && before.web.length === 1, JSON.stringify(before));
      const [webProcess] = before.web;
      for (const pid of [before.app, webProcess]) limitOpenFiles(pid, DESKTOP_OPEN_FILES);
      await app.execute('document.__e2eBase = arguments[0]; return true;', [base]);

      const sampling = sampleOpenFiles([before.app, webProcess]);
      // The figures are printed whatever happens: they tell how close a failing burst came.
      let peaks;
      const result = await app.executeAsync(burst.script, [burst.count]).finally(() => {
        peaks = sampling.stop();
        console.log(`${burst.name}: peak open files: app ${peaks[before.app]}, web process ${peaks[webProcess]} (limit ${DESKTOP_OPEN_FILES})`);
      });

      assert.equal(result.answered, burst.count, JSON.stringify(result.first));
      // The same web process answered them all and still runs the page.
      assert.deepEqual(sessionProcesses(app.home).web, [webProcess]);
      assert.equal((await app.invoke('plugin:window|title')).value, 'Quorvane');
      // Well below the limit: the rest of a session's files (its fonts, its sockets) fit too.
      for (const pid of [before.app, webProcess]) assert.ok(peaks[pid] < DESKTOP_OPEN_FILES / 2, JSON.stringify(peaks));
    });
  }
});

describe('a web process that ends', { skip: SKIP ?? false, timeout: 240_000 }, () => {
  let world;
  const page = pageDriver(() => world);

  before(async () => {
    world = await startWorld();
    await page.click('Sign in');
    await page.waitFor("the bell", "return !!document.querySelector(\".notification-button\");");
  });

  after(async () => {
    if (world) await stopWorld(world);
  });

  const appHome = () => world.home;

  // WebDriver ends its session when the page's process ends, so from the first end on the test
  // watches the processes and what reaches the service instead of the page.
  test('is replaced: the page starts again signed in and asks the service for its data, again and again', async () => {
    for (const round of [1, 2]) {
      const { app, web } = sessionProcesses(appHome());
      assert.equal(web.length, 1, `round ${round}: ${JSON.stringify(web)}`);
      process.kill(web[0], 'SIGKILL');
      await waitUntil(`a new web process (round ${round})`, () => {
        const now = sessionProcesses(appHome()).web;
        return now.length === 1 && now[0] !== web[0];
      });
      // Only now, and a little later: a poll the ended page had handed to the shell just before
      // it ended still reaches the service after the kill, and would pass for the new page's
      // before that page has even loaded. The next round would then end a process a few
      // milliseconds old, which the engine answers by aborting the whole app.
      await new Promise((r) => setTimeout(r, 500));
      await world.service.clearRequests();
      // The new page asks for its data with the saved sign-in's token (the screen it shows polls
      // every few seconds, so a first request missed by the clearing is followed by another).
      const asked = await waitUntil(`the new page's request to the service (round ${round})`, async () =>
        (await world.service.requests()).find((r) => r.path.startsWith('/v1/') && /^Bearer \S+$/.test(r.headers.authorization ?? '')));
      assert.ok(asked);
      assert.equal(sessionProcesses(appHome()).app, app, 'the same app');
    }
  });

  test('that ends again and again is not started a third time within the minute', async () => {
    const { app, web } = sessionProcesses(appHome());
    process.kill(web[0], 'SIGKILL');
    await new Promise((r) => setTimeout(r, 3000));
    const after = sessionProcesses(appHome());
    assert.equal(after.app, app, 'the app still runs');
    assert.deepEqual(after.web, []);
  });
});
