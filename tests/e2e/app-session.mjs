// One running app for the flows: a private X server, WebKitWebDriver starting the app with
// --automation, and a plain W3C WebDriver session. Everything runs in process groups of its own
// and is torn down by close(), so no process outlives a test.
import { spawn } from 'node:child_process';
import { writeFileSync } from 'node:fs';
import { createServer } from 'node:net';

const COMMAND_TIMEOUT_MS = 200_000; // a browser sign-in may hold a command for a while

function freePort() {
  return new Promise((resolve, reject) => {
    const server = createServer();
    server.once('error', reject);
    server.listen(0, '127.0.0.1', () => {
      const { port } = server.address();
      server.close(() => resolve(port));
    });
  });
}

function startGroup(command, args, env, stdio = ['ignore', 'ignore', 'inherit']) {
  const child = spawn(command, args, { env, detached: true, stdio });
  const exited = new Promise((resolve) => child.once('exit', resolve));
  return {
    child,
    exited,
    async stop() {
      if (child.exitCode !== null || child.signalCode !== null) return;
      try {
        process.kill(-child.pid, 'SIGTERM');
      } catch {
        return;
      }
      let timer;
      const late = new Promise((resolve) => (timer = setTimeout(resolve, 5000, 'late')));
      if ((await Promise.race([exited, late])) === 'late') {
        try {
          process.kill(-child.pid, 'SIGKILL');
        } catch {}
        await exited;
      }
      clearTimeout(timer);
    },
  };
}

async function startXvfb() {
  const xvfb = startGroup('Xvfb', ['-displayfd', '1', '-screen', '0', '1280x900x24', '-nolisten', 'tcp'], process.env, [
    'ignore',
    'pipe',
    'ignore',
  ]);
  const display = await new Promise((resolve, reject) => {
    let text = '';
    const timer = setTimeout(() => reject(new Error('Xvfb did not start')), 10000);
    xvfb.child.stdout.on('data', (chunk) => {
      text += chunk;
      if (text.includes('\n')) {
        clearTimeout(timer);
        xvfb.child.stdout.destroy();
        resolve(`:${text.trim()}`);
      }
    });
    xvfb.child.once('exit', () => reject(new Error('Xvfb ended early')));
  });
  return { display, stop: () => xvfb.stop() };
}

async function waitForDriver(base) {
  const end = Date.now() + 15000;
  while (Date.now() < end) {
    try {
      const res = await fetch(`${base}/status`);
      if (res.ok) return;
    } catch {}
    await new Promise((r) => setTimeout(r, 100));
  }
  throw new Error('WebKitWebDriver did not answer');
}

// binary: the app; env: variables added to the app's environment (the driver passes its own on).
export async function openApp({ binary, env, args = [] }) {
  const xvfb = await startXvfb();
  const port = await freePort();
  const driverEnv = { ...process.env, ...env, DISPLAY: xvfb.display };
  delete driverEnv.WAYLAND_DISPLAY;
  const driver = startGroup('WebKitWebDriver', [`--port=${port}`, '--host=127.0.0.1'], driverEnv);
  const base = `http://127.0.0.1:${port}`;
  let sessionId = null;
  const close = async () => {
    if (sessionId) {
      await fetch(`${base}/session/${sessionId}`, { method: 'DELETE', signal: AbortSignal.timeout(10000) }).catch(() => {});
      sessionId = null;
    }
    await driver.stop();
    await xvfb.stop();
  };
  async function call(method, path, body) {
    const res = await fetch(`${base}${path}`, {
      method,
      headers: body === undefined ? {} : { 'content-type': 'application/json' },
      body: body === undefined ? undefined : JSON.stringify(body),
      signal: AbortSignal.timeout(COMMAND_TIMEOUT_MS),
    });
    const answer = await res.json();
    if (!res.ok) throw new Error(`webdriver ${method} ${path}: ${JSON.stringify(answer.value ?? answer)}`);
    return answer.value;
  }
  try {
    await waitForDriver(base);
    const created = await call('POST', '/session', {
      capabilities: { alwaysMatch: { 'webkitgtk:browserOptions': { binary, args: ['--automation', ...args] } } },
    });
    sessionId = created.sessionId;
  } catch (error) {
    await close();
    throw error;
  }
  const session = (path) => `/session/${sessionId}${path}`;
  const app = {
    execute: (script, ...scriptArgs) => call('POST', session('/execute/sync'), { script, args: scriptArgs }),
    executeAsync: (script, ...scriptArgs) => call('POST', session('/execute/async'), { script, args: scriptArgs }),
    // Calls a shell command through the page's bridge: {ok: answer} or {error: rejection text}.
    invoke: (name, commandArgs = {}) =>
      app.executeAsync(
        `const [name, args, done] = arguments;
         window.__QUORVANE__.invoke(name, args).then(
           (ok) => done({ ok: ok === undefined ? null : ok }),
           (e) => done({ error: typeof e === 'string' ? e : String(e && e.message ? e.message : e) }));`,
        name,
        commandArgs,
      ),
    async screenshot(file) {
      writeFileSync(file, Buffer.from(await call('GET', session('/screenshot')), 'base64'));
    },
    close,
  };
  await call('POST', session('/timeouts'), { script: COMMAND_TIMEOUT_MS });
  return app;
}
