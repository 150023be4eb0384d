import { stableUuid } from './ids.mjs';

// Monitoring helpers of the stand-in service: work that finishes after a few reads of the lists
// that show it (so a polling screen sees it move), and a large generated workspace for scale runs.

const HOUR = 3600 * 1000;

// Queued work advances one step per poll of a list that shows it; a step list such as
// [processing, completed] finishes on the second poll. A timer finishes work nobody polls.
export function createWorkQueue({ fallbackMs = 15000 } = {}) {
  let items = [];
  function run(item) {
    const step = item.steps.shift();
    step?.();
    if (item.steps.length === 0) items = items.filter((x) => x !== item);
  }
  return {
    add(monitorId, steps) {
      const item = { monitorId, steps: [...steps] };
      items.push(item);
      setTimeout(() => {
        while (items.includes(item)) run(item);
      }, fallbackMs).unref?.();
    },
    // One poll: every item of the monitor (all monitors when monitorId is null) takes one step.
    poll(monitorId = null) {
      for (const item of [...items]) if (monitorId === null || item.monitorId === monitorId) run(item);
    },
    pending: (monitorId) => items.some((x) => x.monitorId === monitorId),
    clear() {
      items = [];
    },
  };
}

const PATHS = ['/', '/pricing', '/product', '/blog', '/careers', '/docs', '/enterprise', '/integrations', '/customers', '/news'];
const CLASSES = ['homepage', 'pricing', 'product', 'blog', 'careers', 'documentation', 'enterprise', 'integration', 'case_study', 'announcement'];

// `count` further monitored pages spread over the seed companies, in all three states, some
// without a first check; their lifecycle and checks work like those of the seed pages.
export function bulkMonitors(count, { companies, monitors }, nowMs) {
  const iso = (ms) => new Date(ms).toISOString();
  const baselines = new Map(monitors.map((m) => [m.companyId, m.baselineId]));
  return Array.from({ length: count }, (_, i) => {
    const company = companies[i % companies.length];
    const path = PATHS[i % PATHS.length];
    const host = `site-${Math.floor(i / PATHS.length)}.${company.name.toLowerCase().replace(/[^a-z]+/g, '-')}.example`;
    const state = i % 10 === 9 ? 'archived' : i % 10 === 8 ? 'paused' : 'active';
    const baselineId = i % 7 === 3 ? null : baselines.get(company.id) ?? null;
    return {
      id: stableUuid(`bulk-monitor:${i}`),
      companyId: company.id,
      host,
      url: `https://${host}${path === '/' ? '/' : `${path}/page-${i}`}`,
      classification: i % 3 === 0 ? CLASSES[i % CLASSES.length] : 'other',
      state,
      accent: '#4a5d8a',
      createdHoursAgo: 24 * 10,
      baselineId,
      latestId: baselineId,
      lastCheckedAt: baselineId ? iso(nowMs - (1 + (i % 48)) * HOUR) : null,
      lastResult: baselineId ? 'unchanged' : null,
      status: null,
      message: null,
      busy: false,
      manualAttempts: [],
    };
  });
}
