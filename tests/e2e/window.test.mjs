// The main window in a real WebKitGTK view: embedded page, policy, bridge and navigation guard.
import assert from 'node:assert/strict';
import { spawnSync } from 'node:child_process';
import { existsSync, mkdtempSync, readFileSync, rmSync } from 'node:fs';
import { createServer } from 'node:http';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { after, before, describe, test } from 'node:test';
import { PAGE_URL, appBinary, driverLogTail, skipWithoutDriver, startSession } from './harness.mjs';

const nonceOf = (policy, directive) => {
  const part = policy.split('; ').find((d) => d.startsWith(`${directive} `)) ?? '';
  return /'nonce-([^']+)'/.exec(part)?.[1];
};

describe('main window', { skip: skipWithoutDriver() }, () => {
  let app;

  before(async () => {
    // No service is needed: the page only has to start.
    app = await startSession({ env: { QUORVANE_API_BASE_URL: 'http://127.0.0.1:9/' } });
    await app.setTimeouts({ script: 20000 });
    await app.waitForPage();
  });

  after(async () => {
    if (app) {
      await app.screenshot('window-final').catch(() => {});
      await app.end();
    }
  });

  test('the page comes from the embedded files, with the bridge in place', async () => {
    assert.equal(await app.currentUrl(), PAGE_URL);
    // The entry script and the modules the document preloads for it.
    const page = await app.executeAsync(`const done = arguments[0];
      const sources = [...document.querySelectorAll('script[type=module], link[rel=modulepreload]')]
        .map((element) => element.src || element.href);
      Promise.all(sources.map((src) => fetch(src).then(async (res) => ({
        src, status: res.status, type: res.headers.get('content-type'), size: (await res.text()).length }))))
        .then((scripts) => done({ scripts, desktop: window.__QUORVANE_DESKTOP__,
          root: !!document.getElementById('root') }), (e) => done({ error: String(e) }));`);
    assert.ok(Array.isArray(page.scripts), JSON.stringify(page));
    assert.match(page.scripts[0].src, /^quorvane:\/\/localhost\/assets\/index-[\w-]+\.js$/);
    for (const script of page.scripts) {
      assert.equal(script.status, 200, script.src);
      assert.equal(script.type, 'text/javascript', script.src);
    }
    assert.ok(page.scripts.reduce((total, script) => total + script.size, 0) > 100_000);
    assert.equal(page.desktop, true);
    assert.equal(page.root, true);
    await app.screenshot('window-loaded');
  });

  test('every document load gets the policy with fresh nonces', async () => {
    const loads = await app.executeAsync(`const done = arguments[0];
      const load = () => fetch('/index.html').then(async (res) => ({
        policy: res.headers.get('content-security-policy'), body: await res.text() }));
      Promise.all([load(), load()]).then(done, (e) => done({ error: String(e) }));`);
    assert.ok(Array.isArray(loads), JSON.stringify(loads));
    const [first, second] = loads;
    for (const load of loads) {
      assert.ok(load.policy, 'policy header present');
      assert.ok(load.policy.startsWith("default-src 'self'; connect-src 'self'"), load.policy);
      assert.doesNotMatch(load.body, /__QUORVANE_(SCRIPT|STYLE)_NONCE__/);
      const styleNonce = nonceOf(load.policy, 'style-src');
      assert.ok(styleNonce && load.body.includes(`nonce="${styleNonce}"`), 'style nonce in the document');
      const scriptNonce = nonceOf(load.policy, 'script-src');
      assert.ok(scriptNonce, 'script nonce in the policy');
      if (load.body.includes('cdn.orvelline.com')) assert.ok(load.body.includes(`nonce="${scriptNonce}"`));
    }
    assert.notEqual(nonceOf(first.policy, 'style-src'), nonceOf(second.policy, 'style-src'));
    assert.notEqual(nonceOf(first.policy, 'script-src'), nonceOf(second.policy, 'script-src'));
  });

  test('an https image is blocked by the policy and a blob image is shown', async () => {
    const result = await app.executeAsync(`const done = arguments[0];
      const out = {};
      const blocked = new Promise((resolve) => {
        document.addEventListener('securitypolicyviolation', (e) => {
          if (e.blockedURI.includes('example.invalid')) resolve(e.violatedDirective);
        });
      });
      const https = new Image();
      const httpsDone = new Promise((resolve) => { https.onload = () => resolve('loaded'); https.onerror = () => resolve('error'); });
      https.src = 'https://example.invalid/picture.png';
      const canvas = document.createElement('canvas');
      canvas.width = 3; canvas.height = 2;
      canvas.getContext('2d').fillRect(0, 0, 3, 2);
      canvas.toBlob((blob) => {
        const img = new Image();
        img.onload = async () => {
          out.blob = [img.naturalWidth, img.naturalHeight];
          out.https = await httpsDone;
          out.directive = await Promise.race([blocked, new Promise((r) => setTimeout(r, 3000, 'none'))]);
          done(out);
        };
        img.onerror = () => done({ blob: 'error' });
        img.src = URL.createObjectURL(blob);
      }, 'image/png');`);
    assert.deepEqual(result.blob, [3, 2]);
    assert.equal(result.https, 'error');
    assert.match(result.directive, /^img-src/);
  });

  test('commands answer through the bridge; unknown ones reject with a string', async () => {
    const config = await app.invoke('desktop_config');
    assert.equal(config.rejected, undefined, JSON.stringify(config));
    assert.equal(typeof config.value, 'object');
    assert.ok('apiBaseUrl' in config.value, JSON.stringify(config.value));

    const unknown = await app.invoke('no_such_command');
    assert.equal(unknown.type, 'string');
    assert.match(unknown.rejected, /no_such_command/);

    const title = await app.invoke('plugin:window|title');
    assert.equal(title.value, 'Quorvane');
    const setTitle = await app.invoke('plugin:window|set_title', { title: 'x' });
    assert.equal(setTitle.type, 'string');
    assert.match(setTitle.rejected, /not allowed/);
  });

  test('events reach a listener until it unlistens', async () => {
    const result = await app.executeAsync(`const done = arguments[0];
      const seen = [];
      window.__QUORVANE__.listen('e2e-ping', (event) => seen.push(event.payload)).then(async (unlisten) => {
        await window.__QUORVANE__.invoke('plugin:event|emit', { event: 'e2e-ping', payload: { n: 1 } });
        await new Promise((r) => setTimeout(r, 200));
        await unlisten();
        await window.__QUORVANE__.invoke('plugin:event|emit', { event: 'e2e-ping', payload: { n: 2 } });
        await new Promise((r) => setTimeout(r, 200));
        done(seen);
      }, (e) => done({ error: String(e) }));`);
    assert.deepEqual(result, [{ n: 1 }]);
  });

  test('after a reload, events reach only the new page and only listeners of their name', async () => {
    // The old page listens to "a" with its first handler; the new page numbers its handlers from
    // 1 again and listens to "b".
    const first = await app.executeAsync(`const done = arguments[0];
      window.__QUORVANE__.listen('e2e-a', () => {}).then(() => done('listening'), (e) => done(String(e)));`);
    assert.equal(first, 'listening');
    await app.navigate(PAGE_URL);
    await app.waitForPage();
    const seen = await app.executeAsync(`const done = arguments[0];
      const seen = [];
      window.__QUORVANE__.listen('e2e-b', (event) => seen.push(event.event)).then(async () => {
        await window.__QUORVANE__.invoke('plugin:event|emit', { event: 'e2e-a' });
        await window.__QUORVANE__.invoke('plugin:event|emit', { event: 'e2e-b' });
        await new Promise((r) => setTimeout(r, 300));
        done(seen);
      }, (e) => done({ error: String(e) }));`);
    assert.deepEqual(seen, ['e2e-b']);
  });

  test('long calls and long answers cross whole; calls past the longest are refused', async () => {
    const result = await app.executeAsync(`const done = arguments[0];
      // A path of about 5 million characters (far longer than a message: it crosses as a shared
      // file, and so does its answer), with characters of two UTF-16 units here and there,
      // answered with itself.
      const part = 'x'.repeat(999) + '\\u00e9' + 'y'.repeat(1000) + '\\u{1F600}';
      const path = '/' + part.repeat(2500);
      const bridge = window.__QUORVANE__;
      (async () => {
        const started = performance.now();
        const answer = await bridge.invoke('plugin:path|normalize', { path });
        const roundTrip = performance.now() - started;
        const tooLong = await bridge.invoke('save_download',
          { filename: 'x', bodyBase64: 'A'.repeat(46 * 1024 * 1024) }).catch((e) => e);
        // Straight to the transport, without the bridge's key: refused before it is read.
        const direct = await window.__QUORVANE_TRANSPORT__('0'.repeat(64), 'x'.repeat(50e6));
        done({ same: answer === path, length: answer.length, roundTrip, tooLong, direct });
      })().catch((e) => done({ error: String(e) }));`);
    assert.equal(result.same, true, JSON.stringify({ ...result, roundTrip: undefined }));
    assert.equal(result.tooLong, 'The command message could not be read.');
    assert.equal(result.direct, '{"err":"Commands are answered only for the application\'s own page."}');
  });

  test('a navigation to another origin leaves the page where it is', async () => {
    await app.execute(`window.__e2eMarker = 'still here'; location.href = 'https://example.invalid/';`);
    await new Promise((r) => setTimeout(r, 1000));
    assert.equal(await app.execute('return window.__e2eMarker'), 'still here');
    assert.equal(await app.currentUrl(), PAGE_URL);
    const opened = await app.execute(`return window.open('https://example.invalid/') === null`);
    assert.equal(opened, true);
  });
});

describe('process life', { skip: skipWithoutDriver() }, () => {
  test('closing the main window ends the process with status 0', async () => {
    const dir = mkdtempSync(join(tmpdir(), 'quorvane-status-'));
    const statusFile = join(dir, 'status');
    const app = await startSession({ statusFile });
    try {
      await app.waitForPage();
      await app.execute('setTimeout(() => window.close(), 50); return true');
      const end = Date.now() + 15000;
      while (!existsSync(statusFile) && Date.now() < end) await new Promise((r) => setTimeout(r, 100));
      assert.equal(readFileSync(statusFile, 'utf8').trim(), '0');
    } finally {
      await app.end().catch(() => {});
      rmSync(dir, { recursive: true, force: true });
    }
  });

  test('without a display the start fails with the report and no window', () => {
    const env = { ...process.env, HOME: tmpdir() };
    // Without the runtime folder a Wayland client cannot find the desktop's default socket either.
    for (const name of ['DISPLAY', 'WAYLAND_DISPLAY', 'XDG_RUNTIME_DIR']) delete env[name];
    const run = spawnSync(appBinary(), [], { env, encoding: 'utf8', timeout: 20000 });
    assert.notEqual(run.status, 0);
    assert.match(run.stderr, /^Quorvane failed to start: .+/m);
  });

  test('a session whose app fails to start ends within its bound, with what the app printed', async () => {
    const started = Date.now();
    await assert.rejects(
      startSession({ unset: ['DISPLAY', 'WAYLAND_DISPLAY', 'XDG_RUNTIME_DIR'], startTimeout: 10_000 }),
      (error) => {
        assert.match(error.message, /did not start within 10 s/);
        assert.match(error.message, /^Quorvane failed to start: .+/m);
        return true;
      },
    );
    assert.ok(Date.now() - started < 20_000);
  });

  test("the failure tail leaves out GTK's warnings about a headless compositor's missing seat", () => {
    const seat = (program) => `\n(${program}:4242): Gdk-CRITICAL **: 13:28:52.462: gdk_seat_get_keyboard: assertion 'GDK_IS_SEAT (seat)' failed\n`;
    const log = ['driver started', seat('quorvane-desktop'), 'Quorvane failed to start: no display', seat('WebKitWebProcess'), ''].join('\n');
    assert.equal(driverLogTail(log), 'driver started\nQuorvane failed to start: no display');
    assert.equal(driverLogTail(log, 1), 'Quorvane failed to start: no display');
  });
});

describe('documents and storage', { skip: skipWithoutDriver() }, () => {
  test('a loopback page the guard admits gets no command answered; storage lives in the data folder', async () => {
    const server = createServer((req, res) => {
      res.writeHead(200, { 'content-type': 'text/html' });
      res.end('<!doctype html><title>loopback</title><p>loopback page</p>');
    });
    await new Promise((r) => server.listen(0, '127.0.0.1', r));
    const app = await startSession();
    try {
      await app.waitForPage();
      await app.execute(`localStorage.setItem('e2e-key', 'kept'); return true`);
      await new Promise((r) => setTimeout(r, 1500)); // storage reaches disk within about 0.5 s
      const dataFolder = join(app.home, 'AppData', 'Roaming', 'io.quorvane.app');
      assert.ok(existsSync(join(dataFolder, 'webview')), 'web view data under the data folder');
      assert.ok(!existsSync(join(app.home, '.local', 'share', 'quorvane-desktop')));

      const loopback = `http://127.0.0.1:${server.address().port}/`;
      await app.execute(`location.href = arguments[0]; return true`, [loopback]);
      await app.waitFor(`return location.href === ${JSON.stringify(loopback)} && document.readyState === 'complete'`);
      // The bridge is not injected here, and a call straight to the transport lacks the caller
      // key that only the application's own page holds.
      const seen = await app.executeAsync(
        `const done = arguments[0];
         const bridge = typeof window.__QUORVANE__;
         window.__QUORVANE_TRANSPORT__('0'.repeat(64), JSON.stringify({ cmd: 'desktop_config', args: {} }))
           .then((text) => done({ bridge, text }), (error) => done({ bridge, error: String(error) }));`,
      );
      assert.equal(seen.bridge, 'undefined', JSON.stringify(seen));
      assert.match(seen.text, /only for the application's own page/, JSON.stringify(seen));
    } finally {
      await app.end().catch(() => {});
      server.close();
    }
  });
});
