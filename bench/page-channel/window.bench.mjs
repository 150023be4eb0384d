// What the page sees of its other calls while long calls wait on a slow service, in the real
// window: 17 and 100 POSTs with a 100 KB body to a service that answers after 8 s, with
// `version`, `desktop_config` and a short and a 100 KB `resolve_directory` sent 500 ms later
// (the time until all four are answered); and 200 such POSTs to a service that answers after
// 1 s (the time until the last is answered). It also prints the peak open descriptors of the app
// and of its web process during each case.
//
// With BENCH_BASELINE naming another build's quorvane-desktop, both run side by side, the cases
// alternating between them (the driver runs one app at a time, so each case starts its own).
// Prints its figures; asserts nothing.
// Run through the end-to-end runner:
//   QUORVANE_E2E_TESTS=bench/page-channel/window.bench.mjs bash tests/e2e/run.sh build/quorvane-desktop
// BENCH_ROUNDS sets the rounds (default 2).
import { createServer } from 'node:http';
import { after, before, test } from 'node:test';
import { appBinary, startSession } from '../../tests/e2e/harness.mjs';
import { openFiles, sessionProcesses } from '../../tests/e2e/processes.mjs';

const ROUNDS = Number(process.env.BENCH_ROUNDS ?? 2);
const CASES = [
  { name: '17 long calls to an 8 s service: probes answered after', count: 17, delay: 8000, figure: 'probes' },
  { name: '100 long calls to an 8 s service: probes answered after', count: 100, delay: 8000, figure: 'probes' },
  { name: '200 long calls to a 1 s service: the last answered after', count: 200, delay: 1000, figure: 'last' },
];

const closers = [];
const builds = [];
let base;

before(async () => {
  // Answers each request after the delay its address asks for.
  const server = createServer((req, res) => {
    req.resume();
    req.on('end', () => {
      const delay = Number(new URL(req.url, 'http://service').searchParams.get('delay') ?? 0);
      setTimeout(() => {
        res.writeHead(200, { 'content-type': 'application/json' });
        res.end('{}');
      }, delay);
    });
  });
  server.maxConnections = 4096;
  await new Promise((r) => server.listen(0, '127.0.0.1', 4096, r));
  closers.push(() => new Promise((r) => server.close(r)));
  base = `http://127.0.0.1:${server.address().port}/`;
  builds.push({ label: 'this build', binary: appBinary(), figures: {} });
  if (process.env.BENCH_BASELINE) builds.push({ label: 'baseline', binary: process.env.BENCH_BASELINE, figures: {} });
});

// One case in a fresh app of `build`: its figure and the peak descriptors of its processes.
async function runCase(build, c) {
  const session = await startSession({ binary: build.binary, env: { QUORVANE_API_BASE_URL: base } });
  try {
    await session.setTimeouts({ script: 300_000 });
    await session.waitForPage();
    await session.execute('window.__benchBase = arguments[0]; return true;', [base]);
    const { app, web } = sessionProcesses(session.home);
    const peaks = Object.fromEntries([app, ...web].map((pid) => [pid, openFiles(pid)]));
    const sampler = setInterval(() => {
      for (const pid of [app, ...web]) peaks[pid] = Math.max(peaks[pid], openFiles(pid));
    }, 20);
    const result = await session.executeAsync(RUN_CASE, [c.count, c.delay]).finally(() => clearInterval(sampler));
    if (result.failure) throw new Error(`${build.label}, ${c.name}: ${result.failure}`);
    return { ms: result[c.figure], app: peaks[app], web: Math.max(...web.map((pid) => peaks[pid])) };
  } finally {
    await session.end();
  }
}

after(async () => {
  for (const close of closers.reverse()) await close().catch(() => {});
});

// The page's own clock: the long calls start together, the probes 500 ms later.
const RUN_CASE = `const [count, delay, done] = arguments;
  const bridge = window.__QUORVANE__;
  const body = 'b'.repeat(100_000);
  const tail = 'x'.repeat(100_000);
  const url = window.__benchBase + 'v1/slow?delay=' + delay;
  const start = performance.now();
  const slow = Array.from({ length: count }, () =>
    bridge.invoke('api_request', { request: { method: 'POST', url, headers: [], body } }).then(() => performance.now() - start));
  setTimeout(() => {
    const sent = performance.now();
    Promise.all([
      bridge.invoke('plugin:app|version'),
      bridge.invoke('desktop_config'),
      bridge.invoke('plugin:path|resolve_directory', { directory: 'home', path: 'short' }),
      bridge.invoke('plugin:path|resolve_directory', { directory: 'home', path: 'p' + tail }),
    ]).then(() => {
      const probes = performance.now() - sent;
      Promise.all(slow).then((times) => done({ probes, last: Math.max(...times) }), (error) => done({ failure: String(error) }));
    }, (error) => done({ failure: String(error) }));
  }, 500);`;

const median = (values) => [...values].sort((a, b) => a - b)[Math.floor(values.length / 2)];

test('prints the figures', async () => {
  for (let round = 0; round < ROUNDS; round += 1) {
    for (const c of CASES) {
      for (const build of builds) {
        const { ms, app, web } = await runCase(build, c);
        const figures = (build.figures[c.name] ??= { ms: [], app: [], web: [] });
        figures.ms.push(ms);
        figures.app.push(app);
        figures.web.push(web);
      }
    }
  }
  console.log(`\nlong calls (100 KB POST bodies) to a slow service, ${ROUNDS} rounds: median (min-max); peak open descriptors of the app and its web process`);
  for (const c of CASES) {
    console.log(`  ${c.name}`);
    for (const build of builds) {
      const f = build.figures[c.name];
      console.log(
        `    ${build.label.padEnd(10)} ${median(f.ms).toFixed(0)} ms (${Math.min(...f.ms).toFixed(0)}-${Math.max(...f.ms).toFixed(0)})` +
          `  descriptors: app ${Math.max(...f.app)}, web process ${Math.max(...f.web)}`,
      );
    }
  }
});
