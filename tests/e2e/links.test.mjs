// Links in a real window whose browser launcher never returns, as xdg-open does outside a desktop
// session when it runs the browser in the foreground: each link is answered once its hand-over
// time has passed, the launchers that run on hold no descriptor of the app's, and each is reaped
// when it ends.
import assert from 'node:assert/strict';
import { chmodSync, existsSync, mkdtempSync, readdirSync, readFileSync, readlinkSync, rmSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { after, before, describe, test } from 'node:test';
import { skipWithoutDriver, startSession, waitUntil } from './harness.mjs';
import { openFiles, sessionProcesses } from './processes.mjs';

// The launcher's bound on links still inside their hand-over.
const WAVE = 16;
const WAVES = 2;

// The launchers `pid` started, by state: running ones and ended ones not yet reaped.
function launchers(pid) {
  const found = { running: 0, zombies: 0 };
  for (const name of readdirSync('/proc')) {
    if (!/^\d+$/.test(name)) continue;
    let stat;
    try {
      stat = readFileSync(`/proc/${name}/stat`, 'latin1');
    } catch {
      continue;
    }
    const command = stat.slice(stat.indexOf('(') + 1, stat.lastIndexOf(')'));
    const [state, parent] = stat.slice(stat.lastIndexOf(')') + 2).split(' ');
    if (Number(parent) !== pid || command !== 'xdg-open') continue;
    if (state === 'Z') found.zombies += 1;
    else found.running += 1;
  }
  return found;
}

// Process descriptors `pid` holds: a launcher's is one, and WebKit holds a few for its own
// processes. The app's other descriptors come and go (WebKit opens its memory monitor's files
// some seconds after it starts).
function processDescriptors(pid) {
  return readdirSync(`/proc/${pid}/fd`).filter((fd) => {
    try {
      return readlinkSync(`/proc/${pid}/fd/${fd}`) === 'anon_inode:[pidfd]';
    } catch {
      return false;
    }
  }).length;
}

describe('links whose launcher never returns', { skip: skipWithoutDriver(), timeout: 120_000 }, () => {
  let app;
  let dir;

  before(async () => {
    dir = mkdtempSync(join(tmpdir(), 'quorvane-links-'));
    // Runs until the test lets it go.
    writeFileSync(join(dir, 'xdg-open'), `#!/bin/sh\nwhile [ ! -e '${join(dir, 'release')}' ]; do sleep 0.1; done\n`);
    chmodSync(join(dir, 'xdg-open'), 0o755);
    app = await startSession({ path: [dir] });
    await app.setTimeouts({ script: 60_000 });
    await app.waitForPage();
  });

  after(async () => {
    if (dir && !existsSync(join(dir, 'release'))) writeFileSync(join(dir, 'release'), '');
    if (app) await app.end().catch(() => {});
    if (dir) rmSync(dir, { recursive: true, force: true });
  });

  test('are each answered, hold no descriptor while their launchers run on, and are reaped', async () => {
    const { app: pid } = sessionProcesses(app.home);
    const before = { files: openFiles(pid), processes: processDescriptors(pid) };
    for (let wave = 0; wave < WAVES; wave += 1) {
      const answers = await app.executeAsync(
        `const [count, done] = arguments;
         Promise.allSettled(Array.from({ length: count }, (_, i) =>
           window.__QUORVANE__.invoke('open_external', { url: 'https://example.com/' + i })))
           .then((settled) => done(settled.map((s) => s.status === 'fulfilled' ? s.value : 'refused: ' + s.reason)));`,
        [WAVE],
      );
      assert.deepEqual(answers, Array(WAVE).fill(null), `wave ${wave}`);
    }
    assert.equal(launchers(pid).running, WAVE * WAVES);
    const beside = { files: openFiles(pid), processes: processDescriptors(pid) };
    console.log(
      `the app's open files: ${before.files} before the links, ${beside.files} beside their ${WAVE * WAVES} launchers; ` +
        `process descriptors: ${before.processes} before, ${beside.processes} beside them`,
    );
    assert.equal(beside.processes, before.processes, 'the launchers that answered hold process descriptors');

    writeFileSync(join(dir, 'release'), '');
    await waitUntil('the launchers to end and be reaped', () => {
      const now = launchers(pid);
      return now.running === 0 && now.zombies === 0;
    });
  });
});
