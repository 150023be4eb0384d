// Companies, websites with page discovery, and watchlists in the real window: a company added,
// opened, given a website whose pages are discovered and monitored until their first checks show,
// renamed, archived, found among the archived companies and restored; then a watchlist created,
// filled with two companies, emptied of one, renamed and deleted. Checked against the service.
import assert from 'node:assert/strict';
import { after, afterEach, before, describe, test } from 'node:test';
import { screenChecks } from './screen-checks.mjs';
import { COMPANY_ANSWERED, pageDriver, SKIP, startWorld, stopWorld } from './world.mjs';

const ESCAPE = '\uE00C';

// The checkbox whose hidden label names the page.
const PAGE_BOX = `const label = [...document.querySelectorAll('.page-choice label')].find((l) => l.textContent === 'Select ' + arguments[0]);
  return (label && document.getElementById(label.htmlFor)) ?? null;`;

// The first button of the monitored row whose title is the given text ("Check now" while it needs its first check).
const ROW_BUTTON = `const row = [...document.querySelectorAll(".monitor-row")].find((r) => r.querySelector(".monitor-title strong").textContent === arguments[0]);
  return row?.querySelector(".monitor-actions > button") ?? null;`;

// The monitored rows of the open company: title, status and last-checked text.
const ROWS = `return [...document.querySelectorAll('.monitored-pages .monitor-row')].map((row) => {
  const fields = [...row.querySelectorAll('.monitor-field')];
  const field = (caption) => fields.find((f) => f.querySelector('.monitor-field-caption')?.textContent === caption)?.lastElementChild?.textContent;
  return { title: row.querySelector('.monitor-title strong').textContent, status: field('Status'), checked: field('Last checked') };
});`;

const heading = 'return document.querySelector(".page-head h1")?.textContent === arguments[0];';

describe('companies, websites and watchlists', { skip: SKIP ?? false, timeout: 300_000 }, () => {
  let world;
  let token;
  before(async () => {
    world = await startWorld();
    token = await world.service.issueAccessToken();
  });
  after(async () => {
    if (world) await stopWorld(world);
  });

  const page = pageDriver(() => world);
  const screens = screenChecks(() => world.app);
  afterEach((t) => screens.assertClean(t));
  const run = (script, ...args) => world.app.execute(script, ...args);
  const serviceJson = async (path) => {
    const res = await fetch(`${world.service.base}${path}`, { headers: { authorization: `Bearer ${token}` } });
    return { status: res.status, json: res.status === 204 ? null : await res.json() };
  };
  let companyId;

  async function openCompanyFromList(name) {
    await page.waitFor(`${name} in the list`, 'return [...document.querySelectorAll(".company-list a strong")].some((s) => s.textContent === arguments[0]);', name);
    await page.press(`${name} in the list`, 'return [...document.querySelectorAll(".company-list a")].find((a) => a.querySelector("strong")?.textContent === arguments[0]) ?? null;', name);
    await page.waitFor(`the company ${name}`, heading, name);
    await page.waitFor(`the answer for ${name}`, COMPANY_ANSWERED);
  }

  test('adds a company and opens it', async () => {
    await page.waitForText('Quorvane remembers.');
    await page.click('Sign in');
    await page.waitFor('the dashboard', 'return document.querySelectorAll(".dashboard .metric").length === 4;');
    await page.click('Companies', '.sidebar');
    await page.waitForText('Companies in this workspace.');
    await page.waitFor('the active companies', 'return document.querySelectorAll(".company-list a").length > 0;');
    await screens.check('companies');
    await page.click('Add Company', '.page-head-actions');
    await page.waitFor('the add form', 'return !!document.querySelector(".company-form input");');
    await page.type('.company-form input', '  Quill Labs ');
    await page.click('Add Company', '.company-form');
    await page.waitFor('the new company first in the list', 'return document.querySelector(".company-list a strong")?.textContent === "Quill Labs";');
    const created = (await serviceJson('/v1/companies')).json.companies.find((c) => c.name === 'Quill Labs');
    assert.ok(created, 'the service holds the new company under its trimmed name');
    companyId = created.id;
    await openCompanyFromList('Quill Labs');
    await page.waitForText('No websites are associated yet.');
    await screens.check('company');
    const companyCall = (await world.service.requests()).filter((r) => r.path.startsWith('/v1/companies/')).at(-1);
    assert.ok(companyCall.path.startsWith(`/v1/companies/${companyId}`), companyCall.path);
  });

  test('adds a website, discovers its pages and monitors two until their first checks show', async () => {
    await page.click('Add Website', '.company-section .page-head-actions');
    await page.waitFor('the website form', 'return !!document.querySelector(".company-section .company-form input");');
    await page.type('.company-section .company-form input', 'quill.example');
    await page.click('Add Website', '.company-section .company-form');
    await page.waitFor('the website panel', 'return document.querySelector(".website-count")?.textContent === "0 monitored";');
    await page.waitForText('No pages are monitored yet.');

    await page.click('Discover Pages', '.website-summary');
    await page.waitFor('the discovery', 'return [...document.querySelectorAll(".website-panel button")].some((b) => b.textContent === "Add monitored pages");');
    await page.click('Add monitored pages', '.website-panel');
    await page.waitFor('the discovered pages', 'return document.querySelectorAll(".page-choice").length === 6;');
    await screens.check('page discovery');
    for (const url of ['https://quill.example/pricing', 'https://quill.example/blog']) {
      const box = await page.press(`the box of ${url}`, PAGE_BOX, url);
      assert.equal(await run('return arguments[0].checked;', box), true);
    }
    await page.click('Monitor Selected (2)', '.discovered-toolbar');
    await page.waitFor('two monitored pages', 'return document.querySelector(".website-count")?.textContent === "2 active · 0 paused · 0 archived";');
    assert.deepEqual((await run(ROWS)).map((r) => [r.status, r.checked]), [['Needs first check', 'Not yet'], ['Needs first check', 'Not yet']]);
    await world.app.settle();
    await world.app.screenshot('companies-discovery');

    for (const title of ['Pricing', 'Blog']) {
      await page.press(`the first check of ${title}`, ROW_BUTTON, title);
      await page.waitForText('Baseline queued.');
      await page.waitFor('the check request to end', 'return ![...document.querySelectorAll(".monitor-actions > button")].some((b) => b.disabled);');
    }
    // Each read of the discovery moves the queued first checks on: opening the company again reads it.
    for (let round = 0; round < 4; round += 1) {
      const rows = await run(ROWS);
      if (rows.length === 2 && rows.every((r) => r.status === 'Active')) break;
      await page.click('Companies', '.page-head');
      await openCompanyFromList('Quill Labs');
      await page.waitFor('the monitored rows', 'return document.querySelectorAll(".monitored-pages .monitor-row").length === 2;');
    }
    await page.waitFor('both first checks', `${ROWS.replace(/^return /, 'const rows = ')}; return rows.length === 2 && rows.every((r) => r.status === 'Active');`);
    const rows = await run(ROWS);
    assert.ok(rows.every((r) => r.checked !== 'Not yet'), `first checks shown: ${JSON.stringify(rows)}`);
    await screens.check('website panel');
    await page.click('Actions for Pricing', '.website-panel');
    await screens.check('website row menu', { opened: '[role=menu]' });
    await page.keys(ESCAPE);
    await page.waitFor('the menu to close', 'return !document.querySelector("[role=menu]");');
  });

  test("opens a page's history", async () => {
    await page.press('the first monitored page', 'return document.querySelector(".monitored-pages .monitor-title");');
    await page.waitFor('the page history', 'return !!document.querySelector(".monitor-detail .page-history-block");');
    await page.waitForText('No retained changes yet.');
    assert.equal(await run('return document.querySelector(".monitored-pages .monitor-title").getAttribute("aria-expanded");'), 'true');
    const historyCall = (await world.service.requests()).filter((r) => r.path.includes('/domains/quill.example/changes?')).at(-1);
    assert.match(historyCall.path, /page=https%3A%2F%2Fquill\.example%2F(pricing|blog)&limit=5$/);
    await world.app.settle();
    await world.app.screenshot('companies-page-history');
    await screens.check('page history');
  });

  test('renames and archives the company, finds it among the archived ones and restores it', async () => {
    await page.click('Edit Company', '.page-head-actions');
    await page.waitFor('the rename form', 'return !!document.querySelector(".companies-screen > .company-form input");');
    await page.retype('.companies-screen > .company-form input', ' Quill Analytics ');
    await page.click('Save', '.companies-screen > .company-form');
    await page.waitFor('the new name', heading, 'Quill Analytics');

    await page.click('Archive Company', '.page-head-actions');
    await page.waitFor('the archive confirmation', 'return !!document.querySelector(".confirm-dialog");');
    await screens.check('archive prompt', { opened: '.confirm-dialog' });
    await page.click('Archive Company', '.confirm-dialog');
    await page.waitForText('This company is archived. Its pages stay paused until you resume them.');
    assert.equal(await run('return [...document.querySelectorAll(".page-head-actions button")].some((b) => b.textContent === "Restore Company");'), true);
    assert.notEqual((await serviceJson(`/v1/companies/${companyId}`)).json.company.archivedAt, null);

    await page.click('Companies', '.page-head');
    await page.waitForText('Companies in this workspace.');
    await page.click('Archived', '.filter-group');
    await page.waitFor('the archived companies', 'return [...document.querySelectorAll(".company-list a strong")].some((s) => s.textContent === "Quill Analytics");');
    await screens.check('archived companies');
    await openCompanyFromList('Quill Analytics');
    // The record seen before shows at once; the actions follow the service's answer on who may manage.
    await page.waitFor('Restore Company', 'return [...document.querySelectorAll(".page-head-actions button")].some((b) => b.textContent === "Restore Company");');
    await page.click('Restore Company', '.page-head-actions');
    await page.click('Restore Company', '.confirm-dialog');
    await page.waitFor('the restored company', 'return [...document.querySelectorAll(".page-head-actions button")].some((b) => b.textContent === "Archive Company");');
    assert.equal(await run('return document.body.innerText.includes("This company is archived.");'), false);
    assert.equal((await serviceJson(`/v1/companies/${companyId}`)).json.company.archivedAt, null);
  });

  test('creates a watchlist, adds two companies, removes one, renames it and deletes it', async () => {
    await page.click('Watchlists', '.sidebar');
    await page.waitForText('Collections of companies in this workspace.');
    await screens.check('watchlists');
    await page.click('Create Watchlist', '.page-head-actions');
    await page.waitFor('the create form', 'return !!document.querySelector(".company-form input");');
    await page.type('.company-form input', 'Rivals');
    await page.click('Create', '.company-form');
    await page.waitFor('the new watchlist', heading, 'Rivals');
    const watchlistId = (await serviceJson('/v1/watchlists')).json.watchlists.find((w) => w.name === 'Rivals').id;
    await page.waitForText('No companies in this watchlist yet.');

    for (const name of ['Quill Analytics', 'Northwind Analytics']) {
      await page.click('Add Company', '.watchlist-section');
      await page.waitFor('the company choices', 'return document.querySelectorAll(".watchlist-section select option").length > 1;');
      await page.choose('.watchlist-section select', name);
      await page.click('Add', '.watchlist-section .company-form');
      await page.waitFor(`${name} as a member`, 'return [...document.querySelectorAll(".watchlist-member strong")].some((s) => s.textContent === arguments[0]);', name);
    }
    assert.deepEqual(await run('return [...document.querySelectorAll(".watchlist-member strong")].map((s) => s.textContent);'), ['Northwind Analytics', 'Quill Analytics']);
    await world.app.settle();
    await world.app.screenshot('companies-watchlist');
    await screens.check('watchlist');

    await page.click('Remove Northwind Analytics', '.watchlist-section');
    await page.waitFor('one member left', 'return document.querySelectorAll(".watchlist-member").length === 1;');
    assert.deepEqual((await serviceJson(`/v1/watchlists/${watchlistId}`)).json.members.map((m) => m.name), ['Quill Analytics']);

    await page.click('Edit', '.page-head-actions');
    await page.waitFor('the editor', 'return !!document.querySelector(".company-form input");');
    await page.retype('.company-form input', 'Close rivals ');
    await page.click('Save', '.company-form');
    await page.waitFor('the new name', heading, 'Close rivals');

    await page.click('Delete', '.page-head-actions');
    await page.click('Delete watchlist', '.company-form');
    await page.waitForText('Collections of companies in this workspace.');
    await page.waitFor('the list without it', 'return ![...document.querySelectorAll(".watchlist-list strong")].some((s) => s.textContent === "Close rivals");');
    assert.equal((await serviceJson(`/v1/watchlists/${watchlistId}`)).status, 404);
  });
});
