// A private world for end-to-end flows: a keyring session under a temporary HOME, the stand-in
// service, and the app signed in through the stand-in browser. Shared by the flow suites.
import assert from 'node:assert/strict';
import { execFileSync } from 'node:child_process';
import { existsSync } from 'node:fs';
import { dirname, join } from 'node:path';
import { fileURLToPath } from 'node:url';
import { appBinary, skipWithoutDriver, startSession } from './harness.mjs';
import { startPrivateKeyring } from './keyring.mjs';
import { startStandInService } from './service.mjs';

const HERE = dirname(fileURLToPath(import.meta.url));
const STAND_IN_BROWSER = join(HERE, 'bin');

function missingTool() {
  const noDriver = skipWithoutDriver();
  if (noDriver) return noDriver;
  if (!existsSync(appBinary())) return `the app is not built (${appBinary()})`;
  for (const tool of ['dbus-run-session', 'gnome-keyring-daemon', 'gdbus', 'secret-tool']) {
    try {
      execFileSync('sh', ['-c', `command -v ${tool}`], { stdio: 'ignore' });
    } catch {
      return `${tool} is not installed`;
    }
  }
  return null;
}
export const SKIP = missingTool();

// A private world for one app: keyring session with its temporary HOME, stand-in service, the app.
// statusFile, when given, receives the app's exit status once it ends.
export async function startWorld({ statusFile } = {}) {
  const world = { close: [] };
  try {
    const keyring = await startPrivateKeyring();
    world.close.push(() => keyring.stop());
    const service = await startStandInService();
    world.close.push(() => service.close());
    const app = await openApp({
      ...keyring.env,
      ...service.appEnv(),
      E2E_BROWSER_LOG: join(keyring.home, 'browser.log'),
      E2E_BROWSER_FAIL_FILE: join(keyring.home, 'no-browser'),
      E2E_BROWSER_IDLE_FILE: join(keyring.home, 'browser-idle'),
    }, { statusFile });
    world.close.push(() => app.close());
    Object.assign(world, { home: keyring.home, keyring, service, app });
    return world;
  } catch (error) {
    await stopWorld(world);
    throw error;
  }
}

// The app through the shared harness, with the stand-in browser first on its PATH.
async function openApp(env, { statusFile } = {}) {
  const session = await startSession({ env, path: [STAND_IN_BROWSER], unset: ['WAYLAND_DISPLAY'], statusFile });
  try {
    // A browser sign-in holds its command until the callback arrives.
    await session.setTimeouts({ script: 200_000 });
    await session.waitForPage();
  } catch (error) {
    await session.end().catch(() => {});
    throw error;
  }
  return {
    async invoke(name, args) {
      const answer = await session.invoke(name, args);
      return 'rejected' in answer ? { error: answer.rejected } : { ok: answer.value ?? null };
    },
    execute: (script, ...args) => session.execute(script, args),
    executeAsync: (script, ...args) => session.executeAsync(script, args),
    // Types into the element that css selects, through the window's own keyboard input.
    type: async (css, text) => session.sendKeys(await session.findElement(css), text),
    // Lets the view paint what the page has rendered, so a screenshot shows it.
    settle: () =>
      session.executeAsync('const done = arguments[0]; requestAnimationFrame(() => requestAnimationFrame(() => setTimeout(done, 300)));'),
    screenshot: (name) => session.screenshot(name),
    // Clicks the first element that css selects, or the first button or link inside it whose
    // text starts with name, with the mouse through the driver.
    click: async (css, name) =>
      session.click(
        name === undefined
          ? await session.findElement(css)
          : await session.findElementByXPath(`${cssScopeXPath(css)}//*[self::button or self::a][starts-with(normalize-space(), ${xpathText(name)})]`),
      ),
    windowRect: () => session.windowRect(),
    setWindowRect: (rect) => session.setWindowRect(rect),
    close: () => session.end(),
  };
}

// An XPath string literal for any text.
function xpathText(text) {
  return text.includes("'") ? `concat('${text.split("'").join(`', "'", '`)}')` : `'${text}'`;
}

// The XPath of the elements a simple class selector (".a .b") names; '' for the whole page.
function cssScopeXPath(css) {
  if (css === 'body' || css === '') return '';
  return css
    .split(/\s+/)
    .map((part) => {
      const name = /^\.([\w-]+)$/.exec(part);
      if (!name) throw new Error(`click: only class selectors scope a name (${css})`);
      return `//*[contains(concat(' ', normalize-space(@class), ' '), ' ${name[1]} ')]`;
    })
    .join('');
}

export async function stopWorld(world) {
  for (const close of world.close.reverse()) {
    try {
      await close();
    } catch {
      // keep tearing down the rest
    }
  }
}

// Drives the page through its controls, the way a user would.
export function pageDriver(getWorld) {
  const page = {
    text: () => getWorld().app.execute('return document.body ? document.body.innerText : "";'),
    async waitFor(description, script, ...args) {
      const end = Date.now() + 20000;
      for (;;) {
        if (await getWorld().app.execute(script, ...args)) return;
        if (Date.now() > end) assert.fail(`timed out waiting for ${description}; page text: ${(await page.text()).slice(0, 400)}`);
        await new Promise((r) => setTimeout(r, 150));
      }
    },
    // Clicks the first button or link inside scope whose text or accessible name starts with name.
    async click(name, scope = 'body') {
      const clicked = await getWorld().app.execute(
        `const [name, scope] = arguments;
         const root = document.querySelector(scope);
         const button = root && [...root.querySelectorAll('button, a')].find((b) =>
           (b.textContent || '').trim().startsWith(name) || (b.getAttribute('aria-label') || '').startsWith(name));
         if (!button || button.disabled) return false;
         button.click();
         return true;`,
        name,
        scope,
      );
      assert.ok(clicked, `no enabled control named ${name}`);
    },
    waitForText: (text) => page.waitFor(`"${text}"`, 'return document.body && document.body.innerText.includes(arguments[0]);', text),
    badge: () => getWorld().app.execute('const b = document.querySelector(".notification-count"); return b ? b.textContent.trim() : null;'),
  };
  return page;
}
