// The page channel in a real window when the service is slow and when the app runs out of
// descriptors: a long call's place among the shared files lasts while its text crosses, not
// while its command runs, and a message the engine drops for want of descriptors never takes
// the channel with it.
import assert from 'node:assert/strict';
import { createServer } from 'node:http';
import { join } from 'node:path';
import { after, before, describe, test } from 'node:test';
import { startSession, waitUntil } from './harness.mjs';
import { startPrivateKeyring } from './keyring.mjs';
import { limitOpenFiles, openFiles, sessionProcesses } from './processes.mjs';
import { startStandInService } from './service.mjs';
import { SKIP } from './world.mjs';

const STAND_IN_BROWSER = join(import.meta.dirname, 'bin');
const UNREADABLE = 'The command message could not be read.';

// An API whose requests to a path under /v1/held/ wait until the test lets them go; every other
// request is answered at once, the body telling the length of what it received.
async function startHoldingService() {
  let held = [];
  let holding = true;
  let arrived = 0;
  const server = createServer((req, res) => {
    let length = 0;
    req.on('data', (chunk) => (length += chunk.length));
    req.on('end', () => {
      const answer = () => {
        res.writeHead(200, { 'content-type': 'application/json' });
        res.end(JSON.stringify({ length }));
      };
      if (!req.url.startsWith('/v1/held/')) return answer();
      arrived += 1;
      if (holding) held.push(answer);
      else answer();
    });
  });
  server.maxConnections = 4096;
  await new Promise((r) => server.listen(0, '127.0.0.1', 4096, r));
  return {
    base: `http://127.0.0.1:${server.address().port}/`,
    arrived: () => arrived,
    hold() {
      holding = true;
      arrived = 0;
    },
    release() {
      holding = false;
      for (const answer of held) answer();
      held = [];
    },
    close: () => new Promise((r) => server.close(r)),
  };
}

// Starts calls in the page and keeps their outcomes there, under `name`, so the test can look at
// them later without holding a WebDriver command open.
const START_CALLS = `const [name, calls] = arguments;
  const bridge = window.__QUORVANE__;
  const tail = 'x'.repeat(100_000);
  const outcomes = window.__outcomes ??= {};
  outcomes[name] = calls.map(() => 'pending');
  calls.forEach(([command, args, long], i) => {
    const given = long ? JSON.parse(JSON.stringify(args).replace('@LONG', tail)) : args;
    bridge.invoke(command, given).then(
      (answer) => { outcomes[name][i] = { answer }; },
      (error) => { outcomes[name][i] = { refused: error }; });
  });
  return true;`;
const OUTCOMES = 'return (window.__outcomes ?? {})[arguments[0]] ?? null;';

const longPost = (base) => ['api_request', { request: { method: 'POST', url: `${base}v1/held/x`, headers: [], body: '@LONG' } }, true];
const PROBES = [
  ['plugin:app|version', {}],
  ['desktop_config', {}],
  ['plugin:path|resolve_directory', { directory: 'home', path: 'short' }],
  ['plugin:path|resolve_directory', { directory: 'home', path: '@LONG' }, true],
];


const settled = (outcomes) => outcomes && outcomes.every((o) => o !== 'pending');

describe('the page channel with a slow service', { skip: SKIP ?? false, timeout: 300_000 }, () => {
  let service;
  let app;

  before(async () => {
    service = await startHoldingService();
    app = await startSession({ env: { QUORVANE_API_BASE_URL: service.base } });
    await app.waitForPage();
  });

  after(async () => {
    if (app) await app.end().catch(() => {});
    if (service) await service.close();
  });

  // Long calls whose service holds them, then the probes half a second later: the probes are
  // answered while every long call still waits on the service.
  const cases = [
    { name: '17 long requests', count: 17 },
    { name: '100 long requests', count: 100 },
    { name: '17 long requests, then the page reloads', count: 17, reload: true },
  ];
  for (const c of cases) {
    test(`${c.name}: the other calls are answered while the service holds them`, async () => {
      service.hold();
      await app.execute(START_CALLS, [`${c.name} slow`, Array.from({ length: c.count }, () => longPost(service.base))]);
      await new Promise((r) => setTimeout(r, 500));
      if (c.reload) {
        await app.execute('location.reload(); return true;');
        await app.waitForPage();
      }
      await app.execute(START_CALLS, [`${c.name} probes`, PROBES]);
      const probes = await waitUntil('the probes', async () => {
        const outcomes = await app.execute(OUTCOMES, [`${c.name} probes`]);
        return settled(outcomes) && outcomes;
      });
      // Answered while every request that may run at once is at the service, unanswered.
      await waitUntil('the long requests at the service', () => service.arrived() === Math.min(c.count, 64));
      assert.deepEqual(probes.map((o) => Object.keys(o)[0]), ['answer', 'answer', 'answer', 'answer'], JSON.stringify(probes).slice(0, 400));
      assert.ok(probes[3].answer.endsWith(`/${'x'.repeat(100_000)}`));

      service.release();
      if (c.reload) return;
      const slow = await waitUntil('the long requests', async () => {
        const outcomes = await app.execute(OUTCOMES, [`${c.name} slow`]);
        return settled(outcomes) && outcomes;
      }, 60_000);
      for (const outcome of slow) assert.equal(outcome.answer?.status, 200, JSON.stringify(outcome));
      assert.equal(JSON.parse(atob(slow[0].answer.bodyBase64)).length, 100_000);
    });
  }
});

describe('the page channel when the app runs out of descriptors', { skip: SKIP ?? false, timeout: 300_000 }, () => {
  const LIMIT = 80;
  let keyring;
  let identity;
  let service;
  let app;

  before(async () => {
    keyring = await startPrivateKeyring();
    identity = await startStandInService();
    service = await startHoldingService();
    app = await startSession({
      env: { ...keyring.env, ...identity.appEnv(), QUORVANE_API_BASE_URL: service.base, E2E_BROWSER_LOG: join(keyring.home, 'browser.log') },
      path: [STAND_IN_BROWSER],
    });
    await app.setTimeouts({ script: 60_000 });
    await app.waitForPage();
  });

  after(async () => {
    if (app) await app.end().catch(() => {});
    for (const part of [service, identity]) if (part) await part.close();
    if (keyring) await keyring.stop();
  });

  test('calls lost at the limit settle, and once descriptors come back every call is answered and the sign-in runs', async () => {
    const before = sessionProcesses(keyring.home);
    assert.ok(before.app && before.web.length === 1, JSON.stringify(before));
    for (const pid of [before.app, before.web[0]]) limitOpenFiles(pid, LIMIT);

    // Requests the service holds take every descriptor the app has left; the ones past the
    // limit fail at once.
    service.hold();
    const fill = Array.from({ length: 400 }, () => ['api_request', { request: { method: 'GET', url: `${service.base}v1/held/fill`, headers: [], body: null } }]);
    await app.execute(START_CALLS, ['fill', fill]);
    await waitUntil('the app at its limit', () => openFiles(before.app) >= LIMIT - 2);
    await app.execute(START_CALLS, ['at the limit', Array.from({ length: 17 }, (_, i) => ['plugin:path|resolve_directory', { directory: 'home', path: `p${i}@LONG` }, true])]);
    await new Promise((r) => setTimeout(r, 2000));

    service.release();
    await waitUntil('the held requests to end', async () => settled(await app.execute(OUTCOMES, ['fill'])), 60_000);
    console.log(`open files once the requests ended: app ${openFiles(before.app)}, web process ${openFiles(before.web[0])}`);

    // A call lost on the way is refused as unreadable, never left pending.
    const lost = await waitUntil('the calls sent at the limit', async () => {
      const outcomes = await app.execute(OUTCOMES, ['at the limit']);
      return settled(outcomes) && outcomes;
    });
    lost.forEach((outcome, i) => {
      if ('refused' in outcome) assert.equal(outcome.refused, UNREADABLE);
      else assert.ok(outcome.answer.endsWith(`/p${i}${'x'.repeat(100_000)}`), JSON.stringify(outcome).slice(0, 200));
    });
    console.log(`calls sent at the limit: ${lost.filter((o) => 'refused' in o).length} of ${lost.length} lost and refused`);

    await app.execute(START_CALLS, ['after', [...PROBES, ['api_request', { request: { method: 'GET', url: `${service.base}v1/now`, headers: [], body: null } }], ['sign_in_browser', {}]]]);
    const after = await waitUntil('the calls after the limit', async () => {
      const outcomes = await app.execute(OUTCOMES, ['after']);
      return settled(outcomes) && outcomes;
    }, 30_000);
    assert.deepEqual(after.map((o) => Object.keys(o)[0]), Array(6).fill('answer'), JSON.stringify(after).slice(0, 600));
    assert.equal(after[4].answer.status, 200);
    assert.equal(after[5].answer, null);
    const config = await app.invoke('desktop_config');
    assert.equal(config.value?.signedIn, true, JSON.stringify(config));
    assert.deepEqual(sessionProcesses(keyring.home).web, before.web, 'the same web process');
  });
});
