import { afterAll, beforeAll, beforeEach, describe, expect, it } from 'vitest';
import {
  attemptPageSchema,
  capturePageSchema,
  monitoredPagesAnswerSchema,
  queueSummarySchema,
} from '../../../web/src/features/monitoring/api/records.ts';
import { geographicCaptureStateSchema } from '../../../web/src/features/geographic/api/geographic.ts';
import { api, control, signIn, startService } from './helpers.mjs';

// The monitoring calls as the page's own schemas read them, the lifecycle and checks that change
// the workspace, work that completes through polling, and injected failures.

function parsed(schema, value) {
  const result = schema.safeParse(value);
  expect(result.success, JSON.stringify(result.error?.issues?.slice(0, 3))).toBe(true);
  return result.data;
}

describe('with the seed workspace', () => {
  let ctx;
  let token;
  const get = async (path) => {
    const res = await api(ctx.base, token, path);
    expect(res.status, path).toBe(200);
    return res.json;
  };
  const post = (path, body) => api(ctx.base, token, path, { method: 'POST', body });
  const pages = async () => parsed(monitoredPagesAnswerSchema, await get('/v1/monitoring/actions')).pages;
  const pageAt = async (path) => (await pages()).find((p) => p.url.endsWith(path));

  beforeAll(async () => {
    ctx = await startService();
  });
  afterAll(() => ctx.close());
  beforeEach(async () => {
    await control(ctx.base, 'reset', {});
    token = (await signIn(ctx.base, ctx.service.clientId)).access_token;
  });

  it('answers every monitoring read in the shape the page reads', async () => {
    const all = await pages();
    expect(new Set(all.map((p) => p.state))).toEqual(new Set(['active', 'paused', 'archived']));
    const pricing = all.find((p) => p.url === 'https://northwind-analytics.example/pricing');
    for (const query of ['', '&trigger=manual', '&status=failed', '&offset=25']) {
      parsed(attemptPageSchema, await get(`/v1/monitoring/attempts?limit=25${query}`));
    }
    const captures = parsed(capturePageSchema, await get(`/v1/monitoring/captures?subscriptionId=${pricing.id}&limit=25&offset=0`));
    expect(captures.countries).toEqual(expect.arrayContaining(['FR', 'JP']));
    expect(captures.captures.some((c) => c.kind === 'geographic')).toBe(true);
    const geo = parsed(geographicCaptureStateSchema, await get(`/v1/geographic-captures?monitorId=${pricing.id}`));
    expect(geo.schedules.map((s) => [s.country, s.enabled])).toEqual([['FR', true], ['GB', false]]);
  });

  it('runs a check through the next polls and records it with its evidence', async () => {
    const home = await pageAt('northwind-analytics.example/');
    const queued = await post('/v1/monitoring/actions', { action: 'check', monitorId: home.id });
    expect(queued.status).toBe(202);
    expect(parsed(queueSummarySchema, queued.json)).toEqual({ queued: 1, skipped: 0 });
    const capturesPath = `/v1/monitoring/captures?subscriptionId=${home.id}&kind=standard&limit=25&offset=0`;
    const manual = async () => (await get(capturesPath)).captures.find((c) => c.trigger === 'manual' && c.action === 'check');
    // The read itself is a poll: the first moves the check to processing, the second finishes it.
    expect(await manual()).toMatchObject({ status: 'processing', durationMs: null, evidenceAvailable: false });
    const done = await manual();
    expect(done).toMatchObject({ status: 'completed', outcome: 'unchanged', evidenceAvailable: true });
    const shot = await api(ctx.base, token, `/v1/observations/${done.observationId}/artifacts/screenshot`);
    expect(shot.status).toBe(200);
    expect((await pageAt('northwind-analytics.example/')).busy).toBe(false);
  });

  it('queues first checks only for pages without one, and a second request for a busy page is skipped', async () => {
    const all = await pages();
    const first = await post('/v1/monitoring/actions', { action: 'baseline' });
    expect(first.json.queued).toBe(all.filter((p) => p.state === 'active' && !p.hasBaseline && !p.companyArchived).length);
    const check = await post('/v1/monitoring/actions', { action: 'check', monitorId: all[0].id });
    const again = await post('/v1/monitoring/actions', { action: 'check', monitorId: all[0].id });
    expect([check.json, again.json]).toEqual([{ queued: 1, skipped: 0 }, { queued: 0, skipped: 1 }]);
  });

  it.each([
    ['pause', 'active', 'paused'],
    ['resume', 'paused', 'active'],
    ['archive', 'active', 'archived'],
    ['restore', 'archived', 'paused'],
  ])('%s moves a page from %s to %s', async (action, from, to) => {
    const target = (await pages()).find((p) => p.state === from && !p.companyArchived);
    const res = await post(`/v1/companies/${target.companyId}/monitors/${target.id}/${action}`);
    expect(res.status).toBe(200);
    expect((await pages()).find((p) => p.id === target.id).state).toBe(to);
  });

  it('refuses to resume a page of an archived company, and to correct the URL of a page with a baseline', async () => {
    const cobalt = (await pages()).find((p) => p.companyArchived);
    const resume = await post(`/v1/companies/${cobalt.companyId}/monitors/${cobalt.id}/resume`);
    expect(resume.status).toBe(409);
    const pricing = await pageAt('northwind-analytics.example/pricing');
    const correct = await post(`/v1/companies/${pricing.companyId}/monitors/${pricing.id}/correct-url`, { url: 'https://northwind-analytics.example/plans' });
    expect(correct.status).toBe(409);
    expect(correct.json).toEqual({ error: 'conflict', message: expect.any(String) });
  });

  it('replaces a page: the old one is archived and a new one needs its first check', async () => {
    const pricing = await pageAt('northwind-analytics.example/pricing');
    const res = await post(`/v1/companies/${pricing.companyId}/monitors/${pricing.id}/replace`, { url: 'https://northwind-analytics.example/plans' });
    expect(res.status).toBe(200);
    const after = await pages();
    expect(after.find((p) => p.id === pricing.id).state).toBe('archived');
    expect(after.find((p) => p.url === 'https://northwind-analytics.example/plans')).toMatchObject({ state: 'active', hasBaseline: false });
  });

  it('completes a geographic capture on the third poll', async () => {
    const pricing = await pageAt('northwind-analytics.example/pricing');
    const queued = await post('/v1/geographic-captures', { monitorId: pricing.id, country: 'DE' });
    expect(queued.status).toBe(202);
    expect(queued.json.message).toBe('Capture from Germany queued.');
    const statuses = [];
    for (let i = 0; i < 3; i += 1) {
      const state = parsed(geographicCaptureStateSchema, await get(`/v1/geographic-captures?monitorId=${pricing.id}`));
      statuses.push(state.jobs.find((j) => j.country === 'DE').status);
    }
    expect(statuses).toEqual(['processing', 'processing', 'completed']);
  });

  it('answers an injected failure in place of the call, as many times as asked', async () => {
    await control(ctx.base, 'fail', { method: 'GET', path: '/v1/monitoring/actions', status: 503, times: 1 });
    const failed = await api(ctx.base, token, '/v1/monitoring/actions');
    expect(failed.status).toBe(503);
    expect(failed.json.message).toBe('The service is unavailable.');
    expect((await api(ctx.base, token, '/v1/monitoring/actions')).status).toBe(200);
  });
});

describe('with 5,000 generated monitored pages', () => {
  let ctx;
  let token;
  beforeAll(async () => {
    ctx = await startService({ monitorCount: 5000 });
    token = (await signIn(ctx.base, ctx.service.clientId)).access_token;
  });
  afterAll(() => ctx.close());

  it('lists them all in the shape the page reads, in all three states', async () => {
    const answer = parsed(monitoredPagesAnswerSchema, (await api(ctx.base, token, '/v1/monitoring/actions')).json);
    expect(answer.pages.length).toBeGreaterThanOrEqual(5000);
    expect(new Set(answer.pages.map((p) => p.id)).size).toBe(answer.pages.length);
    expect(answer.pages.some((p) => !p.hasBaseline && p.state === 'active')).toBe(true);
    parsed(attemptPageSchema, (await api(ctx.base, token, '/v1/monitoring/attempts?limit=25&offset=100')).json);
  });
});
