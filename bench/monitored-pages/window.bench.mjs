// Figures of the Monitored Pages screen in the real window against the stand-in service seeded
// with 5,000 generated monitored pages: the first render, a search keystroke and an unchanged
// poll. Prints its figures; asserts nothing about time. Run through the end-to-end runner:
//   QUORVANE_E2E_TESTS=bench/monitored-pages/window.bench.mjs bash tests/e2e/run.sh build/quorvane-desktop
import { after, before, test } from 'node:test';
import { startSession } from '../../tests/e2e/harness.mjs';
import { startPrivateKeyring } from '../../tests/e2e/keyring.mjs';
import { startStandInService } from '../../tests/e2e/service.mjs';

const PAGES = 5000;
const closers = [];
let session;

const run = (script, ...args) => session.execute(script, args);
const runAsync = (script, ...args) => session.executeAsync(script, args);
async function waitFor(script, timeout = 60000) {
  const end = Date.now() + timeout;
  while (!(await run(script))) {
    if (Date.now() > end) throw new Error(`timed out waiting for: ${script}`);
    await new Promise((r) => setTimeout(r, 100));
  }
}
const median = (values) => [...values].sort((a, b) => a - b)[Math.floor(values.length / 2)];
const ms = (value) => `${value.toFixed(1)} ms`;

before(async () => {
  const keyring = await startPrivateKeyring();
  closers.push(() => keyring.stop());
  const service = await startStandInService({ monitorCount: PAGES });
  closers.push(() => service.close());
  // The web view's painting mode can be compared by running the bench with
  // WEBKIT_DISABLE_COMPOSITING_MODE=1: under Xvfb the composited path dominates every frame.
  const painting = process.env.WEBKIT_DISABLE_COMPOSITING_MODE ? { WEBKIT_DISABLE_COMPOSITING_MODE: process.env.WEBKIT_DISABLE_COMPOSITING_MODE } : {};
  session = await startSession({ env: { ...keyring.env, ...service.appEnv(), ...painting }, path: [new URL('../../tests/e2e/bin', import.meta.url).pathname], unset: ['WAYLAND_DISPLAY'] });
  closers.push(() => session.end());
  await session.setTimeouts({ script: 120_000 });
  await session.waitForPage();
  await waitFor('return document.body.innerText.includes("Quorvane remembers.");');
  await run('[...document.querySelectorAll("button")].find((b) => b.textContent.trim() === "Sign in").click();');
  await waitFor('return !!document.querySelector(".notification-button");');
});

after(async () => {
  for (const close of closers.reverse()) await close().catch(() => {});
});

// Opens a section from the navigation and answers the time until its rows are painted.
const openPages = (section) =>
  runAsync(
    `const [section, done] = arguments;
     const t0 = performance.now();
     [...document.querySelectorAll('.sidebar button')].find((b) => b.textContent.includes(section)).click();
     const check = () => document.querySelectorAll('.monitor-row').length > 0
       ? requestAnimationFrame(() => done(performance.now() - t0))
       : setTimeout(check, 1);
     check();`,
    section,
  );

test('prints the figures', async () => {
  const firstVisit = await openPages('Monitored Pages');
  const rows = await run('return document.querySelectorAll(".monitor-row").length;');
  const revisits = [];
  for (let i = 0; i < 3; i += 1) {
    await runAsync('const done = arguments[0]; [...document.querySelectorAll(".sidebar button")].find((b) => b.textContent.includes("Monitoring Activity")).click(); setTimeout(done, 500);');
    revisits.push(await openPages('Monitored Pages'));
  }
  const revisit = median(revisits);
  // The same call alone, through the shell, to tell the fetch from the page's own work.
  const fetches = [];
  for (let i = 0; i < 3; i += 1) {
    fetches.push(
      await runAsync(
        `const done = arguments[0];
         const t0 = performance.now();
         const q = window.__QUORVANE__;
         Promise.all([q.invoke('desktop_config'), q.invoke('access_token')]).then(([config, token]) => q.invoke('api_request', { request: {
           method: 'GET', url: config.apiBaseUrl + '/v1/monitoring/actions', headers: [['authorization', 'Bearer ' + token]], body: null } }))
           .then(() => done(performance.now() - t0), () => done(-1));`,
      ),
    );
  }
  console.log(`first render: ${ms(firstVisit)} from the navigation press to ${rows} rows painted on the first visit (screen module loaded on demand), ${ms(revisit)} on a later visit (median of 3) (target under 300 ms)`);
  console.log(`  of which the list call through the shell alone takes about ${ms(median(fetches))} (median of ${fetches.length}); the rest is the page's own work`);

  const keystrokes = [];
  const painted = [];
  const scripted = [];
  const laidOut = [];
  for (const text of ['s', 'si', 'sit', 'site', 'site-1', 'site-12', 'site-1', 'site', '']) {
    const [own, layout, frame, after] = await runAsync(
      `const [text, done] = arguments;
       const input = document.querySelector('.monitored-pages input[type=search]');
       const t0 = performance.now();
       Object.getOwnPropertyDescriptor(HTMLInputElement.prototype, 'value').set.call(input, text);
       input.dispatchEvent(new Event('input', { bubbles: true }));
       const t1 = performance.now();
       void document.body.offsetHeight;
       const t2 = performance.now();
       requestAnimationFrame(() => {
         const t3 = performance.now();
         requestAnimationFrame(() => done([t1 - t0, t2 - t1, t3 - t0, performance.now() - t0]));
       });`,
      text,
    );
    scripted.push(own);
    laidOut.push(layout);
    keystrokes.push(frame);
    painted.push(after);
  }
  console.log(`  keystroke parts (median): script and render ${ms(median(scripted))}, style and layout ${ms(median(laidOut))}`);
  console.log(`search keystroke: median ${ms(median(keystrokes))}, slowest ${ms(Math.max(...keystrokes))} from the edit to the next frame over ${keystrokes.length} edits (target under 50 ms)`);
  // The frame after next begins once the frame that shows the edit has been painted and shown:
  // under Xvfb that painting is software and weighs most.
  console.log(`  edit to the frame after next (the edit's frame painted): median ${ms(median(painted))}, slowest ${ms(Math.max(...painted))}`);

  // Two polls of an unchanged list: the longest frame while they run is what a poll costs.
  const frames = await runAsync(
    `const done = arguments[0];
     const gaps = [];
     let last = performance.now();
     const end = last + 11000;
     const frame = (now) => {
       gaps.push(now - last);
       last = now;
       if (now < end) requestAnimationFrame(frame); else done(gaps);
     };
     requestAnimationFrame(frame);`,
  );
  const longest = Math.max(...frames);
  console.log(`unchanged poll: longest frame ${ms(longest)} (median frame ${ms(median(frames))}) over 11 s with two polls of ${PAGES}+ pages (target under 16 ms of work per poll)`);
});

// Where the time of an unchanged poll goes, step by step in this engine: the same steps the page
// takes for one answer of the list, each timed on its own (median of 3). The bridge's parse of its
// reply is timed on a reply text of the same shape and size.
test('prints the parts of an unchanged poll', async () => {
  const parts = await runAsync(
    `const done = arguments[0];
     const q = window.__QUORVANE__;
     const median = (values) => [...values].sort((a, b) => a - b)[Math.floor(values.length / 2)];
     const time = (fn) => { const t0 = performance.now(); const value = fn(); return [performance.now() - t0, value]; };
     const byTable = (text) => {
       const codes = new Uint8Array(128).fill(255);
       const alphabet = 'ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/';
       for (let i = 0; i < 64; i += 1) codes[alphabet.charCodeAt(i)] = i;
       let end = text.length;
       while (end > 0 && text.charCodeAt(end - 1) === 61) end -= 1;
       const bytes = new Uint8Array((end * 3) >> 2);
       let o = 0, i = 0;
       for (; i + 4 <= end; i += 4) {
         const n = (codes[text.charCodeAt(i)] << 18) | (codes[text.charCodeAt(i + 1)] << 12) | (codes[text.charCodeAt(i + 2)] << 6) | codes[text.charCodeAt(i + 3)];
         bytes[o++] = n >> 16; bytes[o++] = (n >> 8) & 255; bytes[o++] = n & 255;
       }
       return bytes;
     };
     (async () => {
       const [config, token] = await Promise.all([q.invoke('desktop_config'), q.invoke('access_token')]);
       const steps = {};
       const add = (name, ms) => (steps[name] ??= []).push(ms);
       let previousText = null;
       let previousBytes = null;
       for (let round = 0; round < 3; round += 1) {
         const t0 = performance.now();
         const answer = await q.invoke('api_request', { request: { method: 'GET', url: config.apiBaseUrl + '/v1/monitoring/actions', headers: [['authorization', 'Bearer ' + token]] } });
         add('call through the shell (wall time, mostly off this thread)', performance.now() - t0);
         const reply = JSON.stringify({ ok: answer });
         add('bridge reply parse (' + (reply.length / 1e6).toFixed(1) + ' MB of text)', time(() => JSON.parse(reply))[0]);
         const [atobMs, binary] = time(() => atob(answer.bodyBase64));
         add('Base64: atob', atobMs);
         const [loopMs, bytes] = time(() => { const b = new Uint8Array(binary.length); for (let i = 0; i < binary.length; i += 1) b[i] = binary.charCodeAt(i); return b; });
         add('Base64: binary string to bytes', loopMs);
         add('Base64: lookup table over the text', time(() => byTable(answer.bodyBase64))[0]);
         if (typeof Uint8Array.fromBase64 === 'function') add('Base64: Uint8Array.fromBase64', time(() => Uint8Array.fromBase64(answer.bodyBase64))[0]);
         add('body copy for a waiter', time(() => bytes.slice())[0]);
         const [utfMs, text] = time(() => new TextDecoder().decode(bytes));
         add('UTF-8 decode (' + (bytes.length / 1e6).toFixed(1) + ' MB)', utfMs);
         if (previousText !== null) add('text comparison with the last read', time(() => previousText === text)[0]);
         if (previousBytes !== null) add('byte comparison in script instead (four at a time; the page keeps the text comparison)', time(() => {
           if (previousBytes.length !== bytes.length) return false;
           const a = new Uint32Array(previousBytes.buffer, 0, bytes.length >> 2), b = new Uint32Array(bytes.buffer, 0, bytes.length >> 2);
           for (let w = 0; w < a.length; w += 1) if (a[w] !== b[w]) return false;
           return true;
         })[0]);
         previousText = text;
         previousBytes = bytes;
         add('JSON parse of the body', time(() => JSON.parse(text))[0]);
       }
       done(Object.entries(steps).map(([name, values]) => [name, median(values)]));
     })().catch((e) => done([['failed: ' + e, 0]]));`,
  );
  console.log('unchanged poll, parts in this engine (median of 3):');
  for (const [name, value] of parts) console.log(`  ${name}: ${ms(value)}`);
});
