import { afterAll, beforeAll, beforeEach, describe, expect, it } from 'vitest';
import { api, control, signIn, startService } from './helpers.mjs';

const UUID = /^[0-9a-f]{8}-[0-9a-f]{4}-[0-9a-f]{4}-[0-9a-f]{4}-[0-9a-f]{12}$/;
let ctx;
let token;
beforeAll(async () => {
  ctx = await startService();
});
afterAll(() => ctx.close());
beforeEach(async () => {
  await control(ctx.base, 'reset', {});
  token = (await signIn(ctx.base, ctx.service.clientId)).access_token;
});

describe('bearer check', () => {
  it.each([
    ['no authorization', undefined, {}],
    ['an unknown token', 'not-a-token', {}],
    ['another scheme', undefined, { authorization: 'Basic dXNlcjpwYXNz' }],
  ])('refuses %s with 401 and an error body', async (_, bearer, headers) => {
    const res = await api(ctx.base, bearer, '/v1/notifications', { headers });
    expect(res.status).toBe(401);
    expect(res.json).toEqual({ error: 'unauthorized', message: expect.any(String) });
    expect(res.headers.get('x-quorvane-workspace')).toMatch(UUID);
  });

  it('answers with the workspace identifier', async () => {
    const res = await api(ctx.base, token, '/v1/companies');
    expect(res.status).toBe(200);
    expect(res.headers.get('x-quorvane-workspace')).toBe(ctx.service.workspaceId);
  });
});

describe('refusals carry {error, message}', () => {
  it.each([
    ['an unknown path', 'GET', '/v1/nothing-here', undefined, 404],
    ['an unknown change', 'GET', '/v1/changes/00000000-0000-4000-8000-000000000000', undefined, 404],
    ['a wrong method', 'DELETE', '/v1/companies', undefined, 405],
    ['a body that is not JSON', 'PUT', '/v1/notification-preferences', '{nope', 400],
    ['preferences that are not booleans', 'PUT', '/v1/notification-preferences', { changes: 'true', intelligence: false }, 400],
    ['a limit of 0', 'GET', '/v1/notifications?limit=0', undefined, 400],
    ['an empty company name', 'POST', '/v1/companies', { name: '  ' }, 400],
    ['a report range that ends before it starts', 'GET', '/v1/reports?offsetMinutes=0&from=2026-02-01&to=2026-01-01', undefined, 400],
    ['a report preset of 8 days', 'GET', '/v1/reports?offsetMinutes=0&preset=8', undefined, 400],
    ['a schedule with an unknown frequency', 'POST', '/v1/report-schedules', {
      name: 'Hourly', frequency: 'hourly', timeZone: 'UTC', companyIds: null, sections: ['changes'],
      enabled: true, emailEnabled: false, emailMode: 'meaningful', emailRecipientIds: null,
    }, 400],
  ])('%s', async (_, method, path, body, status) => {
    const res = await api(ctx.base, token, path, { method, body });
    expect(res.status).toBe(status);
    expect(res.json).toEqual({ error: expect.any(String), message: expect.any(String) });
  });
});

describe('notifications', () => {
  it('pages through the list and reports more', async () => {
    const first = (await api(ctx.base, token, '/v1/notifications?limit=20&offset=0')).json;
    expect(first.notifications).toHaveLength(20);
    expect(first).toMatchObject({ limit: 20, offset: 0, hasMore: true, unreadCount: 5 });
    const second = (await api(ctx.base, token, '/v1/notifications?limit=20&offset=20')).json;
    expect(second.offset).toBe(20);
    expect(second.hasMore).toBe(false);
    const ids = new Set([...first.notifications, ...second.notifications].map((n) => n.id));
    expect(ids.size).toBe(first.notifications.length + second.notifications.length);
  });

  it('marks one read, then all read', async () => {
    const { notifications } = (await api(ctx.base, token, '/v1/notifications')).json;
    const unread = notifications.find((n) => n.unread);
    expect((await api(ctx.base, token, `/v1/notifications/${unread.id}/read`, { method: 'POST' })).status).toBe(204);
    const after = (await api(ctx.base, token, '/v1/notifications')).json;
    expect(after.unreadCount).toBe(4);
    expect(after.notifications.find((n) => n.id === unread.id).unread).toBe(false);
    expect((await api(ctx.base, token, '/v1/notifications/read-all', { method: 'POST' })).status).toBe(204);
    expect((await api(ctx.base, token, '/v1/notifications')).json.unreadCount).toBe(0);
  });

  it('refuses to mark an unknown notification', async () => {
    const res = await api(ctx.base, token, '/v1/notifications/00000000-0000-4000-8000-000000000000/read', { method: 'POST' });
    expect(res.status).toBe(404);
  });
});

it('stores the whole notification preference record', async () => {
  const saved = await api(ctx.base, token, '/v1/notification-preferences', { method: 'PUT', body: { changes: false, intelligence: true } });
  expect(saved.status).toBe(200);
  expect((await api(ctx.base, token, '/v1/notification-preferences')).json).toEqual({ changes: false, intelligence: true });
});

describe('workspace changes made by the page', () => {
  it('adds, renames, archives and restores a company', async () => {
    const created = await api(ctx.base, token, '/v1/companies', { method: 'POST', body: { name: ' Quill Maps ' } });
    expect(created.status).toBe(201);
    const id = created.json.company.id;
    expect(created.json.company).toMatchObject({ name: 'Quill Maps', archivedAt: null });
    await api(ctx.base, token, `/v1/companies/${id}`, { method: 'PATCH', body: { name: 'Quill Maps Ltd' } });
    const archived = await api(ctx.base, token, `/v1/companies/${id}/archive`, { method: 'POST' });
    expect(archived.json.company.archivedAt).toEqual(expect.any(String));
    const active = (await api(ctx.base, token, '/v1/companies')).json.companies.map((c) => c.name);
    const archivedList = (await api(ctx.base, token, '/v1/companies?archived=true')).json.companies.map((c) => c.name);
    expect(active).not.toContain('Quill Maps Ltd');
    expect(archivedList).toEqual(['Cobalt Health', 'Quill Maps Ltd']);
    await api(ctx.base, token, `/v1/companies/${id}/restore`, { method: 'POST' });
    expect((await api(ctx.base, token, `/v1/companies/${id}`)).json.company.archivedAt).toBeNull();
  });

  it('adds a website by address, discovers it and monitors a chosen page', async () => {
    const id = (await api(ctx.base, token, '/v1/companies', { method: 'POST', body: { name: 'Quill Maps' } })).json.company.id;
    const site = await api(ctx.base, token, `/v1/companies/${id}/domains`, { method: 'POST', body: { website: 'https://Quill.example/about' } });
    expect(site.json.domain.host).toBe('quill.example');
    expect((await api(ctx.base, token, `/v1/companies/${id}/domains/quill.example/discovery`)).json).toEqual({ discovery: null });
    const found = (await api(ctx.base, token, `/v1/companies/${id}/domains/quill.example/discovery`, { method: 'POST' })).json.discovery;
    const pricing = found.pages.find((p) => p.classification === 'pricing');
    const chosen = await api(ctx.base, token, `/v1/companies/${id}/domains/quill.example/discovery/selections`, {
      method: 'POST', body: { pages: [pricing.url] },
    });
    expect(chosen.json.pages).toMatchObject([{ url: pricing.url, monitored: true, state: 'active' }]);
    const monitored = (await api(ctx.base, token, '/v1/monitoring/actions')).json.pages;
    expect(monitored.some((p) => p.url === pricing.url && p.hasBaseline === false)).toBe(true);
  });

  it('creates a watchlist, adds and removes a member, deletes it', async () => {
    const companies = (await api(ctx.base, token, '/v1/companies')).json.companies;
    const created = await api(ctx.base, token, '/v1/watchlists', { method: 'POST', body: { name: 'Logistics', description: '' } });
    expect(created.json.watchlist).toMatchObject({ name: 'Logistics', description: null });
    const id = created.json.watchlist.id;
    expect((await api(ctx.base, token, `/v1/watchlists/${id}/members`, { method: 'POST', body: { companyId: companies[0].id } })).status).toBe(201);
    expect((await api(ctx.base, token, '/v1/watchlists')).json.watchlists.find((w) => w.id === id).memberCount).toBe(1);
    expect((await api(ctx.base, token, `/v1/watchlists/${id}/members/${companies[0].id}`, { method: 'DELETE' })).status).toBe(204);
    expect((await api(ctx.base, token, `/v1/watchlists/${id}`, { method: 'DELETE' })).status).toBe(204);
    expect((await api(ctx.base, token, `/v1/watchlists/${id}`)).status).toBe(404);
  });
});

describe('files', () => {
  it('serves screenshots as PNG pictures and exports as attachments', async () => {
    const { changes } = (await api(ctx.base, token, '/v1/changes?limit=1')).json;
    const { change } = (await api(ctx.base, token, `/v1/changes/${changes[0].id}`)).json;
    const shot = await api(ctx.base, token, `/v1/observations/${change.after.id}/artifacts/screenshot?download=1`);
    expect(shot.headers.get('content-type')).toBe('image/png');
    expect(shot.raw.subarray(1, 4).toString('ascii')).toBe('PNG');
    expect(shot.headers.get('content-disposition')).toContain('screenshot.png');
    const csv = await api(ctx.base, token, '/v1/changes/export?format=csv&limit=100');
    expect(csv.headers.get('content-type')).toMatch(/^text\/csv/);
    expect(csv.raw.toString('utf8').split('\r\n')[0]).toMatch(/^id,createdAt/);
    const zip = await api(ctx.base, token, `/v1/observations/${change.after.id}/package`);
    expect(zip.raw.readUInt32LE(0)).toBe(0x04034b50);
  });

  it.each([
    ['rendered_text', /^text\/plain/],
    ['replayable_source', /^text\/html/],
    ['structured_extraction', /^application\/json/],
  ])('serves the %s of both observations of a change', async (name, type) => {
    const { changes } = (await api(ctx.base, token, '/v1/changes?limit=1')).json;
    const { change } = (await api(ctx.base, token, `/v1/changes/${changes[0].id}`)).json;
    const bodies = [];
    for (const side of [change.before, change.after]) {
      const file = await api(ctx.base, token, `/v1/observations/${side.id}/artifacts/${name}`);
      expect(file.status).toBe(200);
      expect(file.headers.get('content-type')).toMatch(type);
      expect(file.raw.length).toBeGreaterThan(0);
      bodies.push(file.raw.toString('utf8'));
    }
    expect(bodies[0]).not.toBe(bodies[1]);
  });

  it('exports JSON with the same rows as the list, and refuses an unknown format', async () => {
    const { changes } = (await api(ctx.base, token, '/v1/changes?limit=100')).json;
    const json = await api(ctx.base, token, '/v1/changes/export?format=json&limit=100');
    expect(json.json.changes.map((c) => c.id)).toEqual(changes.map((c) => c.id));
    expect((await api(ctx.base, token, '/v1/changes/export?format=pdf&limit=100')).status).toBe(400);
  });
});

describe('control surface', () => {
  it('logs each request with its method, path and headers', async () => {
    await control(ctx.base, 'requests', undefined, 'DELETE');
    await api(ctx.base, token, '/v1/companies?archived=true', { headers: { 'x-quorvane-request': '1' } });
    const { requests } = await control(ctx.base, 'requests');
    expect(requests).toHaveLength(1);
    expect(requests[0]).toMatchObject({ method: 'GET', path: '/v1/companies?archived=true' });
    expect(requests[0].headers).toMatchObject({ authorization: `Bearer ${token}`, 'x-quorvane-request': '1' });
  });

  it('answers injected failures the given number of times', async () => {
    await control(ctx.base, 'fail', { method: 'GET', path: '/v1/notifications', status: 503, times: 1 });
    const failed = await api(ctx.base, token, '/v1/notifications');
    expect(failed.status).toBe(503);
    expect(failed.json).toEqual({ error: 'injected_failure', message: expect.any(String) });
    expect((await api(ctx.base, token, '/v1/notifications')).status).toBe(200);
  });

  it('resets the workspace to its seed', async () => {
    await api(ctx.base, token, '/v1/notifications/read-all', { method: 'POST' });
    await control(ctx.base, 'reset', {});
    const fresh = (await signIn(ctx.base, ctx.service.clientId)).access_token;
    expect((await api(ctx.base, fresh, '/v1/notifications')).json.unreadCount).toBe(5);
    expect((await api(ctx.base, token, '/v1/notifications')).status).toBe(401);
  });
});
