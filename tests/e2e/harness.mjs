// Drives the real application through WebKitWebDriver with plain W3C WebDriver over HTTP.
// tests/e2e/run.sh starts a display server (Xvfb or a headless Wayland compositor) and the driver
// and exports QUORVANE_WEBDRIVER_URL; a session starts the app binary (with --automation) through
// a small wrapper script, so that every session gets the environment, PATH and arguments its test
// asks for.
import { chmodSync, mkdirSync, mkdtempSync, readFileSync, rmSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { dirname, join, resolve } from 'node:path';
import { fileURLToPath } from 'node:url';

const ROOT = resolve(dirname(fileURLToPath(import.meta.url)), '..', '..');

// The name the app gives itself for automation; the driver matches it as browserName.
export const AUTOMATION_NAME = 'quorvane-desktop';
export const PAGE_URL = 'quorvane://localhost/index.html';

export function driverUrl() {
  return process.env.QUORVANE_WEBDRIVER_URL ?? '';
}

export function appBinary() {
  return resolve(process.env.QUORVANE_E2E_BINARY ?? join(ROOT, 'build', 'quorvane-desktop'));
}

export function artifactsDir() {
  const dir = resolve(process.env.ARTIFACTS_DIR ?? process.env.QUORVANE_E2E_ARTIFACTS ?? join(ROOT, 'artifacts'));
  mkdirSync(dir, { recursive: true });
  return dir;
}

// A suite's skip option for something it needs: false when nothing is missing, else the reason.
// Under tests/e2e/run.sh a missing piece fails the suite with its name instead, since a run whose
// suites all skipped themselves would report passed; a developer running one file may still skip.
export function skipUnlessPresent(missing) {
  if (!missing) return false;
  if (process.env.QUORVANE_E2E_REQUIRE_TOOLS) throw new Error(`end-to-end: ${missing}`);
  return missing;
}

// Waits until probe() answers something truthy, and answers it; fails after `timeout` ms.
export async function waitUntil(description, probe, timeout = 20_000) {
  const end = Date.now() + timeout;
  for (;;) {
    const value = await probe();
    if (value) return value;
    if (Date.now() > end) throw new Error(`timed out waiting for ${description}`);
    await new Promise((r) => setTimeout(r, 50));
  }
}

// Skip reason for suites run outside run.sh (no driver to talk to).
export function skipWithoutDriver() {
  return skipUnlessPresent(driverUrl() ? null : 'needs tests/e2e/run.sh (no QUORVANE_WEBDRIVER_URL)');
}

// The driver's log (run.sh exports where it is): the app's own output lands there, since the
// driver starts the app.
function driverLog() {
  const file = process.env.QUORVANE_WEBDRIVER_LOG;
  try {
    return file ? readFileSync(file) : Buffer.alloc(0);
  } catch {
    return Buffer.alloc(0);
  }
}

// The last lines of a driver log worth reading. A headless compositor has no seat, so GTK warns
// about the missing keyboard on every start; those lines (and the blank line GLib puts before
// each) would crowd out the app's own report.
export function driverLogTail(text, count = 40) {
  const lines = text.split('\n').filter((line) => line.trim() !== '' && !/gdk_seat_get_\w+: assertion 'GDK_IS_SEAT \(seat\)' failed/.test(line));
  return lines.slice(-count).join('\n');
}

function shellQuote(text) {
  return `'${String(text).replaceAll("'", `'\\''`)}'`;
}

async function wd(method, url, body, { signal } = {}) {
  const res = await fetch(url, {
    method,
    headers: body === undefined ? {} : { 'content-type': 'application/json' },
    body: body === undefined ? undefined : JSON.stringify(body),
    signal,
  });
  const text = await res.text();
  let json;
  try {
    json = JSON.parse(text);
  } catch {
    throw new Error(`WebDriver ${method} ${url}: ${res.status} ${text.slice(0, 300)}`);
  }
  if (!res.ok || (json.value && json.value.error)) {
    const v = json.value ?? {};
    const error = new Error(`WebDriver ${method} ${url}: ${v.error ?? res.status}: ${v.message ?? text.slice(0, 300)}`);
    error.webdriver = v;
    throw error;
  }
  return json.value;
}

// A temporary home with the XDG folders inside it; removed by the session's end().
export function makeTemporaryHome(prefix = 'quorvane-e2e-') {
  const home = mkdtempSync(join(tmpdir(), prefix));
  const env = {
    HOME: home,
    XDG_CONFIG_HOME: join(home, '.config'),
    XDG_DATA_HOME: join(home, '.local', 'share'),
    XDG_CACHE_HOME: join(home, '.cache'),
    XDG_STATE_HOME: join(home, '.local', 'state'),
  };
  for (const dir of Object.values(env)) mkdirSync(dir, { recursive: true });
  return { home, env };
}

// Starts the app in a new session.
//   binary: the app (default $QUORVANE_E2E_BINARY or build/quorvane-desktop)
//   args:   extra arguments after --automation
//   env:    variables for the app; HOME and the XDG folders default to a fresh temporary home
//   path:   folders put first on the app's PATH (a stand-in xdg-open, say)
//   unset:  variables removed from the app's environment
//   statusFile: when given, the app's exit status is written there once it ends
//   startTimeout: how long the app may take to start, in milliseconds
export async function startSession({
  binary = appBinary(),
  args = [],
  env = {},
  path = [],
  unset = [],
  statusFile,
  startTimeout = 60_000,
} = {}) {
  const base = driverUrl();
  if (!base) throw new Error('QUORVANE_WEBDRIVER_URL is not set: run the suite through tests/e2e/run.sh');
  const temp = makeTemporaryHome();
  const appEnv = { ...temp.env, ...env };
  const lines = ['#!/bin/sh'];
  for (const name of unset) lines.push(`unset ${name}`);
  for (const [name, value] of Object.entries(appEnv)) lines.push(`export ${name}=${shellQuote(value)}`);
  if (path.length) lines.push(`export PATH=${shellQuote(path.join(':'))}:"$PATH"`);
  if (statusFile) {
    lines.push(`${shellQuote(resolve(binary))} "$@"`, `echo $? > ${shellQuote(statusFile)}`);
  } else {
    lines.push(`exec ${shellQuote(resolve(binary))} "$@"`);
  }
  const wrapper = join(temp.home, 'start-app.sh');
  writeFileSync(wrapper, `${lines.join('\n')}\n`);
  chmodSync(wrapper, 0o755);

  // The driver waits for ever for an app that never connects (one that failed to start, say):
  // give up after a bound that a slow start stays well inside, with what the app printed.
  const logOffset = driverLog().length;
  let created;
  try {
    created = await wd(
      'POST',
      `${base}/session`,
      {
        capabilities: {
          alwaysMatch: {
            browserName: AUTOMATION_NAME,
            'webkitgtk:browserOptions': { binary: wrapper, args: ['--automation', ...args] },
          },
        },
      },
      { signal: AbortSignal.timeout(startTimeout) },
    );
  } catch (error) {
    rmSync(temp.home, { recursive: true, force: true });
    const reason = error.name === 'TimeoutError' ? `the app did not start within ${startTimeout / 1000} s` : error.message;
    const tail = driverLogTail(driverLog().subarray(logOffset).toString('utf8'));
    throw new Error(`${reason}\n--- WebKitWebDriver log since the session began:\n${tail || '(empty)'}`, { cause: error });
  }
  return new Session(base, created.sessionId, temp.home, appEnv);
}

const ELEMENT_KEY = 'element-6066-11e4-a52e-4f735466cecf';
const elementId = (element) => element[ELEMENT_KEY];

export class Session {
  constructor(base, id, home, env) {
    this.url = `${base}/session/${id}`;
    this.id = id;
    this.home = home;
    this.env = env;
    this.ended = false;
  }

  execute(script, args = []) {
    return wd('POST', `${this.url}/execute/sync`, { script, args });
  }

  // The script's last argument is the callback that ends it.
  executeAsync(script, args = []) {
    return wd('POST', `${this.url}/execute/async`, { script, args });
  }

  // The command's answer, or { rejected, type } when the page's promise was rejected.
  invoke(name, args = {}) {
    return this.executeAsync(
      `const [name, args, done] = arguments;
       window.__QUORVANE__.invoke(name, args).then(
         (value) => done({ value }),
         (error) => done({ rejected: typeof error === 'string' ? error : String(error), type: typeof error }));`,
      [name, args],
    );
  }

  // The first element that a CSS selector finds, as a WebDriver element reference.
  findElement(css) {
    return wd('POST', `${this.url}/element`, { using: 'css selector', value: css });
  }

  // Types into an element as the keyboard would (WebDriver key codes such as \uE00C for Escape).
  sendKeys(element, text) {
    return wd('POST', `${this.url}/element/${elementId(element)}/value`, { text });
  }

  // Clicks an element as the pointer would, at its in-view centre. The driver refuses a control
  // that lies outside the window ("element not interactable") or under another element
  // ("element click intercepted"), as a person could not reach it either.
  clickElement(element) {
    return wd('POST', `${this.url}/element/${elementId(element)}/click`, {});
  }

  setTimeouts({ script = 30000, pageLoad = 30000 } = {}) {
    return wd('POST', `${this.url}/timeouts`, { script, pageLoad });
  }

  navigate(url) {
    return wd('POST', `${this.url}/url`, { url });
  }

  windowRect() {
    return wd('GET', `${this.url}/window/rect`);
  }

  setWindowRect(rect) {
    return wd('POST', `${this.url}/window/rect`, rect);
  }

  currentUrl() {
    return wd('GET', `${this.url}/url`);
  }

  async waitFor(script, { timeout = 15000, interval = 100 } = {}) {
    const end = Date.now() + timeout;
    for (;;) {
      const value = await this.execute(script);
      if (value) return value;
      if (Date.now() > end) throw new Error(`timed out waiting for: ${script}`);
      await new Promise((r) => setTimeout(r, interval));
    }
  }

  waitForPage(options) {
    return this.waitFor(
      `return document.readyState === 'complete' && location.href.startsWith('quorvane://localhost/') && !!window.__QUORVANE__`,
      options,
    );
  }

  // Without a GPU the app draws without WebKit's compositing, and then the driver takes its
  // screenshot at the view's next paint, which an idle page never makes: keep a paint coming (an
  // outline that stays fully transparent, toggled) until the screenshot is back.
  async screenshot(name) {
    await this.execute(
      `const root = document.documentElement;
       let flip = false;
       window.__quorvaneRepaint = setInterval(() => {
         flip = !flip;
         root.style.outline = flip ? '1px solid rgba(255, 255, 255, 0)' : '1px solid rgba(0, 0, 0, 0)';
       }, 40);
       setTimeout(() => clearInterval(window.__quorvaneRepaint), 20000);`,
    );
    let png;
    try {
      png = await wd('GET', `${this.url}/screenshot`);
    } finally {
      await this.execute(
        `clearInterval(window.__quorvaneRepaint);
         delete window.__quorvaneRepaint;
         document.documentElement.style.removeProperty('outline');`,
      ).catch(() => undefined);
    }
    const file = join(artifactsDir(), `${name}.png`);
    writeFileSync(file, Buffer.from(png, 'base64'));
    return file;
  }

  async end() {
    if (this.ended) return;
    this.ended = true;
    try {
      await wd('DELETE', this.url);
    } finally {
      rmSync(this.home, { recursive: true, force: true });
    }
  }
}
