// How long the window's thread is kept busy while the page sends large messages and receives a
// large answer, in the real window: the largest valid save_download (32 MiB in Base64), a 32 MiB
// api_request answer on its way back to the page, a 1 MiB message, and a `version` call as the
// control, alternating round by round. The app runs with QUORVANE_MAIN_LOOP_PROBE, which prints
// its process id (the main thread's id too). A call's busy time is the CPU time the main thread
// ran from the call's start until shortly after its answer (the kernel's count in
// /proc/<pid>/task/<pid>/schedstat, which a loaded machine does not inflate). With BENCH_HOLDS=1
// the probe also ticks every millisecond and prints each moment the main loop was held, and the
// bench the longest hold during each call; the ticks add CPU time of their own to every figure.
// Prints its figures; asserts nothing about time.
// Run through the end-to-end runner:
//   QUORVANE_E2E_TESTS=bench/bridge-window/window.bench.mjs bash tests/e2e/run.sh build/quorvane-desktop
// BENCH_ROUNDS sets the rounds (default 5, after one round not counted); BENCH_CASES picks cases.
import { readFileSync } from 'node:fs';
import { createServer } from 'node:http';
import { after, before, test } from 'node:test';
import { startSession } from '../../tests/e2e/harness.mjs';

const MiB = 1024 * 1024;
const ROUNDS = Number(process.env.BENCH_ROUNDS ?? 5);
// What is held after the answer arrives (the answer's memory given back) still counts.
const SETTLE_MS = 250;
const closers = [];
let session;

before(async () => {
  const body = Buffer.alloc(32 * MiB, 0x61);
  const server = createServer((req, res) => {
    res.writeHead(200, { 'content-type': 'application/octet-stream', 'content-length': body.length });
    res.end(body);
  });
  await new Promise((r) => server.listen(0, '127.0.0.1', r));
  closers.push(() => new Promise((r) => server.close(r)));
  const base = `http://127.0.0.1:${server.address().port}/`;
  session = await startSession({ env: { QUORVANE_API_BASE_URL: base, QUORVANE_MAIN_LOOP_PROBE: process.env.BENCH_HOLDS ? 'holds' : 'pid' } });
  closers.push(() => session.end());
  await session.setTimeouts({ script: 300_000 });
  await session.waitForPage();
  // The bodies are made once: making them is the page's work, not the window's.
  await session.execute(
    `const [base] = arguments;
     window.__bench = {
       base,
       // 33,554,432 bytes: 11,184,810 groups of three, then two bytes ("AAA=").
       largest: 'A'.repeat(44739240) + 'AAA=',
       oneMiB: 'A'.repeat(1048576 - 128),
     };`,
    [base],
  );
});

after(async () => {
  for (const close of closers.reverse()) await close().catch(() => {});
});

const ALL_CASES = {
  'version (control)': `return bridge.invoke('plugin:app|version')`,
  'save_download, largest valid (32 MiB)': `return bridge.invoke('save_download', { filename: 'largest.bin', bodyBase64: b.largest })`,
  'api_request, 32 MiB answer': `return bridge.invoke('api_request', { request: { method: 'GET', url: b.base + 'big', headers: [], body: null } })
     .then((answer) => { if (answer.bodyBase64.length !== 4 * Math.ceil(33554432 / 3)) throw 'short answer'; })`,
  '1 MiB message': `return bridge.invoke('save_download', { filename: 'one.bin', bodyBase64: b.oneMiB })`,
};

// Nanoseconds the app's main thread has run on a CPU.
function mainThreadRunTime() {
  const pid = /main-loop-probe pid (\d+)/.exec(readFileSync(process.env.QUORVANE_WEBDRIVER_LOG, 'utf8'))?.[1];
  if (!pid) throw new Error('the app did not print its process id');
  return Number(readFileSync(`/proc/${pid}/task/${pid}/schedstat`, 'utf8').split(' ')[0]);
}

// BENCH_CASES (words of the case names, comma-separated) runs only some, with the control.
const CASES = Object.fromEntries(
  Object.entries(ALL_CASES).filter(
    ([name]) => !process.env.BENCH_CASES || name.startsWith('version') || process.env.BENCH_CASES.split(',').some((word) => name.includes(word)),
  ),
);

// The page's clock and the probe's are both the system's wall clock.
const runCase = (body) =>
  session.executeAsync(
    `const done = arguments[0];
     const bridge = window.__QUORVANE__;
     const b = window.__bench;
     const start = Date.now();
     (() => { ${body}; })().then(
       () => done({ start, end: Date.now() }),
       (error) => done({ start, end: Date.now(), failure: String(error) }));`,
  );

function holds() {
  const text = readFileSync(process.env.QUORVANE_WEBDRIVER_LOG, 'utf8');
  return [...text.matchAll(/main-loop-probe held (\d+) (\d+)/g)].map((m) => ({
    from: Number(m[1]) / 1000,
    ms: Number(m[2]) / 1000,
  }));
}

const median = (values) => [...values].sort((a, b) => a - b)[Math.floor(values.length / 2)];
const fmt = (value) => `${value.toFixed(1)} ms`;

test('prints the figures', async () => {
  const figures = Object.fromEntries(Object.keys(CASES).map((name) => [name, { busy: [], longest: [], call: [] }]));
  for (let round = 0; round <= ROUNDS; round += 1) {
    for (const [name, body] of Object.entries(CASES)) {
      const ranBefore = mainThreadRunTime();
      const timing = await runCase(body);
      if (timing.failure) throw new Error(`${name}: ${timing.failure}`);
      await new Promise((r) => setTimeout(r, SETTLE_MS));
      const ran = (mainThreadRunTime() - ranBefore) / 1e6;
      await new Promise((r) => setTimeout(r, 250));
      if (round === 0) continue;  // the first round warms up
      const inside = holds().filter((h) => h.from + h.ms >= timing.start && h.from <= timing.end + SETTLE_MS);
      figures[name].busy.push(ran);
      figures[name].longest.push(inside.reduce((most, h) => Math.max(most, h.ms), 0));
      figures[name].call.push(timing.end - timing.start);
    }
  }
  console.log(`\nwindow's thread, ${ROUNDS} rounds (median, max): CPU time it ran from the call to ${SETTLE_MS} ms after the answer;${process.env.BENCH_HOLDS ? ' longest single hold of its loop;' : ''} the call as the page saw it`);
  for (const [name, f] of Object.entries(figures)) {
    console.log(
      `  ${name.padEnd(40)} busy ${fmt(median(f.busy))} (max ${fmt(Math.max(...f.busy))})` +
        (process.env.BENCH_HOLDS ? `  longest hold ${fmt(median(f.longest))} (max ${fmt(Math.max(...f.longest))})` : '') +
        `  call ${fmt(median(f.call))}`,
    );
  }
});
