import { afterAll, beforeAll, beforeEach, describe, expect, it } from 'vitest';
import { reportScheduleSchema } from '../../../web/src/features/reports/api/scheduleRecords.ts';
import { api, control, signIn, startService } from './helpers.mjs';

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

const get = async (path) => {
  const res = await api(ctx.base, token, path);
  expect(res.status, path).toBe(200);
  return res.json;
};

describe('period reports are computed from the workspace', () => {
  it('counts the changes, findings and captures of the period', async () => {
    const report = await get('/v1/reports?offsetMinutes=0&preset=30');
    const ws = ctx.service.api.workspace();
    const start = Date.parse(report.rangeStart);
    const inRange = (t) => Date.parse(t) >= start && Date.parse(t) < Date.parse(report.rangeEnd);
    expect(report.days).toHaveLength(30);
    expect(report.summary.changesDetected).toBe(ws.changes.filter((c) => inRange(c.createdAt)).length);
    expect(report.summary.intelligenceEvents).toBe(ws.intelligence.filter((e) => inRange(e.createdAt)).length);
    expect(report.summary.geographicCaptures).toBe(ws.geo.jobs.filter((j) => inRange(j.createdAt)).length);
    expect(report.days.reduce((n, d) => n + d.changes, 0)).toBe(report.summary.changesDetected);
    expect(report.summary.checksPerformed).toBe(report.days.reduce((n, d) => n + d.checks, 0));
    expect(report.company).toBeNull();
  });

  it('keeps to one company when one is chosen', async () => {
    const { companies } = await get('/v1/companies');
    const lumen = companies.find((c) => c.name.startsWith('Lumen'));
    const report = await get(`/v1/reports?offsetMinutes=0&preset=90&companyId=${lumen.id}`);
    expect(report.company).toEqual({ id: lumen.id, name: lumen.name });
    expect(report.changes.length).toBeGreaterThan(0);
    for (const change of report.changes) expect(change.companies.map((c) => c.id)).toContain(lumen.id);
    for (const capture of report.geographic) expect(capture.companyName).toBe(lumen.name);
  });

  it('reads a custom range as local calendar days', async () => {
    const report = await get('/v1/reports?offsetMinutes=300&from=2026-01-05&to=2026-01-05');
    expect(report.rangeStart).toBe('2026-01-05T05:00:00.000Z');
    expect(report.rangeEnd).toBe('2026-01-06T05:00:00.000Z');
    expect(report.periodLabel).toBe('Jan 5, 2026');
  });

  it('exports the shown report as CSV', async () => {
    const res = await api(ctx.base, token, '/v1/reports?offsetMinutes=0&preset=7&format=csv');
    expect(res.status).toBe(200);
    expect(res.headers.get('content-type')).toBe('text/csv; charset=utf-8');
    const lines = res.raw.toString('utf8').trimEnd().split('\r\n');
    const report = await get('/v1/reports?offsetMinutes=0&preset=7');
    expect(lines[0]).toBe('section,date,company,url,detail,count');
    expect(lines.filter((l) => l.startsWith('change,'))).toHaveLength(report.changes.length);
    expect(lines.filter((l) => l.startsWith('monitoring,'))).toHaveLength(2 * report.days.length);
  });

  it('answers an unknown company with 404', async () => {
    const res = await api(ctx.base, token, '/v1/reports?offsetMinutes=0&preset=7&companyId=00000000-0000-4000-8000-000000000000');
    expect(res.status).toBe(404);
  });
});

describe('report schedules', () => {
  const form = {
    name: 'Daily digest', frequency: 'daily', timeZone: 'Asia/Tokyo', companyIds: null, sections: ['changes'],
    enabled: true, emailEnabled: true, emailMode: 'always', emailRecipientIds: null,
  };
  const send = (method, path, body) => api(ctx.base, token, path, { method, body });
  const schedules = async () => (await get('/v1/report-schedules')).schedules;

  it('creates, edits, pauses, resumes and deletes a schedule', async () => {
    const created = await send('POST', '/v1/report-schedules', form);
    expect(created.status).toBe(201);
    expect(reportScheduleSchema.safeParse(created.json).success).toBe(true);
    const id = created.json.id;
    expect((await schedules()).find((s) => s.id === id)).toMatchObject({ ...form, viewerOptedOut: false });

    const edited = await send('PATCH', `/v1/report-schedules/${id}`, { ...form, name: 'Tokyo daily', sections: ['monitoring', 'changes'] });
    expect(edited.json).toMatchObject({ name: 'Tokyo daily', sections: ['monitoring', 'changes'] });
    expect(reportScheduleSchema.safeParse(edited.json).success).toBe(true);

    expect((await send('PATCH', `/v1/report-schedules/${id}`, { enabled: false })).json).toMatchObject({ enabled: false, nextRunAt: null });
    const resumed = (await send('PATCH', `/v1/report-schedules/${id}`, { enabled: true })).json;
    expect(resumed.enabled).toBe(true);
    expect(Date.parse(resumed.nextRunAt)).toBeGreaterThan(Date.now());

    const runsBefore = (await get('/v1/report-runs')).runs.length;
    expect((await send('DELETE', `/v1/report-schedules/${id}`)).status).toBe(204);
    expect((await schedules()).some((s) => s.id === id)).toBe(false);
    expect((await get('/v1/report-runs')).runs).toHaveLength(runsBefore);
  });

  it('opts the viewer out of a digest and back in', async () => {
    const [first] = await schedules();
    expect((await send('PUT', `/v1/report-schedules/${first.id}/digest-opt-out`, { optedOut: true })).status).toBe(200);
    expect((await schedules())[0].viewerOptedOut).toBe(true);
    await send('PUT', `/v1/report-schedules/${first.id}/digest-opt-out`, { optedOut: false });
    expect((await schedules())[0].viewerOptedOut).toBe(false);
  });

  it.each([
    ['an empty name', { ...form, name: ' ' }],
    ['no section', { ...form, sections: [] }],
    ['an unknown zone', { ...form, timeZone: 'Mars/Olympus' }],
    ['an unknown recipient', { ...form, emailRecipientIds: ['00000000-0000-4000-8000-000000000000'] }],
  ])('refuses %s and changes nothing', async (_, body) => {
    const before = await schedules();
    const res = await send('POST', '/v1/report-schedules', body);
    expect(res.status).toBe(400);
    expect(res.json).toEqual({ error: 'invalid_request', message: expect.any(String) });
    expect(await schedules()).toEqual(before);
  });
});

it('refuses schedule changes to a member who cannot manage them, but keeps the digest choice', async () => {
  ctx.service.api.workspace().canManage = false;
  const [first] = (await get('/v1/report-schedules')).schedules;
  const send = (method, path, body) => api(ctx.base, token, path, { method, body });
  for (const [method, path, body] of [
    ['POST', '/v1/report-schedules', { ...first }],
    ['PATCH', `/v1/report-schedules/${first.id}`, { enabled: false }],
    ['DELETE', `/v1/report-schedules/${first.id}`, undefined],
  ]) {
    expect((await send(method, path, body)).status, `${method} ${path}`).toBe(403);
  }
  expect((await send('PUT', `/v1/report-schedules/${first.id}/digest-opt-out`, { optedOut: true })).status).toBe(200);
  expect((await get('/v1/report-schedules')).schedules[0]).toMatchObject({ id: first.id, enabled: first.enabled, viewerOptedOut: true });
});

describe('generated reports', () => {
  it('saves a kept report as CSV and refuses one whose content has expired', async () => {
    const { runs } = await get('/v1/report-runs');
    expect(runs.every((r) => !('document' in r))).toBe(true);
    const kept = runs.find((r) => r.documentAvailable);
    const csv = await api(ctx.base, token, `/v1/report-runs/${kept.id}?format=csv`);
    expect(csv.status).toBe(200);
    expect(csv.raw.toString('utf8')).toMatch(/^section,date,company,url,detail,count\r\n/);
    const expired = runs.find((r) => r.status === 'completed' && !r.documentAvailable);
    expect((await api(ctx.base, token, `/v1/report-runs/${expired.id}?format=csv`)).status).toBe(410);
    expect((await get(`/v1/report-runs/${expired.id}`)).document).toBeNull();
  });
});

it('an injected failure answers the report call once, then the report returns', async () => {
  await control(ctx.base, 'fail', { path: '/v1/reports', status: 503, times: 1 });
  const failed = await api(ctx.base, token, '/v1/reports?offsetMinutes=0&preset=7');
  expect(failed.status).toBe(503);
  expect(failed.json).toEqual({ error: 'injected_failure', message: 'The service is unavailable.' });
  expect((await api(ctx.base, token, '/v1/reports?offsetMinutes=0&preset=7')).status).toBe(200);
});
