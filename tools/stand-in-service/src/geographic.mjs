import { HttpError } from './http.mjs';
import { randomUuid, stableUuid } from './ids.mjs';

// Geographic captures: captures of a monitored page taken from another country, one-time or on a
// schedule. A queued capture completes after a few polls of the monitor's lists.

export const COUNTRIES = [
  { code: 'DE', name: 'Germany' },
  { code: 'FR', name: 'France' },
  { code: 'GB', name: 'United Kingdom' },
  { code: 'US', name: 'United States' },
  { code: 'JP', name: 'Japan' },
];
const HOUR = 3600 * 1000;

function badRequest(message) {
  return new HttpError(400, 'invalid_request', message);
}

export function seedGeographic(monitors, nowMs) {
  const iso = (ms) => new Date(ms).toISOString();
  const pricing = monitors.find((m) => m.url === 'https://northwind-analytics.example/pricing');
  return {
    schedules: [
      {
        id: stableUuid('geo-schedule:northwind-pricing:FR'),
        monitorId: pricing.id,
        country: 'FR',
        intervalMs: 43200000,
        enabled: true,
        nextRunAt: iso(nowMs + 5 * HOUR),
        lastEnqueuedAt: iso(nowMs - 7 * HOUR),
        lastCompletedAt: iso(nowMs - 7 * HOUR + 40000),
      },
      {
        id: stableUuid('geo-schedule:northwind-pricing:GB'),
        monitorId: pricing.id,
        country: 'GB',
        intervalMs: 5400000,
        enabled: false,
        nextRunAt: null,
        lastEnqueuedAt: iso(nowMs - 30 * HOUR),
        lastCompletedAt: iso(nowMs - 30 * HOUR + 50000),
      },
    ],
    jobs: [
      {
        id: stableUuid('geo-job:northwind-pricing:FR:1'),
        monitorId: pricing.id,
        url: pricing.url,
        country: 'FR',
        status: 'completed',
        message: null,
        trigger: 'scheduled',
        outcome: 'unchanged',
        changeId: null,
        capturedAt: iso(nowMs - 7 * HOUR + 40000),
        observedCountry: 'FR',
        evidenceAvailable: true,
        createdAt: iso(nowMs - 7 * HOUR),
        accent: pricing.accent,
      },
      {
        id: stableUuid('geo-job:northwind-pricing:JP:1'),
        monitorId: pricing.id,
        url: pricing.url,
        country: 'JP',
        status: 'failed',
        message: 'The page could not be reached from this location.',
        trigger: 'manual',
        outcome: null,
        changeId: null,
        capturedAt: null,
        observedCountry: null,
        evidenceAvailable: false,
        createdAt: iso(nowMs - 30 * HOUR),
        accent: pricing.accent,
      },
    ],
  };
}

export function publicJob({ createdAt, accent, ...job }) {
  return job;
}

export function geographicState(geo, monitorId, canManage) {
  return {
    canManage,
    countries: COUNTRIES,
    schedules: geo.schedules.filter((s) => s.monitorId === monitorId),
    jobs: geo.jobs.filter((j) => j.monitorId === monitorId).sort((a, b) => b.createdAt.localeCompare(a.createdAt)).map(publicJob),
  };
}

function requireCountry(code) {
  const country = COUNTRIES.find((c) => c.code === code);
  if (!country) throw badRequest('Choose a capture location from the list.');
  return country;
}

export function queueGeographicCapture(geo, monitor, body, nowMs, work) {
  const country = requireCountry(body?.country);
  if (monitor.state !== 'active') throw new HttpError(409, 'conflict', 'Geographic captures need an active monitor.');
  if (geo.jobs.some((j) => j.monitorId === monitor.id && j.country === country.code && ['queued', 'processing'].includes(j.status))) {
    throw new HttpError(409, 'conflict', `A capture from ${country.name} is already queued.`);
  }
  const job = {
    id: randomUuid(), monitorId: monitor.id, url: monitor.url, country: country.code, status: 'queued', message: null,
    trigger: 'manual', outcome: null, changeId: null, capturedAt: null, observedCountry: null, evidenceAvailable: false,
    createdAt: new Date(nowMs).toISOString(), accent: monitor.accent,
  };
  geo.jobs.push(job);
  // Processing on the next poll, completed on the third.
  work.add(monitor.id, [
    () => Object.assign(job, { status: 'processing' }),
    () => {},
    () => Object.assign(job, {
      status: 'completed', outcome: 'unchanged', capturedAt: new Date().toISOString(), observedCountry: country.code,
      evidenceAvailable: monitor.latestId !== null,
    }),
  ]);
  return { message: `Capture from ${country.name} queued.`, job: publicJob(job) };
}

export function saveGeographicSchedule(geo, monitor, body, nowMs) {
  const country = requireCountry(body?.country);
  const { intervalMs, enabled } = body;
  if (intervalMs !== null && (!Number.isInteger(intervalMs) || intervalMs < HOUR)) {
    throw badRequest('The interval must be at least one hour, or none.');
  }
  if (typeof enabled !== 'boolean') throw badRequest('enabled must be true or false.');
  let schedule = geo.schedules.find((s) => s.monitorId === monitor.id && s.country === country.code);
  if (!schedule) {
    schedule = { id: randomUuid(), monitorId: monitor.id, country: country.code, lastEnqueuedAt: null, lastCompletedAt: null };
    geo.schedules.push(schedule);
  }
  Object.assign(schedule, {
    intervalMs,
    enabled,
    nextRunAt: enabled && intervalMs ? new Date(nowMs + intervalMs).toISOString() : null,
  });
  return { schedule };
}
