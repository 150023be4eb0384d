// What page script cannot reach in a real WebKitGTK view: downloads that WebKit would start on its
// own, and the key that ties bridge calls to the application's page.
import assert from 'node:assert/strict';
import { readdirSync } from 'node:fs';
import { createServer } from 'node:http';
import { join } from 'node:path';
import { after, before, describe, test } from 'node:test';
import { PAGE_URL, skipWithoutDriver, startSession } from './harness.mjs';

// Every file under `dir`, at any depth.
function filesUnder(dir) {
  const found = [];
  for (const entry of readdirSync(dir, { withFileTypes: true, recursive: true })) {
    if (entry.isFile()) found.push({ name: entry.name, path: join(entry.parentPath ?? entry.path, entry.name) });
  }
  return found;
}

describe('what the page cannot reach', { skip: skipWithoutDriver() }, () => {
  let app;
  let server;
  let loopback;

  before(async () => {
    server = createServer((req, res) => {
      res.writeHead(200, {
        'content-type': 'application/octet-stream',
        'content-disposition': 'attachment; filename="e2e-attachment.bin"',
      });
      res.end('attachment body');
    });
    await new Promise((r) => server.listen(0, '127.0.0.1', r));
    loopback = `http://127.0.0.1:${server.address().port}/e2e-attachment.bin`;
    app = await startSession({ env: { QUORVANE_API_BASE_URL: 'http://127.0.0.1:9/' } });
    await app.setTimeouts({ script: 20000 });
    await app.waitForPage();
  });

  after(async () => {
    if (app) await app.end().catch(() => {});
    if (server) server.close();
  });

  test('downloads that WebKit would start itself write nothing and leave the page in place', async () => {
    // The links are pressed by a script on purpose: what the page's own script can start is what
    // this suite is about, not what a person can reach.
    const ways = {
      'a link with a download attribute': `const a = document.createElement('a');
        a.href = '/index.html'; a.download = 'e2e-link.html'; document.body.append(a); a.click();`,
      'a blob link with a download attribute': `const a = document.createElement('a');
        a.href = URL.createObjectURL(new Blob(['blob body'])); a.download = 'e2e-blob.txt';
        document.body.append(a); a.click();`,
      'a navigation to an attachment': `location.href = ${JSON.stringify(loopback)};`,
    };
    for (const [way, script] of Object.entries(ways)) {
      await app.execute(`window.__e2eMarker = 'still here'; ${script} return true;`);
      await new Promise((r) => setTimeout(r, 1500));
      assert.equal(await app.currentUrl(), PAGE_URL, way);
      assert.equal(await app.execute('return window.__e2eMarker'), 'still here', way);
    }
    const written = filesUnder(app.home)
      .filter((file) => /^e2e-|\.wkdownload$/.test(file.name))
      .map((file) => file.path);
    assert.deepEqual(written, []);
  });

  test('the caller key is in no function source, hook or prototype the page can reach', async () => {
    const seen = await app.executeAsync(`const done = arguments[0];
      const texts = [];
      const note = (value) => texts.push(String(value));
      const bridge = window.__QUORVANE__;
      note(String(bridge.invoke));
      note(String(bridge.listen));
      note(String(window.__QUORVANE_EVENT__));
      // Hooks in place while the call is made (the message is built synchronously), then gone
      // again so that the driver's own scripts are not disturbed.
      Object.prototype.toJSON = function () {
        note(Object.keys(this).join());
        note(Object.values(this).map((v) => (typeof v === 'string' ? v : typeof v)).join());
        return this;
      };
      Object.defineProperty(Object.prototype, 'key', { set(v) { note(v); }, get() { return undefined; }, configurable: true });
      const args = { get probe() { note(new Error().stack); return 1; } };
      let call;
      try {
        call = bridge.invoke('desktop_config', args);
      } finally {
        delete Object.prototype.toJSON;
        delete Object.prototype.key;
      }
      call.then((value) => done({ texts, answered: typeof value }), (error) => done({ texts, error: String(error) }));`);
    assert.equal(seen.answered, 'object', JSON.stringify(seen).slice(0, 500));
    assert.ok(seen.texts.length >= 3);
    for (const text of seen.texts) assert.doesNotMatch(text, /[0-9a-f]{64}/);
  });
});
