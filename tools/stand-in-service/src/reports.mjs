import { HttpError } from './http.mjs';
import { randomUuid, stableUuid } from './ids.mjs';

// Period reports and report schedules, computed from the workspace's changes and monitors.

const DAY = 24 * 3600 * 1000;
const LIST_LIMIT = 100;
const RETENTION_DAYS = 365;
const SECTIONS = ['monitoring', 'changes', 'intelligence', 'geographic'];
const FREQUENCIES = ['daily', 'weekly', 'monthly'];

function badRequest(message) {
  return new HttpError(400, 'invalid_request', message);
}

function dateText(ms) {
  return new Date(ms).toISOString().slice(0, 10);
}

function parseDate(text, name) {
  if (!/^\d{4}-\d{2}-\d{2}$/.test(text ?? '') || Number.isNaN(Date.parse(`${text}T00:00:00Z`))) {
    throw badRequest(`${name} must be a date written YYYY-MM-DD.`);
  }
  return Date.parse(`${text}T00:00:00Z`);
}

export function periodReport(ws, nowMs, { offsetMinutes, startDay, dayCount, companyId }) {
  const offsetMs = offsetMinutes * 60000;
  const rangeStart = startDay + offsetMs; // local midnight, as an instant
  const rangeEnd = rangeStart + dayCount * DAY;
  const company = companyId ? ws.companies.find((c) => c.id === companyId) : null;
  if (companyId && !company) throw new HttpError(404, 'not_found', 'The company was not found.');
  const inRange = (t) => Date.parse(t) >= rangeStart && Date.parse(t) < rangeEnd;
  const ofCompany = (refs) => !company || refs.some((r) => r.id === company.id);
  const changes = ws.changes.filter((c) => inRange(c.createdAt) && ofCompany(c.companies));
  const findings = ws.intelligence.filter((e) => inRange(e.createdAt) && ofCompany(e.companies));
  const monitors = ws.monitors.filter((m) => (!company || m.companyId === company.id) && m.state === 'active');
  const monitorById = new Map(ws.monitors.map((m) => [m.id, m]));
  const captures = (ws.geo?.jobs ?? []).filter((j) => {
    const owner = monitorById.get(j.monitorId);
    return inRange(j.createdAt) && owner && (!company || owner.companyId === company.id);
  });
  const days = [];
  for (let i = 0; i < dayCount; i++) {
    const start = rangeStart + i * DAY;
    if (start > nowMs) break;
    // Each active page is checked hourly from its baseline on.
    const checked = monitors.filter((m) => {
      const baseline = ws.observations.get(m.baselineId)?.observation;
      return baseline && Date.parse(baseline.capturedAt) < start + DAY;
    }).length;
    days.push({
      date: dateText(startDay + i * DAY),
      checks: checked * 24,
      changes: changes.filter((c) => Date.parse(c.createdAt) >= start && Date.parse(c.createdAt) < start + DAY).length,
    });
  }
  const checks = days.reduce((n, d) => n + d.checks, 0);
  const companyName = (monitorId) => ws.companies.find((c) => c.id === monitorById.get(monitorId)?.companyId)?.name ?? null;
  const label = (ms) => new Date(ms).toLocaleDateString('en-US', { month: 'short', day: 'numeric', year: 'numeric', timeZone: 'UTC' });
  return {
    generatedAt: new Date(nowMs).toISOString(),
    periodLabel: dayCount === 1 ? label(startDay) : `${label(startDay)} – ${label(startDay + (dayCount - 1) * DAY)}`,
    rangeStart: new Date(rangeStart).toISOString(),
    rangeEnd: new Date(rangeEnd).toISOString(),
    offsetMinutes,
    company: company ? { id: company.id, name: company.name } : null,
    retentionDays: RETENTION_DAYS,
    summary: {
      pagesMonitored: monitors.length,
      checksPerformed: checks,
      failedChecks: Math.floor(checks / 40),
      changesDetected: changes.length,
      intelligenceEvents: findings.length,
      geographicCaptures: captures.length,
    },
    days,
    changes: changes.slice(0, LIST_LIMIT).map((c) => {
      const own = findings.filter((e) => e.changeId === c.id);
      const before = ws.observations.get(c.beforeObservationId).observation;
      const after = ws.observations.get(c.afterObservationId).observation;
      return {
        id: c.id,
        createdAt: c.createdAt,
        canonicalUrl: c.canonicalUrl,
        companies: c.companies,
        facets: c.facets,
        category: own[0]?.category ?? null,
        importance: own[0]?.importance ?? null,
        title: own[0]?.title ?? null,
        findings: own.map(({ id, category, importance, title, summary, analysis, confidence, deterministic }) => ({
          id, category, importance, title, summary, analysis, confidence, deterministic,
        })),
        beforeObservationId: before.id,
        afterObservationId: after.id,
        beforeHttpStatus: before.httpStatus,
        afterHttpStatus: after.httpStatus,
        evidenceAvailable: Date.parse(c.createdAt) >= nowMs - RETENTION_DAYS * DAY,
      };
    }),
    intelligence: findings.slice(0, LIST_LIMIT).map((e) => ({
      id: e.id, createdAt: e.createdAt, changeId: e.changeId, canonicalUrl: e.canonicalUrl, companies: e.companies,
      category: e.category, importance: e.importance, title: e.title, summary: e.summary, analysis: e.analysis,
      confidence: e.confidence, deterministic: e.deterministic,
    })),
    geographic: captures.slice(0, LIST_LIMIT).map((j) => ({
      id: j.id, createdAt: j.createdAt, capturedAt: j.capturedAt, url: j.url, country: j.country,
      observedCountry: j.observedCountry, status: j.status, message: j.message, companyName: companyName(j.monitorId),
      evidenceAvailable: j.evidenceAvailable,
    })),
    truncation: {
      changes: changes.length > LIST_LIMIT,
      intelligence: findings.length > LIST_LIMIT,
      geographic: captures.length > LIST_LIMIT,
      limit: LIST_LIMIT,
    },
  };
}

// Reads the report query: offsetMinutes, then preset (7, 30, 90) or from and to, then companyId.
export function reportFromQuery(ws, nowMs, query) {
  const offsetText = query.get('offsetMinutes') ?? '0';
  if (!/^-?\d+$/.test(offsetText) || Math.abs(Number(offsetText)) > 24 * 60) {
    throw badRequest('offsetMinutes must be a whole number of minutes.');
  }
  const offsetMinutes = Number(offsetText);
  const today = Math.floor((nowMs - offsetMinutes * 60000) / DAY) * DAY;
  let startDay;
  let dayCount;
  if (query.has('preset')) {
    const preset = Number(query.get('preset'));
    if (![7, 30, 90].includes(preset)) throw badRequest('preset must be 7, 30 or 90.');
    dayCount = preset;
    startDay = today - (preset - 1) * DAY;
  } else {
    const from = parseDate(query.get('from'), 'from');
    const to = parseDate(query.get('to'), 'to');
    if (from > to) throw badRequest('The start date is after the end date.');
    dayCount = (to - from) / DAY + 1;
    if (dayCount > 366) throw badRequest('A report covers at most 366 days.');
    startDay = from;
  }
  return periodReport(ws, nowMs, { offsetMinutes, startDay, dayCount, companyId: query.get('companyId') || null });
}

export function reportCsv(report) {
  const cell = (v) => {
    const t = v === null || v === undefined ? '' : String(v);
    const safe = /^[=+\-@\t\r]/.test(t) ? `'${t}` : t;
    return /[",\n\r]/.test(safe) ? `"${safe.replaceAll('"', '""')}"` : safe;
  };
  const rows = [['section', 'date', 'company', 'url', 'detail', 'count']];
  for (const d of report.days) rows.push(['monitoring', d.date, '', '', 'checks', d.checks], ['monitoring', d.date, '', '', 'changes', d.changes]);
  for (const c of report.changes) rows.push(['change', c.createdAt, c.companies.map((x) => x.name).join('; '), c.canonicalUrl, c.title ?? c.facets.join(' '), 1]);
  for (const e of report.intelligence) rows.push(['intelligence', e.createdAt, e.companies.map((x) => x.name).join('; '), e.canonicalUrl, e.title, 1]);
  return `${rows.map((r) => r.map(cell).join(',')).join('\r\n')}\r\n`;
}

export function seedSchedules(ws, nowMs) {
  const iso = (ms) => new Date(ms).toISOString();
  const weekly = {
    id: stableUuid('schedule:weekly'),
    name: 'Weekly report',
    frequency: 'weekly',
    timeZone: 'Europe/Paris',
    companyIds: null,
    sections: [...SECTIONS],
    enabled: true,
    emailEnabled: true,
    emailMode: 'meaningful',
    emailRecipientIds: null,
    viewerOptedOut: false,
    nextRunAt: iso(nowMs + 3 * DAY),
    lastStartedAt: iso(nowMs - 4 * DAY),
    lastCompletedAt: iso(nowMs - 4 * DAY + 90000),
    lastError: null,
    createdAt: iso(nowMs - 60 * DAY),
    updatedAt: iso(nowMs - 10 * DAY),
  };
  const members = [
    { id: stableUuid('member:ana'), email: 'ana.lindqvist@quorvane-demo.example' },
    { id: stableUuid('member:tomas'), email: 'tomas.okafor@quorvane-demo.example' },
  ];
  const northwind = ws.companies.find((c) => c.name === 'Northwind Analytics') ?? ws.companies[0];
  const monthly = {
    ...weekly,
    id: stableUuid('schedule:monthly-northwind'),
    name: 'Northwind monthly',
    frequency: 'monthly',
    timeZone: 'America/New_York',
    companyIds: [northwind.id],
    sections: ['changes', 'intelligence'],
    enabled: false,
    emailMode: 'always',
    emailRecipientIds: [members[1].id],
    viewerOptedOut: true,
    nextRunAt: null,
    lastError: 'The last e-mail digest could not be delivered to one recipient.',
    createdAt: iso(nowMs - 90 * DAY),
    updatedAt: iso(nowMs - 20 * DAY),
  };
  // The last full week before four days ago, in Paris (one hour east of UTC in winter).
  const weekStart = Math.floor((nowMs - 4 * DAY) / DAY) * DAY - 7 * DAY;
  const document = periodReport(ws, nowMs - 4 * DAY, { offsetMinutes: -60, startDay: weekStart, dayCount: 7, companyId: null });
  const older = periodReport(ws, nowMs - 11 * DAY, { offsetMinutes: -60, startDay: weekStart - 7 * DAY, dayCount: 7, companyId: null });
  const run = (key, fields) => ({
    id: stableUuid(`run:${key}`),
    scheduleId: weekly.id,
    status: 'completed',
    frequency: 'weekly',
    timeZone: 'Europe/Paris',
    periodStart: iso(weekStart - 3600000),
    periodEnd: iso(weekStart + 7 * DAY - 3600000),
    periodLabel: document.periodLabel,
    companyIds: null,
    sections: [...SECTIONS],
    summary: document.summary,
    errorMessage: null,
    attempts: 1,
    emailDigestReady: true,
    digest: { pending: 0, accepted: 0, confirmed: 2, failed: 0, skipped: 0, quiet: false },
    startedAt: iso(nowMs - 4 * DAY),
    completedAt: iso(nowMs - 4 * DAY + 90000),
    createdAt: iso(nowMs - 4 * DAY),
    documentAvailable: true,
    document,
    ...fields,
  });
  return {
    schedules: [weekly, monthly],
    digestMembers: members,
    runs: [
      run('pending', {
        status: 'pending', summary: null, attempts: 0, emailDigestReady: false, digest: null, startedAt: null,
        completedAt: null, documentAvailable: false, document: null, createdAt: iso(nowMs - 60000),
        periodLabel: 'This week', periodStart: iso(weekStart + 7 * DAY - 3600000), periodEnd: iso(weekStart + 14 * DAY - 3600000),
      }),
      run('latest', {}),
      run('failed', {
        status: 'failed', summary: null, errorMessage: 'The report could not be generated in time.', attempts: 3,
        emailDigestReady: false, digest: null, completedAt: null, documentAvailable: false, document: null,
        createdAt: iso(nowMs - 11 * DAY), startedAt: iso(nowMs - 11 * DAY), periodLabel: older.periodLabel,
        periodStart: iso(weekStart - 7 * DAY - 3600000), periodEnd: iso(weekStart - 3600000),
      }),
      run('expired', {
        scheduleId: monthly.id, frequency: 'monthly', timeZone: 'America/New_York', companyIds: [northwind.id],
        sections: ['changes', 'intelligence'], periodLabel: 'Previous month', summary: older.summary,
        digest: { pending: 0, accepted: 0, confirmed: 0, failed: 0, skipped: 1, quiet: true },
        documentAvailable: false, document: null, createdAt: iso(nowMs - 40 * DAY),
        startedAt: iso(nowMs - 40 * DAY), completedAt: iso(nowMs - 40 * DAY + 60000),
        periodStart: iso(nowMs - 70 * DAY), periodEnd: iso(nowMs - 40 * DAY),
      }),
    ],
  };
}

export function scheduleFromForm(body, digestMembers, companies) {
  if (body === null || typeof body !== 'object' || Array.isArray(body)) throw badRequest('A JSON object is required.');
  const b = body;
  if (typeof b.name !== 'string' || b.name.trim() === '' || b.name.trim().length > 120) throw badRequest('Enter a schedule name of at most 120 characters.');
  if (!FREQUENCIES.includes(b.frequency)) throw badRequest('frequency must be daily, weekly or monthly.');
  let zoneOk = typeof b.timeZone === 'string';
  try {
    if (zoneOk) new Intl.DateTimeFormat('en', { timeZone: b.timeZone });
  } catch {
    zoneOk = false;
  }
  if (!zoneOk) throw badRequest('timeZone must be a time-zone name.');
  if (b.companyIds !== null && (!Array.isArray(b.companyIds) || b.companyIds.some((id) => !companies.some((c) => c.id === id)))) {
    throw badRequest('companyIds must be null or a list of known companies.');
  }
  if (!Array.isArray(b.sections) || b.sections.length === 0 || b.sections.some((s) => !SECTIONS.includes(s))) {
    throw badRequest('Choose at least one section.');
  }
  for (const flag of ['enabled', 'emailEnabled']) if (typeof b[flag] !== 'boolean') throw badRequest(`${flag} must be true or false.`);
  if (!['meaningful', 'always'].includes(b.emailMode)) throw badRequest('emailMode must be meaningful or always.');
  if (b.emailRecipientIds !== null && (!Array.isArray(b.emailRecipientIds) || b.emailRecipientIds.some((id) => !digestMembers.some((m) => m.id === id)))) {
    throw badRequest('emailRecipientIds must be null or a list of organization members.');
  }
  return {
    name: b.name.trim(),
    frequency: b.frequency,
    timeZone: b.timeZone,
    companyIds: b.companyIds,
    sections: b.sections,
    enabled: b.enabled,
    emailEnabled: b.emailEnabled,
    emailMode: b.emailMode,
    emailRecipientIds: b.emailRecipientIds,
  };
}

export function newSchedule(fields, nowMs) {
  const iso = new Date(nowMs).toISOString();
  return {
    id: randomUuid(),
    ...fields,
    viewerOptedOut: false,
    nextRunAt: fields.enabled ? new Date(nowMs + DAY).toISOString() : null,
    lastStartedAt: null,
    lastCompletedAt: null,
    lastError: null,
    createdAt: iso,
    updatedAt: iso,
  };
}
