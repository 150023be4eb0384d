// A private world for end-to-end flows: a keyring session under a temporary HOME, the stand-in
// service, and the app signed in through the stand-in browser. Shared by the flow suites.
import assert from 'node:assert/strict';
import { execFileSync } from 'node:child_process';
import { existsSync } from 'node:fs';
import { dirname, join } from 'node:path';
import { fileURLToPath } from 'node:url';
import { appBinary, skipUnlessPresent, skipWithoutDriver, startSession } from './harness.mjs';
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
export const SKIP = skipUnlessPresent(missingTool());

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
  const session = await startSession({ env, path: [STAND_IN_BROWSER], statusFile });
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
    close: () => session.end(),
  };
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
