import { afterAll, beforeAll, beforeEach, describe, expect, it } from 'vitest';
import { changedCompanyAnswerSchema, companyListAnswerSchema, oneCompanyAnswerSchema } from '../../../web/src/features/companies/api/records.ts';
import {
  addedWebsiteAnswerSchema,
  baselineAnswerSchema,
  checkAnswerSchema,
  discoveryAnswerSchema,
  selectionAnswerSchema,
  websiteListAnswerSchema,
} from '../../../web/src/features/companies/api/websites.ts';
import {
  memberAnswerSchema,
  watchlistAnswerSchema,
  watchlistDetailAnswerSchema,
  watchlistListAnswerSchema,
} from '../../../web/src/features/watchlists/api/records.ts';
import { api, control, signIn, startService } from './helpers.mjs';

// The company, website, discovery and watchlist answers as the page reads them, with the page's
// own schemas, and the state that the changing calls change.

let ctx;
let token;
beforeAll(async () => {
  ctx = await startService();
});
afterAll(() => ctx.close());
// Each test starts from the seed workspace (a reset also ends the sign-in).
beforeEach(async () => {
  await control(ctx.base, 'reset', {});
  token = (await signIn(ctx.base, ctx.service.clientId)).access_token;
});

async function call(path, schema, options = {}, status = 200) {
  const res = await api(ctx.base, token, path, options);
  expect(res.status, `${options.method ?? 'GET'} ${path} ${res.raw.toString()}`).toBe(status);
  if (!schema) return res.json;
  const parsed = schema.safeParse(res.json);
  expect(parsed.success, JSON.stringify(parsed.error?.issues)).toBe(true);
  return parsed.data;
}

const companies = async (archived = false) =>
  (await call(archived ? '/v1/companies?archived=true' : '/v1/companies', companyListAnswerSchema)).companies;

describe('companies', () => {
  it('creates, renames, archives and restores a company, each answer read by the page', async () => {
    const { company } = await call('/v1/companies', changedCompanyAnswerSchema, { method: 'POST', body: { name: '  Quill Labs ' } }, 201);
    expect(company.name).toBe('Quill Labs');
    expect((await companies()).map((c) => c.id)).toContain(company.id);
    const one = await call(`/v1/companies/${company.id}`, oneCompanyAnswerSchema);
    expect(one).toMatchObject({ company: { name: 'Quill Labs', archivedAt: null }, canManage: true });

    await call(`/v1/companies/${company.id}`, changedCompanyAnswerSchema, { method: 'PATCH', body: { name: 'Quill' } });
    const archived = await call(`/v1/companies/${company.id}/archive`, changedCompanyAnswerSchema, { method: 'POST' });
    expect(archived.company).toMatchObject({ name: 'Quill' });
    expect(archived.company.archivedAt).not.toBeNull();
    expect((await companies()).some((c) => c.id === company.id)).toBe(false);
    expect((await companies(true)).map((c) => c.id)).toContain(company.id);

    await call(`/v1/companies/${company.id}/restore`, changedCompanyAnswerSchema, { method: 'POST' });
    expect((await companies()).map((c) => c.id)).toContain(company.id);
    expect((await companies(true)).some((c) => c.id === company.id)).toBe(false);
  });

  it.each([
    ['a name of spaces', { name: '   ' }, 400],
    ['a name over 200 characters', { name: 'x'.repeat(201) }, 400],
    ['a name already taken', { name: 'Northwind Analytics' }, 409],
  ])('refuses %s with the error shape the page shows', async (_case, body, status) => {
    const res = await api(ctx.base, token, '/v1/companies', { method: 'POST', body });
    expect(res.status).toBe(status);
    expect(typeof res.json.error).toBe('string');
    expect(typeof res.json.message).toBe('string');
  });

  it('answers an injected failure in place of the real handler', async () => {
    await control(ctx.base, 'fail', { method: 'POST', path: '/v1/companies', status: 503, times: 1 });
    const res = await api(ctx.base, token, '/v1/companies', { method: 'POST', body: { name: 'Never' } });
    expect([res.status, res.json.message]).toEqual([503, 'The service is unavailable.']);
    expect((await companies()).some((c) => c.name === 'Never')).toBe(false);
  });
});

describe('websites and discovery', () => {
  it('adds a website, discovers it, monitors two pages and finishes their first checks after a few reads', async () => {
    const { company } = await call('/v1/companies', changedCompanyAnswerSchema, { method: 'POST', body: { name: 'Quill Labs' } }, 201);
    const site = `/v1/companies/${company.id}/domains`;
    expect((await call(site, websiteListAnswerSchema)).domains).toEqual([]);
    const { domain } = await call(site, addedWebsiteAnswerSchema, { method: 'POST', body: { website: 'https://Quill.example/about' } }, 201);
    expect(domain.host).toBe('quill.example');
    // The same website again answers the one the company has.
    expect((await call(site, addedWebsiteAnswerSchema, { method: 'POST', body: { website: 'quill.example' } })).domain).toEqual(domain);
    expect((await call(site, websiteListAnswerSchema)).domains).toHaveLength(1);

    const base = `${site}/quill.example`;
    expect((await call(`${base}/discovery`, discoveryAnswerSchema)).discovery).toBeNull();
    const found = (await call(`${base}/discovery`, discoveryAnswerSchema, { method: 'POST' })).discovery;
    expect(found.pages.every((p) => !p.monitored)).toBe(true);
    const chosen = [found.pages[1].url, found.pages[0].url];
    await call(`${base}/discovery/selections`, selectionAnswerSchema, { method: 'POST', body: { pages: chosen } });
    let pages = (await call(`${base}/discovery`, discoveryAnswerSchema)).discovery.pages;
    expect(pages.filter((p) => p.monitored).map((p) => p.url).sort()).toEqual([...chosen].sort());

    for (const url of chosen) {
      expect(await call(`${base}/baseline`, baselineAnswerSchema, { method: 'POST', body: { page: url } }, 202)).toEqual({ queued: 1, skipped: 0 });
    }
    // Asked twice while it runs, the first check is skipped.
    expect(await call(`${base}/baseline`, baselineAnswerSchema, { method: 'POST', body: { page: chosen[0] } }, 202)).toEqual({ queued: 0, skipped: 1 });
    for (let read = 0; read < 3; read += 1) pages = (await call(`${base}/discovery`, discoveryAnswerSchema)).discovery.pages;
    const monitored = pages.filter((p) => p.monitored);
    expect(monitored.every((p) => p.baseline && p.lastCheckedAt && p.lastResult === 'unchanged')).toBe(true);
    // With its first check done, a page takes checks and no second first check.
    expect(await call(`${base}/baseline`, baselineAnswerSchema, { method: 'POST', body: { page: chosen[0] } }, 202)).toEqual({ queued: 0, skipped: 1 });
    expect(await call(`${base}/checks`, checkAnswerSchema, { method: 'POST', body: { page: chosen[0] } }, 202)).toEqual({ queued: 1, skipped: 0 });
  });

  it('reads every seeded website and discovery with the page schemas', async () => {
    for (const company of [...(await companies()), ...(await companies(true))]) {
      const { domains } = await call(`/v1/companies/${company.id}/domains`, websiteListAnswerSchema);
      for (const { host } of domains) {
        await call(`/v1/companies/${company.id}/domains/${encodeURIComponent(host)}/discovery`, discoveryAnswerSchema);
      }
    }
  });
});

describe('watchlists', () => {
  it('creates a watchlist, adds two companies, removes one, renames it and deletes it', async () => {
    const [first, second] = await companies();
    const { watchlist } = await call('/v1/watchlists', watchlistAnswerSchema, { method: 'POST', body: { name: ' Rivals ', description: '' } }, 201);
    expect(watchlist).toMatchObject({ name: 'Rivals', description: null });
    const path = `/v1/watchlists/${watchlist.id}`;
    for (const c of [first, second]) await call(`${path}/members`, memberAnswerSchema, { method: 'POST', body: { companyId: c.id } }, 201);
    let entry = (await call('/v1/watchlists', watchlistListAnswerSchema)).watchlists.find((w) => w.id === watchlist.id);
    expect(entry.memberCount).toBe(2);

    expect((await api(ctx.base, token, `${path}/members/${first.id}`, { method: 'DELETE' })).status).toBe(204);
    const detail = await call(path, watchlistDetailAnswerSchema);
    expect(detail.members.map((m) => m.companyId)).toEqual([second.id]);

    await call(path, watchlistAnswerSchema, { method: 'PATCH', body: { name: 'Close rivals', description: 'Who we lose deals to' } });
    entry = (await call('/v1/watchlists', watchlistListAnswerSchema)).watchlists.find((w) => w.id === watchlist.id);
    expect(entry).toMatchObject({ name: 'Close rivals', description: 'Who we lose deals to', memberCount: 1 });

    expect((await api(ctx.base, token, path, { method: 'DELETE' })).status).toBe(204);
    expect((await call('/v1/watchlists', watchlistListAnswerSchema)).watchlists.some((w) => w.id === watchlist.id)).toBe(false);
    expect((await api(ctx.base, token, path)).status).toBe(404);
  });

  it('reads the seeded watchlists with the page schemas, their members by the companies current names', async () => {
    const { watchlists } = await call('/v1/watchlists', watchlistListAnswerSchema);
    expect(watchlists.length).toBeGreaterThan(0);
    const [member] = (await call(`/v1/watchlists/${watchlists[0].id}`, watchlistDetailAnswerSchema)).members;
    await call(`/v1/companies/${member.companyId}`, changedCompanyAnswerSchema, { method: 'PATCH', body: { name: 'Renamed Co' } });
    const again = await call(`/v1/watchlists/${watchlists[0].id}`, watchlistDetailAnswerSchema);
    expect(again.members.find((m) => m.companyId === member.companyId).name).toBe('Renamed Co');
  });

  it('refuses a second entry of one company', async () => {
    const { watchlists } = await call('/v1/watchlists', watchlistListAnswerSchema);
    const [member] = (await call(`/v1/watchlists/${watchlists[0].id}`, watchlistDetailAnswerSchema)).members;
    const res = await api(ctx.base, token, `/v1/watchlists/${watchlists[0].id}/members`, { method: 'POST', body: { companyId: member.companyId } });
    expect([res.status, typeof res.json.message]).toEqual([409, 'string']);
  });
});
