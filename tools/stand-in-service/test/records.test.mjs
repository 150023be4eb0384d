import { afterAll, beforeAll, describe, expect, it } from 'vitest';
import * as z from 'zod';
import { notificationPageSchema } from '../../../web/src/features/notifications/api/notifications.ts';
import { notificationPreferencesSchema } from '../../../web/src/features/settings/api/notificationPreferences.ts';
import { api, signIn, startService } from './helpers.mjs';

// The seed workspace must read as the page reads it. Where the page already has its schema, the
// page's own schema is used; the other records follow the service's record shapes.

const uuid = z.string().regex(/^[0-9a-f]{8}-[0-9a-f]{4}-[1-8][0-9a-f]{3}-[89ab][0-9a-f]{3}-[0-9a-f]{12}$/i);
const int = z.number().int();
const companyRef = z.object({ id: uuid, name: z.string() });
const facets = z.array(z.enum(['text', 'http_status', 'final_url']));
const company = z.object({ id: uuid, name: z.string(), archivedAt: z.string().nullable(), createdAt: z.string(), updatedAt: z.string() });
const side = z.object({ capturedAt: z.string(), httpStatus: int, finalUrl: z.string() });
const changeSummary = z.object({
  id: uuid, createdAt: z.string(), canonicalTargetId: uuid, canonicalUrl: z.string(), companies: z.array(companyRef),
  facets, country: z.string().nullish(), before: side, after: side,
});
const changeList = z.object({ changes: z.array(changeSummary), limit: int });
const observation = z.object({
  id: uuid, capturedAt: z.string(), retainedAt: z.string(), requestedUrl: z.string(), finalUrl: z.string(),
  httpStatus: int, contentHash: z.string(), textHash: z.string(),
});
const intelligenceEvent = z.object({
  id: uuid, createdAt: z.string(), changeId: uuid, canonicalTargetId: uuid, canonicalUrl: z.string(),
  companies: z.array(companyRef), category: z.string(), importance: z.string(), title: z.string(),
  summary: z.string(), analysis: z.string(), confidence: z.string(), deterministic: z.boolean(),
});
const changeDetail = changeSummary.omit({ before: true, after: true }).extend({
  differVersion: z.string(),
  noiseRuleVersion: z.string(),
  factualPayload: z.object({
    text: z.object({
      beforeSha256: z.string(), afterSha256: z.string(), normalizedBeforeSha256: z.string(),
      normalizedAfterSha256: z.string(), unifiedDiff: z.string(), truncated: z.boolean(),
    }).optional(),
    http_status: z.object({ before: int, after: int }).optional(),
    final_url: z.object({ before: z.string(), after: z.string() }).optional(),
  }),
  structuredChanges: z.object({
    algorithmVersion: z.literal('1'),
    bounded: z.boolean(),
    facts: z.array(z.object({
      kind: z.enum(['document_title', 'h1', 'h2', 'primary_action', 'navigation']),
      change: z.enum(['changed', 'added', 'removed', 'label_changed', 'destination_changed']),
      before: z.string().nullable(), after: z.string().nullable(),
      beforeHref: z.string().nullable(), afterHref: z.string().nullable(),
    })),
  }).nullable(),
  before: observation,
  after: observation,
  intelligence: z.object({
    interpretation: z.enum(['pending', 'queued', 'analyzing', 'current', 'failed', 'none', 'not_needed', 'allowance', 'unavailable', 'provider_unavailable']),
    provenance: z.object({
      id: uuid, promptVersion: z.string(), outputSchemaVersion: z.string(), taxonomyVersion: z.string(), provider: z.string(),
      model: z.string(), status: z.string(), createdAt: z.string(), supersededAt: z.string().nullable(),
    }).optional(),
    events: z.array(intelligenceEvent),
  }),
});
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
const dashboard = z.object({
  generatedAt: z.string(), windowStart: z.string(), offsetMinutes: int,
  companies: z.object({ monitored: int, addedThisWeek: int }), pages: z.object({ monitored: int }),
  changes: z.object({ inWindow: int, inLast24Hours: int }), intelligence: z.object({ inWindow: int, inLast24Hours: int }),
  recentChanges: z.array(z.object({
    id: uuid, createdAt: z.string(), canonicalUrl: z.string(), companies: z.array(companyRef), facets, kind: z.string(),
    title: z.string().nullable(), beforeText: z.string().nullable(), afterText: z.string().nullable(),
    beforeCapturedAt: z.string(), afterCapturedAt: z.string(), beforeHttpStatus: int, afterHttpStatus: int,
    beforeFinalUrl: z.string(), afterFinalUrl: z.string(),
  })),
  companyActivity: z.array(z.object({
    id: uuid, name: z.string(), hosts: z.array(z.string()), changes: int, latestKind: z.string().nullable(), trend: z.array(int),
  })),
  changeTypes: z.array(z.object({ kind: z.string(), count: int })),
  days: z.array(z.object({ date: z.string().regex(/^\d{4}-\d{2}-\d{2}$/), count: int })),
});

const reportSummary = z.object({
  pagesMonitored: z.number(), checksPerformed: z.number(), failedChecks: z.number(),
  changesDetected: z.number(), intelligenceEvents: z.number(), geographicCaptures: z.number(),
});
const finding = z.object({
  id: uuid, category: z.string(), importance: z.string(), title: z.string(), summary: z.string(),
  analysis: z.string(), confidence: z.string(), deterministic: z.boolean(),
});
const periodReport = z.object({
  generatedAt: z.string(), periodLabel: z.string(), rangeStart: z.string(), rangeEnd: z.string(), offsetMinutes: z.number(),
  company: companyRef.nullable(), retentionDays: z.number().nullable(), summary: reportSummary,
  days: z.array(z.object({ date: z.string().regex(/^\d{4}-\d{2}-\d{2}$/), checks: z.number(), changes: z.number() })),
  changes: z.array(z.object({
    id: uuid, createdAt: z.string(), canonicalUrl: z.string(), companies: z.array(companyRef), facets,
    category: z.string().nullable(), importance: z.string().nullable(), title: z.string().nullable(), findings: z.array(finding),
    beforeObservationId: z.string(), afterObservationId: z.string(), beforeHttpStatus: z.number(), afterHttpStatus: z.number(),
    evidenceAvailable: z.boolean(),
  })),
  intelligence: z.array(finding.extend({ createdAt: z.string(), changeId: uuid, canonicalUrl: z.string(), companies: z.array(companyRef) })),
  geographic: z.array(z.object({
    id: uuid, createdAt: z.string(), capturedAt: z.string().nullable(), url: z.string(), country: z.string(),
    observedCountry: z.string().nullable(), status: z.string(), message: z.string().nullable(),
    companyName: z.string().nullable(), evidenceAvailable: z.boolean(),
  })),
  truncation: z.object({ changes: z.boolean(), intelligence: z.boolean(), geographic: z.boolean(), limit: z.number() }),
});
const sections = z.array(z.enum(['monitoring', 'changes', 'intelligence', 'geographic']));
const reportSchedule = z.object({
  id: uuid, name: z.string(), frequency: z.enum(['daily', 'weekly', 'monthly']), timeZone: z.string(),
  companyIds: z.array(uuid).nullable(), sections, enabled: z.boolean(), emailEnabled: z.boolean(),
  emailMode: z.enum(['meaningful', 'always']), emailRecipientIds: z.array(uuid).nullable(), viewerOptedOut: z.boolean(),
  nextRunAt: z.string().nullable(), lastStartedAt: z.string().nullable(), lastCompletedAt: z.string().nullable(),
  lastError: z.string().nullable(), createdAt: z.string(), updatedAt: z.string(),
});
const reportRun = z.object({
  id: uuid, scheduleId: uuid.nullable(), status: z.enum(['pending', 'running', 'completed', 'failed']),
  frequency: z.enum(['daily', 'weekly', 'monthly']), timeZone: z.string(), periodStart: z.string(), periodEnd: z.string(),
  periodLabel: z.string(), companyIds: z.array(uuid).nullable(), sections, summary: reportSummary.nullable(),
  errorMessage: z.string().nullable(), attempts: z.number(), emailDigestReady: z.boolean(),
  digest: z.object({ pending: z.number(), accepted: z.number(), confirmed: z.number(), failed: z.number(), skipped: z.number(), quiet: z.boolean() }).nullable(),
  startedAt: z.string().nullable(), completedAt: z.string().nullable(), createdAt: z.string(), documentAvailable: z.boolean(),
  document: periodReport.nullish(),
});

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

  it('reads the notification preferences as saved', async () => {
    expect(notificationPreferencesSchema().parse(await seed.get('/v1/notification-preferences'))).toEqual({ changes: true, intelligence: false });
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
    ['workspace changes', async () => ['/v1/changes?limit=20', changeList]],
    ['company changes', async () => [`/v1/companies/${seed.northwind.id}/changes?limit=10`, changeList]],
    ['page changes', async () => [
      `/v1/companies/${seed.northwind.id}/domains/northwind-analytics.example/changes?page=${encodeURIComponent('https://northwind-analytics.example/pricing')}&limit=5`,
      changeList.refine((l) => l.changes.length === 1),
    ]],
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
    ['intelligence', async () => ['/v1/intelligence?limit=20', z.object({ events: z.array(intelligenceEvent).min(1), limit: int })]],
    ['dashboard', async () => ['/v1/dashboard?offsetMinutes=300', dashboard]],
    ['period report', async () => ['/v1/reports?offsetMinutes=-60&preset=30', periodReport.refine((r) => r.changes.length > 0 && r.days.length === 30)]],
    ['company report', async () => [`/v1/reports?offsetMinutes=300&from=2026-01-01&to=2026-01-31&companyId=${seed.northwind.id}`, periodReport]],
    ['report schedules', async () => ['/v1/report-schedules', z.object({
      schedules: z.array(reportSchedule).min(1), canManage: z.boolean(), digestMembers: z.array(z.object({ id: uuid, email: z.string() })),
    })]],
    ['generated reports', async () => ['/v1/report-runs', z.object({ runs: z.array(reportRun).min(1) })]],
    ['watchlists', async () => ['/v1/watchlists', z.object({ watchlists: z.array(watchlist.extend({ memberCount: int.min(0) })) })]],
  ];

  it.each(cases)('%s', async (_, make) => {
    const [path, schema] = await make();
    const parsed = schema.safeParse(await seed.get(path));
    expect(parsed.success, JSON.stringify(parsed.error?.issues)).toBe(true);
  });

  it('every change detail', async () => {
    for (const c of seed.changes) {
      const parsed = z.object({ change: changeDetail }).safeParse(await seed.get(`/v1/changes/${c.id}`));
      expect(parsed.success, JSON.stringify(parsed.error?.issues)).toBe(true);
    }
  });

  it('one generated report with its document', async () => {
    const [latest] = (await seed.get('/v1/report-runs')).runs;
    const parsed = reportRun.safeParse(await seed.get(`/v1/report-runs/${latest.id}`));
    expect(parsed.success, JSON.stringify(parsed.error?.issues)).toBe(true);
    expect(parsed.data.document).toBeTruthy();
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
