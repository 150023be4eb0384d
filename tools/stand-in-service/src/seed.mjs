import { createHash } from 'node:crypto';
import { stableUuid } from './ids.mjs';

// The seed workspace: a handful of companies with their websites, monitored pages, retained
// changes (with text differences and screenshots), intelligence and notifications. Times are
// counted back from the moment the workspace is built so the data always reads as recent.

const HOUR = 3600 * 1000;

const COMPANIES = [
  { key: 'northwind', name: 'Northwind Analytics', hosts: ['northwind-analytics.example'], daysOld: 120 },
  { key: 'lumen', name: 'Lumen Freight', hosts: ['lumenfreight.example', 'docs.lumenfreight.example'], daysOld: 64 },
  { key: 'harbor', name: 'Harbor & Pine Software', hosts: ['harborpine.example'], daysOld: 5 },
  { key: 'sable', name: 'Sable Robotics', hosts: ['sablerobotics.example'], daysOld: 2 },
  { key: 'cobalt', name: 'Cobalt Health', hosts: ['cobalthealth.example'], daysOld: 210, archivedDaysAgo: 30 },
];

// Monitored pages: company, host, path, class, lifecycle state.
const MONITORS = [
  ['northwind', 'northwind-analytics.example', '/', 'homepage', 'active'],
  ['northwind', 'northwind-analytics.example', '/pricing', 'pricing', 'active'],
  ['northwind', 'northwind-analytics.example', '/product/insights', 'product', 'active'],
  ['northwind', 'northwind-analytics.example', '/blog/introducing-live-dashboards', 'blog', 'paused'],
  ['lumen', 'lumenfreight.example', '/', 'homepage', 'active'],
  ['lumen', 'lumenfreight.example', '/pricing', 'pricing', 'active'],
  ['lumen', 'lumenfreight.example', '/enterprise', 'enterprise', 'active'],
  ['lumen', 'docs.lumenfreight.example', '/api/rate-limits', 'documentation', 'active'],
  ['harbor', 'harborpine.example', '/', 'homepage', 'active'],
  ['harbor', 'harborpine.example', '/careers', 'careers', 'archived'],
  ['cobalt', 'cobalthealth.example', '/', 'homepage', 'paused'],
];

// Further pages found by discovery that nobody monitors yet.
const UNMONITORED = [
  ['northwind-analytics.example', '/integrations/warehouse', 'integration'],
  ['northwind-analytics.example', '/customers/acme-retail', 'case_study'],
  ['northwind-analytics.example', '/about', 'other'],
  ['lumenfreight.example', '/features/live-tracking', 'feature'],
  ['lumenfreight.example', '/news/series-b', 'announcement'],
  ['harborpine.example', '/pricing', 'pricing'],
  ['harborpine.example', '/product', 'product'],
];

const ACCENTS = ['#3c6e71', '#8a5a44', '#4a5d8a', '#6b7d3a', '#7a4a7a'];

// Retained changes, newest first. Texts are the pages' visible text before and after.
const CHANGES = [
  {
    page: ['northwind', '/pricing'], hoursAgo: 2, kind: 'pricing', facets: ['text'],
    before: ['Northwind Pricing', 'Starter $49 per month', 'Team $199 per month', 'Enterprise: contact sales', 'Start free trial'],
    after: ['Northwind Pricing', 'Starter $59 per month', 'Team $249 per month', 'Enterprise: contact sales', 'Start free trial'],
    structured: [
      { kind: 'navigation', change: 'destination_changed', before: 'Docs', after: 'Docs', beforeHref: null, afterHref: '/docs' },
      { kind: 'primary_action', change: 'removed', before: 'Compare plans', after: null, beforeHref: '/compare', afterHref: null },
    ],
    interpretation: 'current',
    intelligence: [
      { category: 'pricing', importance: 'critical', confidence: 'high', deterministic: false,
        title: 'Northwind raised list prices by 20-25%',
        summary: 'Starter moved from $49 to $59 and Team from $199 to $249 per month.',
        analysis: 'Both self-serve tiers went up while Enterprise stayed on contact-sales. This suggests Northwind is testing price elasticity before its annual plan renewal season; expect sales teams to cite the increase in competitive deals.' },
    ],
  },
  {
    page: ['lumen', '/'], hoursAgo: 5, kind: 'messaging', facets: ['text'],
    before: ['Lumen Freight', 'Ship smarter across Europe', 'Real-time tracking for every pallet', 'Book a demo'],
    after: ['Lumen Freight', 'The carbon-aware freight network', 'Real-time tracking and emissions reports for every pallet', 'Get started free'],
    structured: [
      { kind: 'h1', change: 'changed', before: 'Ship smarter across Europe', after: 'The carbon-aware freight network', beforeHref: null, afterHref: null },
      { kind: 'primary_action', change: 'label_changed', before: 'Book a demo', after: 'Get started free', beforeHref: '/demo', afterHref: '/signup' },
    ],
    interpretation: 'current',
    intelligence: [
      { category: 'positioning', importance: 'important', confidence: 'medium', deterministic: false,
        title: 'Lumen repositions around sustainability',
        summary: 'The headline now leads with carbon awareness and emissions reporting.',
        analysis: 'Lumen moved its main message from efficiency to sustainability, matching recent EU reporting rules. Prospects with emissions targets are the likely audience.' },
      { category: 'cta', importance: 'interesting', confidence: 'high', deterministic: true,
        title: 'Primary action changed from "Book a demo" to "Get started free"',
        summary: 'The main button now leads to self-serve sign-up.',
        analysis: 'Observed change of the page\u2019s primary action label and destination.' },
    ],
  },
  {
    page: ['northwind', '/product/insights'], hoursAgo: 20, kind: 'product', facets: ['text'],
    before: ['Insights', 'Dashboards for your whole team', 'Scheduled exports', 'Learn more'],
    after: ['Insights', 'Dashboards for your whole team', 'Scheduled exports', 'AI anomaly alerts (beta)', 'Learn more'],
    structured: [{ kind: 'h2', change: 'added', before: null, after: 'AI anomaly alerts (beta)', beforeHref: null, afterHref: null }],
    interpretation: 'current',
    intelligence: [
      { category: 'product', importance: 'important', confidence: 'medium', deterministic: false,
        title: 'Northwind launches AI anomaly alerts in beta',
        summary: 'A new feature section announces anomaly alerts.',
        analysis: 'The beta label suggests a limited rollout. Competing offers without alerting may be compared against it soon.' },
    ],
  },
  {
    page: ['lumen', '/enterprise'], hoursAgo: 30, kind: 'availability', facets: ['http_status', 'final_url'],
    beforeStatus: 200, afterStatus: 404, afterFinal: 'https://lumenfreight.example/enterprise/',
    before: ['Lumen for Enterprise', 'Dedicated account team', 'Talk to sales'],
    after: ['Page not found'],
    structured: null,
    interpretation: 'not_needed',
    intelligence: [],
  },
  {
    page: ['harbor', '/'], hoursAgo: 50, kind: 'design', facets: ['text'],
    before: ['Harbor & Pine', 'Software for modern harbours', 'Trusted by 40 ports', 'Contact us'],
    after: ['Harbor & Pine', 'Software for modern harbours', 'Trusted by 55 ports worldwide', 'Contact us'],
    structured: [{ kind: 'h2', change: 'changed', before: 'Trusted by 40 ports', after: 'Trusted by 55 ports worldwide', beforeHref: null, afterHref: null }],
    structuredBounded: true,
    interpretation: 'analyzing',
    intelligence: [],
  },
  {
    page: ['lumen', '/api/rate-limits'], hoursAgo: 75, kind: 'technical', facets: ['text'], country: 'DE',
    before: ['Rate limits', 'Standard plan: 100 requests per minute', 'Burst: 200 requests'],
    after: ['Rate limits', 'Standard plan: 60 requests per minute', 'Burst: 120 requests', 'Higher limits are available on Enterprise'],
    structured: [],
    interpretation: 'current',
    intelligence: [
      { category: 'technical', importance: 'interesting', confidence: 'high', deterministic: false,
        title: 'Lumen lowered API rate limits on the Standard plan',
        summary: 'Requests per minute dropped from 100 to 60.',
        analysis: 'Lower limits push heavy API users towards Enterprise.' },
    ],
  },
  {
    page: ['northwind', '/'], hoursAgo: 120, kind: 'content', facets: ['text'],
    before: ['Northwind Analytics', 'Analytics for growing teams', 'Read the 2025 report'],
    after: ['Northwind Analytics', 'Analytics for growing teams', 'Read the 2026 benchmark report'],
    structured: [{ kind: 'document_title', change: 'changed', before: 'Northwind Analytics', after: 'Northwind Analytics | Benchmarks 2026', beforeHref: null, afterHref: null }],
    interpretation: 'failed',
    intelligence: [],
  },
  {
    page: ['lumen', '/pricing'], hoursAgo: 200, kind: 'promotion', facets: ['text'],
    before: ['Pricing', 'Pay per shipment', 'From \u20ac12 per pallet'],
    after: ['Pricing', 'Pay per shipment', 'From \u20ac12 per pallet', 'Spring offer: first month free'],
    structured: [],
    interpretation: 'current',
    intelligence: [
      { category: 'promotion', importance: 'interesting', confidence: 'medium', deterministic: false,
        title: 'Lumen runs a first-month-free promotion',
        summary: 'A spring offer waives the first month.',
        analysis: 'Short promotions like this usually follow a slow quarter.' },
    ],
  },
];

function sha(text) {
  return createHash('sha256').update(text).digest('hex');
}

// A unified diff of two short line lists (longest common subsequence).
export function unifiedDiff(before, after) {
  const n = before.length;
  const m = after.length;
  const lcs = Array.from({ length: n + 1 }, () => new Array(m + 1).fill(0));
  for (let i = n - 1; i >= 0; i--)
    for (let j = m - 1; j >= 0; j--)
      lcs[i][j] = before[i] === after[j] ? lcs[i + 1][j + 1] + 1 : Math.max(lcs[i + 1][j], lcs[i][j + 1]);
  const out = [`--- before`, `+++ after`, `@@ -1,${n} +1,${m} @@`];
  let i = 0;
  let j = 0;
  while (i < n || j < m) {
    if (i < n && j < m && before[i] === after[j]) (out.push(` ${before[i]}`), i++, j++);
    else if (i < n && (j === m || lcs[i + 1][j] >= lcs[i][j + 1])) out.push(`-${before[i++]}`);
    else out.push(`+${after[j++]}`);
  }
  return `${out.join('\n')}\n`;
}

export function buildSeed(nowMs) {
  const at = (hoursAgo) => new Date(nowMs - hoursAgo * HOUR).toISOString();
  const companies = COMPANIES.map((c) => ({
    id: stableUuid(`company:${c.key}`),
    name: c.name,
    archivedAt: c.archivedDaysAgo ? at(c.archivedDaysAgo * 24) : null,
    createdAt: at(c.daysOld * 24),
    updatedAt: at((c.archivedDaysAgo ?? Math.min(c.daysOld, 3)) * 24),
  }));
  const companyByKey = Object.fromEntries(COMPANIES.map((c, i) => [c.key, companies[i]]));
  const websites = new Map();
  COMPANIES.forEach((c, i) => {
    websites.set(
      companies[i].id,
      c.hosts.map((host, h) => ({ host, associatedAt: at(c.daysOld * 24 - h * 6) })),
    );
  });

  const observations = new Map();
  const addObservation = ({ url, hoursAgo, text, status = 200, finalUrl = url, accent, variant }) => {
    const id = stableUuid(`observation:${url}:${hoursAgo}`);
    const body = text.join('\n');
    const observation = {
      id,
      capturedAt: at(hoursAgo + 0.02),
      retainedAt: at(hoursAgo),
      requestedUrl: url,
      finalUrl,
      httpStatus: status,
      contentHash: sha(`<html>${body}</html>`),
      textHash: sha(body),
    };
    observations.set(id, {
      observation,
      text: body,
      html: `<!doctype html><html><head><title>${text[0]}</title></head><body>${text.map((t) => `<p>${t}</p>`).join('')}</body></html>\n`,
      screenshot: {
        accent,
        headline: 0.35 + (text[1]?.length ?? 10) / 120,
        lines: text.slice(2).map((t) => Math.min(0.95, 0.2 + t.length / 70)),
        button: status >= 400 ? 0 : 0.22 + variant * 0.06,
      },
    });
    return observation;
  };

  const monitors = MONITORS.map(([key, host, path, classification, state], index) => {
    const company = companyByKey[key];
    const url = `https://${host}${path}`;
    const ageHours = Math.min(COMPANIES.find((c) => c.key === key).daysOld * 24 - 12, 24 * 30);
    return {
      id: stableUuid(`monitor:${url}`),
      companyId: company.id,
      host,
      url,
      classification,
      state,
      accent: ACCENTS[index % ACCENTS.length],
      createdHoursAgo: ageHours,
      baselineId: null,
      latestId: null,
      lastCheckedAt: at(state === 'active' ? 0.5 + (index % 4) * 0.7 : 24 * 4),
      lastResult: 'unchanged',
      status: null,
      message: null,
      busy: false,
    };
  });
  const monitorFor = (key, path) => monitors.find((m) => m.companyId === companyByKey[key].id && new URL(m.url).pathname === path);

  // Every monitored page gets its baseline; a changed page's baseline is the change's "before".
  const changes = [];
  const intelligence = [];
  const changesOldestFirst = [...CHANGES].reverse();
  for (const m of monitors) {
    const first = changesOldestFirst.find((c) => monitorFor(...c.page) === m);
    const text = first ? first.before : [pageTitleOf(m), `${companyName(m)}`, 'Welcome to our website', 'Learn more'];
    const baseline = addObservation({ url: m.url, hoursAgo: m.createdHoursAgo, text, accent: m.accent, variant: 0 });
    m.baselineId = baseline.id;
    m.latestId = baseline.id;
  }
  function companyName(m) {
    return companies.find((c) => c.id === m.companyId).name;
  }
  function pageTitleOf(m) {
    return `${companyName(m)} ${m.classification}`;
  }

  for (const spec of changesOldestFirst) {
    const m = monitorFor(...spec.page);
    const company = companies.find((c) => c.id === m.companyId);
    const beforeObservation = observations.get(m.latestId).observation;
    const afterObservation = addObservation({
      url: m.url,
      hoursAgo: spec.hoursAgo,
      text: spec.after,
      status: spec.afterStatus ?? 200,
      finalUrl: spec.afterFinal ?? m.url,
      accent: m.accent,
      variant: 1,
    });
    // The earlier text of a changed page is what the change says it was.
    observations.get(beforeObservation.id).text = spec.before.join('\n');
    m.latestId = afterObservation.id;
    const id = stableUuid(`change:${m.url}:${spec.hoursAgo}`);
    const factualPayload = {};
    if (spec.facets.includes('text') || spec.before.join() !== spec.after.join()) {
      factualPayload.text = {
        beforeSha256: sha(`<html>${spec.before.join('\n')}</html>`),
        afterSha256: sha(`<html>${spec.after.join('\n')}</html>`),
        normalizedBeforeSha256: sha(spec.before.join('\n')),
        normalizedAfterSha256: sha(spec.after.join('\n')),
        unifiedDiff: unifiedDiff(spec.before, spec.after),
        truncated: false,
      };
    }
    if (spec.facets.includes('http_status')) {
      factualPayload.http_status = { before: beforeObservation.httpStatus, after: afterObservation.httpStatus };
    }
    if (spec.facets.includes('final_url')) {
      factualPayload.final_url = { before: beforeObservation.finalUrl, after: afterObservation.finalUrl };
    }
    const companiesRef = [{ id: company.id, name: company.name }];
    const events = spec.intelligence.map((e, k) => ({
      id: stableUuid(`intelligence:${id}:${k}`),
      createdAt: at(spec.hoursAgo - 0.1 - k * 0.05),
      changeId: id,
      canonicalTargetId: m.id,
      canonicalUrl: m.url,
      companies: companiesRef,
      category: e.category,
      importance: e.importance,
      title: e.title,
      summary: e.summary,
      analysis: e.analysis,
      confidence: e.confidence,
      deterministic: e.deterministic,
    }));
    intelligence.push(...events);
    changes.push({
      id,
      createdAt: at(spec.hoursAgo),
      canonicalTargetId: m.id,
      canonicalUrl: m.url,
      companies: companiesRef,
      facets: spec.facets,
      country: spec.country ?? null,
      differVersion: '2026.3',
      noiseRuleVersion: '14',
      factualPayload,
      structuredChanges:
        spec.structured === null ? null : { algorithmVersion: '1', bounded: spec.structuredBounded === true, facts: spec.structured },
      beforeObservationId: beforeObservation.id,
      afterObservationId: afterObservation.id,
      interpretation: spec.interpretation,
      provenance:
        spec.interpretation === 'current'
          ? {
              id: stableUuid(`provenance:${id}`),
              promptVersion: 'change-reading-7',
              outputSchemaVersion: '3',
              taxonomyVersion: '2026-01',
              provider: 'stand-in',
              model: 'stand-in-reader',
              status: 'completed',
              createdAt: at(spec.hoursAgo - 0.1),
              supersededAt: null,
            }
          : undefined,
      kind: spec.kind,
      title: spec.intelligence[0]?.title ?? null,
      eventIds: events.map((e) => e.id),
    });
    m.lastResult = 'retained';
  }
  changes.reverse();
  intelligence.sort((a, b) => b.createdAt.localeCompare(a.createdAt));

  // One notification per change and per intelligence reading; only the latest few are unread.
  const notifications = [];
  for (const c of changes) {
    const company = c.companies[0];
    notifications.push({
      id: stableUuid(`notification:change:${c.id}`),
      kind: 'change',
      changeId: c.id,
      companyName: company.name,
      canonicalUrl: c.canonicalUrl,
      title: `${company.name} changed ${new URL(c.canonicalUrl).pathname}`,
      summary: c.facets.includes('http_status') ? 'The page now answers with a different HTTP status.' : 'The page text changed.',
      occurredAt: c.createdAt,
      unread: false,
    });
  }
  for (const e of intelligence) {
    notifications.push({
      id: stableUuid(`notification:intelligence:${e.id}`),
      kind: 'intelligence',
      changeId: e.changeId,
      companyName: e.companies[0].name,
      canonicalUrl: e.canonicalUrl,
      title: e.title,
      summary: e.summary,
      occurredAt: e.createdAt,
      unread: false,
    });
  }
  // Older weekly digests fill the bell beyond its first page.
  for (let week = 1; week <= 12; week++) {
    const c = changes[week % changes.length];
    notifications.push({
      id: stableUuid(`notification:digest:${week}`),
      kind: 'change',
      changeId: c.id,
      companyName: c.companies[0].name,
      canonicalUrl: c.canonicalUrl,
      title: `Weekly summary: ${c.companies[0].name}`,
      summary: `${1 + (week % 4)} pages changed in week ${week} before this one.`,
      occurredAt: at(24 * 7 * week + 9),
      unread: false,
    });
  }
  notifications.sort((a, b) => b.occurredAt.localeCompare(a.occurredAt));
  notifications.slice(0, 5).forEach((n) => (n.unread = true));

  const watchlists = [
    {
      id: stableUuid('watchlist:pricing'),
      name: 'Pricing watch',
      description: 'Competitors whose list prices we track every week.',
      createdAt: at(24 * 40),
      updatedAt: at(24 * 3),
      members: [
        { companyId: companyByKey.northwind.id, name: companyByKey.northwind.name, addedAt: at(24 * 40) },
        { companyId: companyByKey.lumen.id, name: companyByKey.lumen.name, addedAt: at(24 * 3) },
      ],
    },
    {
      id: stableUuid('watchlist:new-entrants'),
      name: 'New entrants',
      description: null,
      createdAt: at(24 * 4),
      updatedAt: at(24 * 4),
      members: [{ companyId: companyByKey.harbor.id, name: companyByKey.harbor.name, addedAt: at(24 * 4) }],
    },
  ];

  const discoveries = new Map();
  for (const company of companies) {
    for (const website of websites.get(company.id)) {
      if (company.id === companyByKey.sable.id) continue; // never discovered yet: answers null
      discoveries.set(`${company.id}\n${website.host}`, {
        host: website.host,
        requestedUrl: `https://${website.host}/`,
        finalUrl: `https://${website.host}/`,
        capturedAt: at(24 * 6),
        extra: UNMONITORED.filter(([h]) => h === website.host).map(([host, path, classification]) => ({
          url: `https://${host}${path}`,
          classification,
        })),
      });
    }
  }

  return {
    companies,
    websites,
    discoveries,
    monitors,
    observations,
    changes,
    intelligence,
    notifications,
    preferences: { changes: true, intelligence: false },
    watchlists,
    canManage: true,
  };
}
