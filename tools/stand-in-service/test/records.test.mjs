import { afterAll, beforeAll, describe, expect, it } from 'vitest';
import * as z from 'zod';
import { notificationPageSchema } from '../../../web/src/features/notifications/api/notifications.ts';
import { notificationPreferencesSchema } from '../../../web/src/features/settings/api/notificationPreferences.ts';
import { dashboardSummarySchema } from '../../../web/src/features/dashboard/api/records.ts';
import { periodReportSchema } from '../../../web/src/features/reports/api/records.ts';
import { reportRunSchema, reportRunsAnswerSchema, schedulesAnswerSchema } from '../../../web/src/features/reports/api/scheduleRecords.ts';
import { changeDetailAnswerSchema, changeListAnswerSchema } from '../../../web/src/features/changes/api/records.ts';
import { intelligenceListSchema } from '../../../web/src/features/intelligence/api/records.ts';
import { changeExportPaths } from '../../../web/src/features/changes/api/changes.ts';
import { exportPath } from '../../../web/src/features/changes/exports.ts';
import { api, signIn, startService } from './helpers.mjs';

// The seed workspace must read as the page reads it. Where the page already has its schema, the
// page's own schema is used; the other records follow the service's record shapes.

const uuid = z.string().regex(/^[0-9a-f]{8}-[0-9a-f]{4}-[1-8][0-9a-f]{3}-[89ab][0-9a-f]{3}-[0-9a-f]{12}$/i);
const int = z.number().int();
const companyRef = z.object({ id: uuid, name: z.string() });
const facets = z.array(z.enum(['text', 'http_status', 'final_url']));
const company = z.object({ id: uuid, name: z.string(), archivedAt: z.string().nullable(), createdAt: z.string(), updatedAt: z.string() });
const observationRef = z.object({ observationId: uuid, capturedAt: z.string(), retainedAt: z.string() });
const discoveredPage = z.object({
  url: z.string(), classification: z.string(), monitored: z.boolean(), monitorId: uuid.nullish(),
  state: z.enum(['available', 'active', 'paused', 'archived']).optional(), baseline: observationRef.nullish(),
  latest: observationRef.nullish(), lastCheckedAt: z.string().nullish(), lastResult: z.enum(['unchanged', 'retained', 'error']).nullish(),
});
const monitoredPage = z.object({
  id: z.string(), companyId: z.string(), companyName: z.string(), url: z.string(), active: z.boolean(),
  state: z.enum(['active', 'paused', 'archived']).optional(), companyArchived: z.boolean().optional(), hasBaseline: z.boolean(),
  busy: z.boolean(), eligible: z.boolean().nullable(), status: z.string().nullable(), message: z.string().nullable(),
  pageClassification: z.string().nullish(), lastCheckedAt: z.string().nullish(), lastChangeAt: z.string().nullish(),
});
const attempt = z.object({
  id: z.string(), url: z.string(), host: z.string(), trigger: z.enum(['manual', 'scheduled']), action: z.enum(['baseline', 'check']),
  status: z.enum(['processing', 'completed', 'failed', 'skipped']),
  outcome: z.enum(['unchanged', 'retained', 'baseline', 'discarded']).nullable(), startedAt: z.string(),
  finishedAt: z.string().nullable(), durationMs: z.number().nullable(), errorCode: z.string().nullable(),
  errorMessage: z.string().nullable(), observationId: z.string().nullable(), changeId: z.string().nullable(), backfilled: z.boolean(),
});
const capture = z.object({
  id: z.string(), kind: z.enum(['standard', 'geographic']), occurredAt: z.string(),
  status: z.enum(['queued', 'processing', 'completed', 'failed', 'skipped']), country: z.string().nullable(),
  message: z.string().nullable(), url: z.string(), trigger: z.enum(['manual', 'scheduled']).nullable(),
  action: z.enum(['baseline', 'check']).nullable(), outcome: z.enum(['unchanged', 'retained', 'baseline', 'discarded']).nullable(),
  observationId: z.string().nullable(), changeId: z.string().nullable(), errorCode: z.string().nullable(),
  finishedAt: z.string().nullable(), durationMs: z.number().nullable(), backfilled: z.boolean(), evidenceAvailable: z.boolean(),
});
const page = { limit: z.number(), offset: z.number(), hasMore: z.boolean() };
const watchlist = z.object({ id: uuid, name: z.string(), description: z.string().nullable(), createdAt: z.string(), updatedAt: z.string() });
let ctx;
let token;
let seed;
beforeAll(async () => {
  ctx = await startService();
  token = (await signIn(ctx.base, ctx.service.clientId)).access_token;
  const get = async (path) => {
    const res = await api(ctx.base, token, path);
    expect(res.status, path).toBe(200);
    return res.json;
  };
  const companies = [...(await get('/v1/companies')).companies, ...(await get('/v1/companies?archived=true')).companies];
  const northwind = companies.find((c) => c.name === 'Northwind Analytics');
  const changes = (await get('/v1/changes?limit=100')).changes;
  const monitors = (await get('/v1/monitoring/actions')).pages;
  seed = { get, companies, northwind, changes, monitors };
});
afterAll(() => ctx.close());

describe("the page's own schemas", () => {
  it('reads every page of notifications', async () => {
    for (const offset of [0, 20]) {
      const parsed = notificationPageSchema().safeParse(await seed.get(`/v1/notifications?limit=20&offset=${offset}`));
      expect(parsed.success, JSON.stringify(parsed.error?.issues)).toBe(true);
    }
  });

  const pageChanges = (limit) =>
    `/v1/companies/${seed.northwind.id}/domains/northwind-analytics.example/changes?page=${encodeURIComponent('https://northwind-analytics.example/pricing')}&limit=${limit}`;
  it.each([
    ['workspace changes', () => '/v1/changes?limit=20', changeListAnswerSchema],
    ['company changes', () => `/v1/companies/${seed.northwind.id}/changes?limit=10`, changeListAnswerSchema],
    ['one page\'s changes', () => pageChanges(5), changeListAnswerSchema],
    ['the intelligence feed', () => '/v1/intelligence?limit=20', intelligenceListSchema],
  ])('reads %s', async (_, path, schema) => {
    const parsed = schema.safeParse(await seed.get(path()));
    expect(parsed.success, JSON.stringify(parsed.error?.issues)).toBe(true);
    expect(parsed.data.limit).toBeGreaterThan(0);
    expect(parsed.data.changes ?? parsed.data.events).not.toHaveLength(0);
  });

  it('reads every change detail, with every kind of content the detail shows', async () => {
    const details = [];
    for (const c of seed.changes) {
      const parsed = changeDetailAnswerSchema.safeParse(await seed.get(`/v1/changes/${c.id}`));
      expect(parsed.success, JSON.stringify(parsed.error?.issues)).toBe(true);
      details.push(parsed.data.change);
    }
    const facts = details.flatMap((d) => d.structuredChanges?.facts ?? []);
    expect(new Set(facts.map((f) => f.change))).toEqual(new Set(['changed', 'added', 'removed', 'label_changed', 'destination_changed']));
    expect(details.some((d) => d.structuredChanges === null)).toBe(true);
    expect(details.some((d) => d.structuredChanges?.bounded)).toBe(true);
    expect(details.some((d) => d.country)).toBe(true);
    expect(details.some((d) => d.factualPayload.http_status && d.factualPayload.final_url)).toBe(true);
    expect(new Set(details.map((d) => d.intelligence.interpretation))).toEqual(new Set(['current', 'not_needed', 'analyzing', 'failed']));
    expect(details.some((d) => d.intelligence.events.some((e) => e.deterministic))).toBe(true);
  });

  it('answers every export path the page builds, in both formats', async () => {
    const pageUrl = 'https://northwind-analytics.example/pricing';
    const bases = [
      changeExportPaths.workspace,
      changeExportPaths.company(seed.northwind.id),
      changeExportPaths.page(seed.northwind.id, 'northwind-analytics.example', pageUrl),
    ];
    for (const base of bases) {
      const csv = await api(ctx.base, token, exportPath(base, 'csv'));
      expect(csv.status, base).toBe(200);
      expect(csv.headers.get('content-type')).toMatch(/^text\/csv/);
      const json = await api(ctx.base, token, exportPath(base, 'json'));
      expect(json.status, base).toBe(200);
      expect(json.json.changes.length).toBeGreaterThan(0);
    }
    const onePage = await api(ctx.base, token, exportPath(bases[2], 'json'));
    expect(onePage.json.changes.every((c) => c.canonicalUrl === pageUrl)).toBe(true);
  });

  it('reads the notification preferences as saved', async () => {
    expect(notificationPreferencesSchema().parse(await seed.get('/v1/notification-preferences'))).toEqual({ changes: true, intelligence: false });
  });
});

describe("the page's own schemas for the dashboard and reports", () => {
  const parses = (schema, value) => {
    const parsed = schema.safeParse(value);
    expect(parsed.success, JSON.stringify(parsed.error?.issues)).toBe(true);
    return parsed.data;
  };

  it.each([300, 0, -60, -330])('the dashboard at offset %d', async (offset) => {
    const view = parses(dashboardSummarySchema, await seed.get(`/v1/dashboard?offsetMinutes=${offset}`));
    expect(view.offsetMinutes).toBe(offset);
    expect(view.days).toHaveLength(7);
    expect(view.recentChanges.length).toBeGreaterThan(0);
    expect(view.changeTypes.reduce((n, t) => n + t.count, 0)).toBe(view.changes.inWindow);
  });

  it.each([
    ['seven days', () => '/v1/reports?offsetMinutes=300&preset=7'],
    ['thirty days', () => '/v1/reports?offsetMinutes=-60&preset=30'],
    ['ninety days', () => '/v1/reports?offsetMinutes=0&preset=90'],
    ['a custom range of one company', () => `/v1/reports?offsetMinutes=300&from=2026-01-01&to=2026-01-31&companyId=${seed.northwind.id}`],
  ])('the period report for %s', async (_, path) => {
    parses(periodReportSchema, await seed.get(path()));
  });

  it('the schedules and every generated report, alone and listed', async () => {
    const schedules = parses(schedulesAnswerSchema, await seed.get('/v1/report-schedules'));
    expect(schedules.schedules.length).toBeGreaterThan(0);
    const { runs } = parses(reportRunsAnswerSchema, await seed.get('/v1/report-runs'));
    expect(new Set(runs.map((r) => r.status))).toEqual(new Set(['pending', 'completed', 'failed']));
    for (const run of runs) {
      const one = parses(reportRunSchema, await seed.get(`/v1/report-runs/${run.id}`));
      expect(one.document != null).toBe(run.documentAvailable);
    }
  });
});

describe('record shapes', () => {
  const cases = [
    ['company list', async () => ['/v1/companies', z.object({ companies: z.array(company), canManage: z.boolean() })]],
    ['one company', async () => [`/v1/companies/${seed.northwind.id}`, z.object({ company, canManage: z.boolean() })]],
    ['websites', async () => [`/v1/companies/${seed.northwind.id}/domains`, z.object({ domains: z.array(z.object({ host: z.string(), associatedAt: z.string() })) })]],
    ['discovery', async () => [`/v1/companies/${seed.northwind.id}/domains/northwind-analytics.example/discovery`, z.object({
      discovery: z.object({ host: z.string(), requestedUrl: z.string(), finalUrl: z.string(), capturedAt: z.string(), pages: z.array(discoveredPage).min(1) }),
    })]],
    ['monitored pages', async () => ['/v1/monitoring/actions', z.object({ canManage: z.boolean(), pages: z.array(monitoredPage).min(1) })]],
    ['monitoring attempts', async () => ['/v1/monitoring/attempts?limit=25&offset=0', z.object({ attempts: z.array(attempt).min(1), ...page })]],
    ['capture history', async () => [`/v1/monitoring/captures?subscriptionId=${seed.monitors[1].id}&limit=25&offset=0`, z.object({
      captures: z.array(capture).min(1), countries: z.array(z.string()), ...page,
    })]],
    ['geographic capture state', async () => [`/v1/geographic-captures?monitorId=${seed.monitors[1].id}`, z.object({
      canManage: z.boolean(), countries: z.array(z.object({ code: z.string(), name: z.string() })).min(1),
      schedules: z.array(z.object({
        id: z.string(), monitorId: z.string(), country: z.string(), intervalMs: z.number().nullable(), enabled: z.boolean(),
        nextRunAt: z.string().nullable(), lastEnqueuedAt: z.string().nullable(), lastCompletedAt: z.string().nullable(),
      })).min(1),
      jobs: z.array(z.object({
        id: z.string(), monitorId: z.string(), url: z.string(), country: z.string(), status: z.string(), message: z.string().nullable(),
        trigger: z.enum(['manual', 'scheduled']).optional(), outcome: z.enum(['baseline', 'unchanged', 'retained']).nullish(),
        changeId: z.string().nullish(), capturedAt: z.string().nullable(), observedCountry: z.string().nullable(), evidenceAvailable: z.boolean(),
      })).min(1),
    })]],
    ['watchlists', async () => ['/v1/watchlists', z.object({ watchlists: z.array(watchlist.extend({ memberCount: int.min(0) })) })]],
  ];

  it.each(cases)('%s', async (_, make) => {
    const [path, schema] = await make();
    const parsed = schema.safeParse(await seed.get(path));
    expect(parsed.success, JSON.stringify(parsed.error?.issues)).toBe(true);
  });


  it('one watchlist with its members', async () => {
    const [first] = (await seed.get('/v1/watchlists')).watchlists;
    const schema = z.object({ watchlist, members: z.array(z.object({ companyId: uuid, name: z.string(), addedAt: z.string() })) });
    expect(schema.safeParse(await seed.get(`/v1/watchlists/${first.id}`)).success).toBe(true);
  });
});

it('a discovery answer is null for a website never discovered', async () => {
  const sable = seed.companies.find((c) => c.name === 'Sable Robotics');
  expect(await seed.get(`/v1/companies/${sable.id}/domains/sablerobotics.example/discovery`)).toEqual({ discovery: null });
});
