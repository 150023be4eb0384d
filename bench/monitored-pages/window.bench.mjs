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
  session = await startSession({ env: { ...keyring.env, ...service.appEnv() }, path: [new URL('../../tests/e2e/bin', import.meta.url).pathname], unset: ['WAYLAND_DISPLAY'] });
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
  const scripted = [];
  const laidOut = [];
  for (const text of ['s', 'si', 'sit', 'site', 'site-1', 'site-12', 'site-1', 'site', '']) {
    const [own, layout, frame] = await runAsync(
      `const [text, done] = arguments;
       const input = document.querySelector('.monitored-pages input[type=search]');
       const t0 = performance.now();
       Object.getOwnPropertyDescriptor(HTMLInputElement.prototype, 'value').set.call(input, text);
       input.dispatchEvent(new Event('input', { bubbles: true }));
       const t1 = performance.now();
       void document.body.offsetHeight;
       const t2 = performance.now();
       requestAnimationFrame(() => done([t1 - t0, t2 - t1, performance.now() - t0]));`,
      text,
    );
    scripted.push(own);
    laidOut.push(layout);
    keystrokes.push(frame);
  }
  console.log(`  keystroke parts (median): script and render ${ms(median(scripted))}, style and layout ${ms(median(laidOut))}`);
  console.log(`search keystroke: median ${ms(median(keystrokes))}, slowest ${ms(Math.max(...keystrokes))} from the edit to the next frame over ${keystrokes.length} edits (target under 50 ms)`);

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
