// What a person sees on each screen, checked in the real window: list rows that hold their content
// and do not lie over one another, an opened menu, panel or dialog that lies inside the window,
// and axe-core's accessibility rules, at every size of one table of window sizes. The checks and
// the table are exported for flows that measure one screen closely (layout.test.mjs). A flow
// calls `check` on each screen it reaches; what a check finds is collected and fails the test once
// the flow has gone as far as it can (`assertClean`), so one fault does not hide the next screen's.
import { createRequire } from 'node:module';
import { readFileSync } from 'node:fs';

// The window sizes every screen must hold at, and how monitored pages show at each: a table under
// column heads where it fits, stacked cards (the page and its actions on one line, the other
// fields below at full width with their captions) where it does not, one column in a narrow
// window. At 1100 px the table no longer fits while no step of the window's layout has come yet.
export const WINDOW_SIZES = [
  { width: 1280, height: 800, monitorRows: 'table' },
  { width: 1100, height: 800, monitorRows: 'cards' },
  { width: 700, height: 800, monitorRows: 'column' },
  { width: 400, height: 700, monitorRows: 'column' },
];

// The sizes a person's flows are checked at: the 1100 px step matters only to the monitored rows'
// in-between layout, which the checks above measure.
export const PERSON_SIZES = WINDOW_SIZES.filter(({ width }) => width !== 1100);

// Containers whose children are rows. Monitored-page rows sit in a div of their own.
const LISTS = 'ul, ol, tbody, [role=list], [role=rowgroup], [role=menu], .monitor-table';

// Children of a list further apart than rounding: a shared border or sub-pixel edge is not an overlap.
const SLACK = 1;

// Helpers both page scripts below start with: wait until what was scrolled is laid out and
// painted, a box in whole pixels, and an element named as a selector would.
const PAGE_HELPERS = `const frame = () => new Promise((r) => requestAnimationFrame(() => requestAnimationFrame(r)));
const round = (r) => ({ left: Math.round(r.left), top: Math.round(r.top), right: Math.round(r.right), bottom: Math.round(r.bottom) });
const name = (el) => el ? el.tagName.toLowerCase() + (el.id ? '#' + el.id : '') + [...el.classList].map((c) => '.' + c).join('') : 'nothing';`;

// Rows of every list on the page, each scrolled into view before it is measured (rows that are not
// drawn yet keep a stand-in size), measured by what they draw: their own box and every visible
// element and text inside, cut only by the row's inner scroll or clip boxes. Answers the pairs of
// consecutive rows whose drawings meet.
const OVERLAPPING_ROWS = `const [lists, slack, done] = arguments;
${PAGE_HELPERS}
const path = (el) => { const parts = []; for (let e = el; e && e !== document.body && parts.length < 3; e = e.parentElement) parts.unshift(name(e)); return parts.join(' > '); };
const words = (el) => (el.innerText || el.textContent || '').replace(/\\s+/g, ' ').trim().slice(0, 60);
const meet = (a, b) => Math.min(a.right, b.right) - Math.max(a.left, b.left) > slack && Math.min(a.bottom, b.bottom) - Math.max(a.top, b.top) > slack;
const cut = (a, b) => ({ left: Math.max(a.left, b.left), top: Math.max(a.top, b.top), right: Math.min(a.right, b.right), bottom: Math.min(a.bottom, b.bottom) });
// A box that cuts what lies inside it off at its edges: by overflow, or by a clip path (text for
// assistive technology only). The body's overflow belongs to the window: it clips nothing of its own.
const clips = (el) => {
  const s = getComputedStyle(el);
  return el !== document.body && (s.overflowX !== 'visible' || s.overflowY !== 'visible' || s.clipPath !== 'none' || (s.clip && s.clip !== 'auto'));
};
const shown = (el) => { const s = getComputedStyle(el); return s.display !== 'none' && s.visibility !== 'hidden'; };

function drawing(row) {
  const own = row.getBoundingClientRect();
  let area = own.width > 0 || own.height > 0 ? round(own) : null;
  const clipOf = new Map([[row, null]]);
  const inherited = (el) => {
    if (clipOf.has(el)) return clipOf.get(el);
    const parent = inherited(el.parentElement);
    const box = clips(el) ? el.getBoundingClientRect() : null;
    const clip = box ? (parent ? cut(parent, box) : box) : parent;
    clipOf.set(el, clip);
    return clip;
  };
  const walker = document.createTreeWalker(row, NodeFilter.SHOW_ELEMENT | NodeFilter.SHOW_TEXT, {
    acceptNode(node) {
      if (node.nodeType === Node.TEXT_NODE) return node.data.trim() ? NodeFilter.FILTER_ACCEPT : NodeFilter.FILTER_SKIP;
      const s = getComputedStyle(node);
      // A fixed layer (an open menu) is drawn against the window, not in the row.
      if (s.display === 'none' || s.position === 'fixed') return NodeFilter.FILTER_REJECT;
      return s.visibility === 'hidden' ? NodeFilter.FILTER_SKIP : NodeFilter.FILTER_ACCEPT;
    },
  });
  for (let node = walker.nextNode(); node; node = walker.nextNode()) {
    let box;
    let owner;
    if (node.nodeType === Node.TEXT_NODE) {
      owner = node.parentElement;
      if (!shown(owner)) continue;
      const range = document.createRange();
      range.selectNodeContents(node);
      box = range.getBoundingClientRect();
    } else {
      owner = node.parentElement;
      box = node.getBoundingClientRect();
    }
    const clip = owner === row || !row.contains(owner) ? null : inherited(owner);
    const r = clip ? cut(round(box), clip) : round(box);
    // What is cut down to a pixel or less draws nothing a person sees (text for assistive technology only).
    if (r.right - r.left <= 1 || r.bottom - r.top <= 1) continue;
    area = area ? { left: Math.min(area.left, r.left), top: Math.min(area.top, r.top), right: Math.max(area.right, r.right), bottom: Math.max(area.bottom, r.bottom) } : r;
  }
  return area && round(area);
}

function inView(el) {
  const r = el.getBoundingClientRect();
  if (r.top < 0 || r.bottom > innerHeight || r.left < 0 || r.right > innerWidth) return false;
  for (let a = el.parentElement; a && a !== document.documentElement; a = a.parentElement) {
    if (!clips(a)) continue;
    const b = a.getBoundingClientRect();
    if (r.top < b.top || r.bottom > b.bottom || r.left < b.left || r.right > b.right) return false;
  }
  return true;
}

(async () => {
  const scrolled = new Map([[document.scrollingElement, [scrollX, scrollY]]]);
  const remember = (el) => {
    for (let a = el.parentElement; a; a = a.parentElement) {
      if (!scrolled.has(a) && (a.scrollHeight > a.clientHeight || a.scrollWidth > a.clientWidth)) scrolled.set(a, [a.scrollLeft, a.scrollTop]);
    }
  };
  const found = [];
  for (const list of document.querySelectorAll(lists)) {
    if (!list.checkVisibility()) continue;
    const rows = [...list.children].filter((row) => row.checkVisibility() && row.tagName !== 'TEMPLATE');
    for (let i = 0; i + 1 < rows.length; i++) {
      const [a, b] = [rows[i], rows[i + 1]];
      if (!inView(a) || !inView(b)) {
        remember(a);
        a.scrollIntoView({ block: 'start', inline: 'nearest' });
        await frame();
      }
      const [da, db] = [drawing(a), drawing(b)];
      if (da && db && meet(da, db)) {
        found.push({ list: path(list), rows: [i, i + 1], first: { row: name(a), text: words(a), box: round(a.getBoundingClientRect()), drawn: da },
          second: { row: name(b), text: words(b), box: round(b.getBoundingClientRect()), drawn: db } });
      }
    }
  }
  for (const [el, [left, top]] of scrolled) el.scrollTo(left, top);
  await frame();
  done(found);
})().catch((error) => done([{ error: String(error && error.stack || error) }]));`;

// Where the opened element lies once it is brought into view: inside the window (an element in
// the page's flow that is taller than its scrolling room only needs its top inside, the rest scrolls),
// and neither covered nor cut off by a box around it: the points a person would aim at hit the
// element itself.
const OUTSIDE_WINDOW = `const [css, done] = arguments;
${PAGE_HELPERS}
const clips = (el) => { const s = getComputedStyle(el); return el !== document.body && (s.overflowX !== 'visible' || s.overflowY !== 'visible'); };
(async () => {
  const els = [...document.querySelectorAll(css)].filter((el) => el.checkVisibility());
  if (els.length === 0) return done([{ selector: css, problem: 'not open' }]);
  const found = [];
  for (const el of els) {
    let fixed = false;
    for (let a = el; a; a = a.parentElement) if (getComputedStyle(a).position === 'fixed') fixed = true;
    // The room the page gives it: the window, and inside it every box around it that scrolls.
    const room = () => {
      const space = { top: 0, bottom: innerHeight };
      if (fixed) return space;
      for (let a = el.parentElement; a && a !== document.documentElement; a = a.parentElement) {
        if (!clips(a)) continue;
        const b = a.getBoundingClientRect();
        space.top = Math.max(space.top, b.top);
        space.bottom = Math.min(space.bottom, b.bottom);
      }
      return space;
    };
    const before = room();
    const tallInFlow = !fixed && el.getBoundingClientRect().height > before.bottom - before.top + 0.5;
    // A panel drawn against the window follows the control that opened it, which the row checks
    // may have scrolled away: a person scrolls that control back into view first.
    const opener = fixed && el.id ? document.querySelector('[aria-controls="' + CSS.escape(el.id) + '"]') : null;
    if (opener) opener.scrollIntoView({ block: 'center', inline: 'nearest' });
    if (!fixed) el.scrollIntoView({ block: tallInFlow ? 'start' : 'center', inline: 'nearest' });
    await frame();
    const r = el.getBoundingClientRect();
    const box = round(r);
    const view = { width: innerWidth, height: innerHeight };
    if (r.left < -0.5 || r.top < -0.5 || r.right > innerWidth + 0.5 || (!tallInFlow && r.bottom > innerHeight + 0.5)) {
      // Where its opener lies tells a panel left behind from one placed beside an unreachable control.
      found.push({ selector: css, element: name(el), problem: 'outside the window', box, opener: opener && round(opener.getBoundingClientRect()), window: view });
      continue;
    }
    // The part a person aims at: all of it, or for an element in the page's flow taller than its
    // room the part that the room shows.
    const aim = { left: r.left, top: r.top, right: r.right, bottom: r.bottom };
    if (tallInFlow) {
      const space = room();
      aim.top = Math.max(aim.top, space.top);
      aim.bottom = Math.min(aim.bottom, space.bottom);
    }
    // Far enough from the edges that rounded corners and a scroll bar beside it do not count.
    const inset = Math.min(12, (aim.right - aim.left) / 4, (aim.bottom - aim.top) / 4);
    const midX = (aim.left + aim.right) / 2;
    const midY = (aim.top + aim.bottom) / 2;
    const points = [[midX, midY], [aim.left + inset, midY], [aim.right - inset, midY], [midX, aim.top + inset], [midX, aim.bottom - inset]];
    for (const [x, y] of points) {
      const hit = document.elementFromPoint(x, y);
      if (!hit || !el.contains(hit)) {
        found.push({ selector: css, element: name(el), problem: 'covered or cut off', point: [Math.round(x), Math.round(y)], hit: name(hit), box, window: view });
        break;
      }
    }
  }
  done(found);
})().catch((error) => done([{ selector: css, error: String(error && error.stack || error) }]));`;

// Every box of the rows that css selects, measured where the rows are, in view or not: a row whose
// content reaches out of its box (cut off by the workspace, which never scrolls sideways), into
// the next row, or past the window's right edge is reported. Placed layers (menus) are left out.
const ROW_FAULTS = `const rows = [...document.querySelectorAll(arguments[0])];
  const faults = [];
  rows.forEach((row, i) => {
    const box = row.getBoundingClientRect();
    for (const part of row.querySelectorAll('*')) {
      const r = part.getBoundingClientRect();
      const position = getComputedStyle(part).position;
      if (r.width === 0 || r.height === 0 || position === 'absolute' || position === 'fixed') continue;
      if (r.bottom > box.bottom + 0.5 || r.right > box.right + 0.5 || r.left < box.left - 0.5) {
        faults.push({ row: i, part: part.className || part.tagName, box: [box.left, box.top, box.right, box.bottom].map(Math.round), at: [r.left, r.top, r.right, r.bottom].map(Math.round) });
        break;
      }
    }
    const next = rows[i + 1];
    if (next && next.getBoundingClientRect().top < box.bottom - 0.5) faults.push({ row: i, overlapsNext: Math.round(box.bottom - next.getBoundingClientRect().top) });
    if (box.right > innerWidth) faults.push({ row: i, beyondWindow: Math.round(box.right - innerWidth) });
  });
  return { count: rows.length, faults };`;

let axeSource;
function axeScript() {
  axeSource ??= readFileSync(createRequire(import.meta.url).resolve('axe-core/axe.min.js'), 'utf8');
  return axeSource;
}

// Findings of axe-core's rules on the whole page, worst first, as { id, impact, help, nodes }.
export async function axeFindings(app) {
  if (!(await app.execute('return typeof window.axe === "object";'))) {
    await app.execute(`${axeScript()}\n;return typeof window.axe;`);
  }
  const answer = await app.executeAsync(
    `const done = arguments[0];
     window.axe.run(document, { resultTypes: ['violations'] }).then(
       (r) => done(r.violations.map((v) => ({ id: v.id, impact: v.impact, help: v.help,
         nodes: v.nodes.map((n) => ({ target: n.target.join(' '), html: n.html.slice(0, 200), summary: n.failureSummary })) }))),
       (e) => done({ error: String(e) }));`,
  );
  if (!Array.isArray(answer)) throw new Error(`axe-core did not run: ${answer.error}`);
  return answer;
}

// Pairs of consecutive list rows on the page that lie over one another.
export const overlappingRows = (app) => app.executeAsync(OVERLAPPING_ROWS, LISTS, SLACK);

// How many rows css selects ({ count }) and how they fail to hold their content ({ faults }).
export const rowFaults = (app, css) => app.execute(ROW_FAULTS, css);

// How the elements css selects fall outside the window or under something else; [] when they
// lie inside it in plain view.
export const outsideWindow = (app, css) => app.executeAsync(OUTSIDE_WINDOW, css);

// Sets the window's size and waits until the page has it.
export async function resizeWindow(app, { width, height }) {
  await app.setWindowRect({ width, height });
  const end = Date.now() + 5000;
  const taken = 'return innerWidth === arguments[0] && innerHeight === arguments[1];';
  while (!(await app.execute(taken, width, height))) {
    if (Date.now() > end) throw new Error(`the window did not take the size ${width}x${height}`);
    await new Promise((r) => setTimeout(r, 50));
  }
  await app.settle();
}

// The display the suite runs on (tests/e2e/run.sh).
const SCREEN = { width: 1280, height: 900 };

// Gives the window of the given size the keyboard, which the engine needs to draw any focus mark
// at all, and answers whether it has it. Under X with no window manager the keyboard goes to the
// window under the pointer, which rests at the middle of the screen: the window is centred there,
// as a person's window has the keyboard. A headless Wayland compositor has no keyboard to give:
// the marks cannot be seen there, and the answer is false.
export async function takeKeyboard(app, { width, height }) {
  const focused = 'return document.hasFocus();';
  if (process.env.WAYLAND_DISPLAY) return app.execute(focused);
  await app.setWindowRect({ x: (SCREEN.width - width) / 2, y: (SCREEN.height - height) / 2 });
  const end = Date.now() + 20000;
  while (!(await app.execute(focused))) {
    if (Date.now() > end) throw new Error(`the ${width}x${height} window did not get the keyboard`);
    await new Promise((r) => setTimeout(r, 150));
  }
  return true;
}

// The text and background colours the style itself sets for a use, below the contrast axe-core
// asks of text of their size. Every other colour pair it finds is a fault of the page's colours.
// The panel surface is stone at 18 % mixed into slate.
export const CONTRAST_SET_BY_STYLE = [
  {
    text: '#bd755a',
    background: '#17222c',
    use: 'the alert colour (clay) on a panel: errors, removed diff lines, critical importance, failed states, alert change kinds',
  },
  { text: '#4d5f70', background: '#17222c', use: "a panel head's note, stone at 12 px on the panel" },
];

// axe-core's colour-contrast finding for one element names its two colours in its summary.
const CONTRAST_COLOURS = /foreground color: (#[0-9a-f]{3,8}), background color: (#[0-9a-f]{3,8})/i;

// The elements of axe-core's colour-contrast findings whose colour pair the style does not set
// for a use, each with what axe-core said of it.
export function contrastFaults(findings) {
  const allowed = (summary) => {
    const colours = CONTRAST_COLOURS.exec(summary ?? '');
    return !!colours && CONTRAST_SET_BY_STYLE.some((pair) => pair.text === colours[1].toLowerCase() && pair.background === colours[2].toLowerCase());
  };
  return findings.filter((f) => f.id === 'color-contrast').flatMap((f) => f.nodes.filter((node) => !allowed(node.summary)));
}

// Serious accessibility findings fail a screen; colour contrast fails it for any pair of colours
// that CONTRAST_SET_BY_STYLE does not list, whatever the impact axe-core gives it.
const FAILING_IMPACTS = new Set(['critical', 'serious']);

// One recorder per suite: check(screen, { opened }) at every window size, assertClean(t) after
// each test. What was found is also written as the test's diagnostic, where it shows even when
// the test failed on its own before the end.
export function screenChecks(getApp) {
  let problems = [];
  return {
    // opened: css of the menu, panel or dialog the flow has just opened, if any.
    async check(screen, { opened = [] } = {}) {
      const app = getApp();
      const note = (what, details) => problems.push({ screen, what, details });
      const findings = await axeFindings(app);
      const failing = findings.filter((f) => FAILING_IMPACTS.has(f.impact) && f.id !== 'color-contrast');
      if (failing.length) note('axe-core', failing);
      const contrast = contrastFaults(findings);
      if (contrast.length) note('colour contrast', contrast);
      try {
        for (const size of WINDOW_SIZES) {
          await resizeWindow(app, size);
          const at = `${size.width}x${size.height}`;
          const rows = await overlappingRows(app);
          if (rows.length) note(`rows overlap at ${at}`, rows);
          for (const css of [opened].flat()) {
            const outside = await outsideWindow(app, css);
            if (outside.length) note(`opened element at ${at}`, outside);
          }
        }
      } finally {
        await resizeWindow(app, WINDOW_SIZES[0]);
      }
    },
    assertClean(t) {
      const found = problems;
      problems = [];
      if (!found.length) return;
      for (const problem of found) t?.diagnostic(JSON.stringify(problem));
      throw new Error(`what a person would meet on these screens:\n${JSON.stringify(found, null, 2)}`);
    },
  };
}
