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
    click: (element) => session.clickElement(element),
    sendKeys: (element, text) => session.sendKeys(element, text),
    setWindowRect: (rect) => session.setWindowRect(rect),
    // Lets the view paint what the page has rendered, so a screenshot shows it.
    settle: () =>
      session.executeAsync('const done = arguments[0]; requestAnimationFrame(() => requestAnimationFrame(() => setTimeout(done, 300)));'),
    screenshot: (name) => session.screenshot(name),
    windowRect: () => session.windowRect(),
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

// A company screen opened again shows its cached record at once and offers "Archive Company" or
// "Restore Company" only when the company's own answer comes; that button can move what lies
// below it, so a flow acts on the screen once it shows.
export const COMPANY_ANSWERED =
  'return [...document.querySelectorAll(".page-head-actions button")].some((b) => b.textContent === "Archive Company" || b.textContent === "Restore Company");';

// The first enabled button, link or menu item inside the elements scope selects whose text or
// accessible name starts with name (the index-th such control when index is given).
const FIND_CONTROL = `const [name, scope, index] = arguments;
  const controls = [...document.querySelectorAll(scope)].flatMap((root) => [...root.querySelectorAll('button, a, [role=menuitem]')]);
  const matching = [...new Set(controls)].filter((c) => !c.disabled && ((c.textContent || '').trim().startsWith(name) || (c.getAttribute('aria-label') || '').startsWith(name)));
  return matching[index] ?? null;`;

// Where a refused control lies and what a click at its centre would reach instead.
const WHERE = `const el = arguments[0];
  const r = el.getBoundingClientRect();
  const hit = document.elementFromPoint((r.left + r.right) / 2, (r.top + r.bottom) / 2);
  return { box: [r.left, r.top, r.right, r.bottom].map(Math.round), window: [innerWidth, innerHeight],
    atCentre: hit ? hit.outerHTML.slice(0, 160) : null };`;

const SELECT_ALL = '\uE009a';
const BACKSPACE = '\uE003';
const TAB = '\uE004';

// Drives the page through its controls, the way a user would: the pointer presses what the
// driver finds in view and uncovered, the keyboard types into the field that has the focus.
export function pageDriver(getWorld) {
  const app = () => getWorld().app;
  const page = {
    text: () => app().execute('return document.body ? document.body.innerText : "";'),
    // Waits until the script answers something truthy, and answers it.
    async waitFor(description, script, ...args) {
      const end = Date.now() + 20000;
      for (;;) {
        const value = await app().execute(script, ...args);
        if (value) return value;
        if (Date.now() > end) assert.fail(`timed out waiting for ${description}; page text: ${(await page.text()).slice(0, 2000)}`);
        await new Promise((r) => setTimeout(r, 150));
      }
    },
    // The element a script answers (null when there is none), clicked with the pointer.
    async press(description, script, ...args) {
      const element = await app().execute(script, ...args);
      assert.ok(element, `no ${description}`);
      try {
        await app().click(element);
      } catch (error) {
        const where = await app().execute(WHERE, element).catch(() => null);
        assert.fail(`${description} could not be pressed: ${error.message}; ${JSON.stringify(where)}`);
      }
      return element;
    },
    // Clicks the first enabled button, link or menu item inside scope whose text or accessible name starts with name.
    click: (name, scope = 'body', index = 0) => page.press(`enabled control named "${name}" in ${scope}`, FIND_CONTROL, name, scope, index),
    // Clicks into the field css selects and types text after what it holds.
    async type(css, text) {
      const field = await page.press(`field ${css}`, 'return document.querySelector(arguments[0]);', css);
      await app().sendKeys(field, text);
    },
    // Clicks into the field, selects what it holds and types text in its place.
    async retype(css, text) {
      const field = await page.press(`field ${css}`, 'return document.querySelector(arguments[0]);', css);
      await app().sendKeys(field, SELECT_ALL);
      await app().sendKeys(field, BACKSPACE + text);
    },
    // Picks the option a script answers from its list. An option has no box of its own for the
    // driver to scroll to, so its list is first scrolled into view, as a person scrolls to a field.
    pickOption: (description, script, ...args) =>
      page.press(
        description,
        `const option = (() => { ${script} })();
         option?.closest('select')?.scrollIntoView({ block: 'center' });
         return option;`,
        ...args,
      ),
    // Picks the option of the select css selects whose value or text is choice.
    choose: (css, choice) =>
      page.pickOption(
        `option "${choice}" of ${css}`,
        'return [...(document.querySelector(arguments[0])?.options ?? [])].find((o) => o.value === arguments[1] || o.textContent.trim() === arguments[1]) ?? null;',
        css,
        choice,
      ),
    // Types an ISO date (yyyy-mm-dd) into a date field part by part, in the order the page's
    // locale shows the parts, Tab moving between them. The field takes the focus from the keyboard,
    // which starts at its first part; a click would land in whichever part lies at its centre.
    async typeDate(css, iso) {
      const field = await app().execute('return document.querySelector(arguments[0]);', css);
      assert.ok(field, `no date field ${css}`);
      const order = await app().execute(
        'return new Intl.DateTimeFormat(undefined, { year: "numeric", month: "2-digit", day: "2-digit" }).formatToParts(new Date()).map((p) => p.type).filter((t) => t !== "literal");',
      );
      const [year, month, day] = iso.split('-');
      await app().sendKeys(field, order.map((part) => ({ year, month, day })[part]).join(TAB));
    },
    // Sends keys to the element that has the focus (the page itself when nothing has).
    async keys(text) {
      const focused = await app().execute('return document.activeElement ?? document.body;');
      await app().sendKeys(focused, text);
    },
    waitForText: (text) => page.waitFor(`"${text}"`, 'return document.body && document.body.innerText.includes(arguments[0]);', text),
    badge: () => app().execute('const b = document.querySelector(".notification-count"); return b ? b.textContent.trim() : null;'),
  };
  return page;
}
