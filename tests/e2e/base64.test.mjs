// Every answer body reaches the page as Base64. The page decodes it with the engine's own decoder
// where there is one, and the page's unit tests run on an engine without it, so that path is
// checked here, in the window's WebKit: the decoder keeps the contract the page relies on, and the
// page takes it (its fallback through atob stays unused) while it shows an answer beyond ASCII.
import assert from 'node:assert/strict';
import { after, before, describe, test } from 'node:test';
import { pageDriver, SKIP, startWorld, stopWorld } from './world.mjs';

describe("the engine's Base64 decoder in the window", { skip: SKIP ?? false, timeout: 240_000 }, () => {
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
  const run = (script, ...args) => world.app.execute(script, ...args);

  test('gives back every byte and refuses what atob refuses', async () => {
    const everyByte = Buffer.from(Array.from({ length: 256 }, (_, i) => i));
    // [text, the bytes it stands for, or null when it must be refused]
    const cases = [
      ...[0, 1, 2, 3, 4, 255, 256].map((length) => [everyByte.subarray(0, length).toString('base64'), [...everyByte.subarray(0, length)]]),
      ['aGk', [...Buffer.from('hi')]],
      ['aGVs bG8=', [...Buffer.from('hello')]],
      ['aGVs\nbG8=', [...Buffer.from('hello')]],
      ['aGV*bG8=', null],
      ['aG=sbG8=', null],
      ['aGVsb', null],
      ['aGVsbÄ8=', null],
      ['-_-_', null],
    ];
    const seen = await run(
      `if (typeof Uint8Array.fromBase64 !== 'function') return 'no decoder';
       return arguments[0].map(([text]) => {
         try {
           return [...Uint8Array.fromBase64(text)];
         } catch {
           return null;
         }
       });`,
      cases,
    );
    assert.deepEqual(seen, cases.map(([, bytes]) => bytes));
  });

  test("the screens read the service's answers through it, text beyond ASCII intact", async () => {
    const name = 'Café Nördlich – 東京 ✓ 🚀';
    const res = await fetch(`${world.service.base}/v1/watchlists`, {
      method: 'POST',
      headers: { authorization: `Bearer ${token}`, 'content-type': 'application/json' },
      body: JSON.stringify({ name }),
    });
    assert.equal(res.status, 201);

    await page.waitForText('Quorvane remembers.');
    await run(
      `const atob = window.atob;
       window.__e2eAtobCalls = 0;
       window.atob = (text) => { window.__e2eAtobCalls += 1; return atob(text); };
       return true;`,
    );
    await page.click('Sign in');
    await page.waitFor('the frame', 'return !!document.querySelector(".sidebar");');
    await page.click('Watchlists', '.sidebar');
    await page.waitForText(name);
    // Still the same document (a reload would have dropped the count), and no answer went through atob.
    assert.equal(await run('return window.__e2eAtobCalls;'), 0);
  });
});
