import { HttpError, parseJsonBody, readBody, send, sendJson } from './http.mjs';
import { randomUuid, UUID_PATTERN } from './ids.mjs';
import { pageMockup } from './png.mjs';
import { geographicState, queueGeographicCapture, saveGeographicSchedule, seedGeographic } from './geographic.mjs';
import { bulkMonitors, createWorkQueue } from './monitoring.mjs';
import { newSchedule, reportCsv, reportFromQuery, scheduleFromForm, seedSchedules } from './reports.mjs';
import { buildSeed } from './seed.mjs';
import { storedZip } from './zip.mjs';

// The service API under /v1/: every call needs a valid bearer token, every answer carries the
// workspace identifier, and every refusal is a JSON {error, message} body.

export const WORKSPACE_ID = '5b0e7c2a-93d4-4f1e-a8c6-2d71f04b9e35';
const DAY = 24 * 3600 * 1000;

function notFound(what = 'The requested item') {
  return new HttpError(404, 'not_found', `${what} was not found.`);
}

function badRequest(message) {
  return new HttpError(400, 'invalid_request', message);
}

function intParam(query, name, { fallback, min, max }) {
  const text = query.get(name);
  if (text === null || text === '') return fallback;
  if (!/^\d+$/.test(text)) throw badRequest(`${name} must be a whole number.`);
  const n = Number(text);
  if (n < min || n > max) throw badRequest(`${name} must be between ${min} and ${max}.`);
  return n;
}

function requireObject(body) {
  if (body === null || typeof body !== 'object' || Array.isArray(body)) throw badRequest('A JSON object is required.');
  return body;
}

function requireName(value, what, max = 200) {
  if (typeof value !== 'string' || value.trim() === '') throw badRequest(`Enter a ${what}.`);
  const name = value.trim();
  if ([...name].length > max) throw badRequest(`The ${what} must be at most ${max} characters.`);
  return name;
}

function hostFromWebsite(text) {
  if (typeof text !== 'string' || text.trim() === '') throw badRequest('Enter a website address.');
  const trimmed = text.trim();
  let url;
  try {
    url = new URL(/^[a-z][a-z0-9+.-]*:\/\//i.test(trimmed) ? trimmed : `https://${trimmed}`);
  } catch {
    throw badRequest('Enter a valid website address.');
  }
  if (!['http:', 'https:'].includes(url.protocol) || !url.hostname.includes('.')) {
    throw badRequest('Enter a valid website address.');
  }
  return url.hostname.toLowerCase();
}

function csvCell(value) {
  const text = value === null || value === undefined ? '' : String(value);
  // Cells that a spreadsheet would read as a formula are quoted with a leading apostrophe.
  const safe = /^[=+\-@\t\r]/.test(text) ? `'${text}` : text;
  return /[",\n\r]/.test(safe) ? `"${safe.replaceAll('"', '""')}"` : safe;
}

// monitorCount adds that many generated monitored pages to the seed workspace (scale runs).
export function createServiceApi({ nowMs, checkAccessToken, monitorCount = 0 }) {
  const seed = () => {
    const built = buildSeed(nowMs());
    for (const m of built.monitors) m.manualAttempts = [];
    if (monitorCount > 0) built.monitors.push(...bulkMonitors(monitorCount, built, nowMs()));
    const withGeo = { ...built, geo: seedGeographic(built.monitors, nowMs()), work: createWorkQueue() };
    return { ...withGeo, ...seedSchedules(withGeo, nowMs()) };
  };
  let ws = seed();

  const iso = (ms = nowMs()) => new Date(ms).toISOString();
  const company = (id) => ws.companies.find((c) => c.id === id) ?? null;
  const requireCompany = (id) => company(id) ?? (() => { throw notFound('The company'); })();
  const requireWebsite = (companyId, host) => {
    const site = (ws.websites.get(companyId) ?? []).find((w) => w.host === host);
    if (!site) throw notFound('The website');
    return site;
  };
  const observation = (id) => ws.observations.get(id)?.observation ?? null;

  function changeSummary(c) {
    const before = observation(c.beforeObservationId);
    const after = observation(c.afterObservationId);
    const side = (o) => ({ capturedAt: o.capturedAt, httpStatus: o.httpStatus, finalUrl: o.finalUrl });
    return {
      id: c.id,
      createdAt: c.createdAt,
      canonicalTargetId: c.canonicalTargetId,
      canonicalUrl: c.canonicalUrl,
      companies: c.companies,
      facets: c.facets,
      country: c.country,
      before: side(before),
      after: side(after),
    };
  }

  function changeDetail(c) {
    const { before, after, ...summary } = changeSummary(c);
    return {
      ...summary,
      differVersion: c.differVersion,
      noiseRuleVersion: c.noiseRuleVersion,
      factualPayload: c.factualPayload,
      structuredChanges: c.structuredChanges,
      before: observation(c.beforeObservationId),
      after: observation(c.afterObservationId),
      intelligence: {
        interpretation: c.interpretation,
        ...(c.provenance ? { provenance: c.provenance } : {}),
        events: ws.intelligence.filter((e) => e.changeId === c.id),
      },
    };
  }

  function monitoredPage(m) {
    const owner = company(m.companyId);
    const lastChange = ws.changes.find((c) => c.canonicalTargetId === m.id);
    return {
      id: m.id,
      companyId: m.companyId,
      companyName: owner.name,
      url: m.url,
      active: m.state === 'active',
      state: m.state,
      companyArchived: owner.archivedAt !== null,
      hasBaseline: m.baselineId !== null,
      busy: m.busy,
      eligible: m.state === 'active' && !m.busy && owner.archivedAt === null,
      status: m.status,
      message: m.message,
      pageClassification: m.classification,
      lastCheckedAt: m.lastCheckedAt,
      lastChangeAt: lastChange?.createdAt ?? null,
    };
  }

  function observationRef(id) {
    const o = id ? observation(id) : null;
    return o ? { observationId: o.id, capturedAt: o.capturedAt, retainedAt: o.retainedAt } : null;
  }

  function discoveredPage(m) {
    return {
      url: m.url,
      classification: m.classification,
      monitored: true,
      monitorId: m.id,
      state: m.state,
      baseline: observationRef(m.baselineId),
      latest: observationRef(m.latestId),
      lastCheckedAt: m.lastCheckedAt,
      lastResult: m.lastResult,
    };
  }

  function discovery(companyId, host) {
    const d = ws.discoveries.get(`${companyId}\n${host}`);
    if (!d) return null;
    const monitored = ws.monitors.filter((m) => m.companyId === companyId && m.host === host);
    const pages = [
      ...monitored.map(discoveredPage),
      ...d.extra
        .filter((p) => !monitored.some((m) => m.url === p.url))
        .map((p) => ({ url: p.url, classification: p.classification, monitored: false, monitorId: null })),
    ];
    return { host: d.host, requestedUrl: d.requestedUrl, finalUrl: d.finalUrl, capturedAt: d.capturedAt, pages };
  }

  function attemptsOf(m) {
    const list = [];
    const base = m.baselineId ? observation(m.baselineId) : null;
    const host = new URL(m.url).hostname;
    const attempt = (key, fields) =>
      list.push({
        id: `${m.id.slice(0, 24)}${String(key).padStart(12, '0')}`,
        url: m.url,
        host,
        trigger: 'scheduled',
        action: 'check',
        status: 'completed',
        outcome: 'unchanged',
        errorCode: null,
        errorMessage: null,
        observationId: null,
        changeId: null,
        backfilled: false,
        ...fields,
      });
    const timed = (startMs, ms) => ({ startedAt: iso(startMs), finishedAt: iso(startMs + ms), durationMs: ms });
    if (base) {
      attempt(1, {
        trigger: 'manual', action: 'baseline', outcome: 'baseline', observationId: base.id,
        ...timed(Date.parse(base.capturedAt) - 4000, 4210),
      });
    }
    for (const c of ws.changes.filter((x) => x.canonicalTargetId === m.id)) {
      attempt(list.length + 1, { outcome: 'retained', observationId: c.afterObservationId, changeId: c.id, ...timed(Date.parse(c.createdAt) - 5000, 5120) });
    }
    if (m.lastCheckedAt && base) {
      const last = Date.parse(m.lastCheckedAt);
      attempt(list.length + 1, { ...timed(last - 3000, 2950) });
      attempt(list.length + 1, {
        status: 'failed', outcome: null, errorCode: 'timeout',
        errorMessage: 'The page did not answer within 30 seconds.', ...timed(last - 6 * 3600 * 1000, 30000),
      });
    }
    // Checks requested through the service, as they run and after they finished.
    for (const run of m.manualAttempts ?? []) attempt(list.length + 1, { trigger: 'manual', ...run });
    return list;
  }

  const allAttempts = () =>
    ws.monitors.flatMap((m) => attemptsOf(m).map((a) => ({ ...a, subscriptionId: m.id })))
      .sort((a, b) => b.startedAt.localeCompare(a.startedAt));

  function page(list, query, defaultLimit) {
    const limit = intParam(query, 'limit', { fallback: defaultLimit, min: 1, max: 100 });
    const offset = intParam(query, 'offset', { fallback: 0, min: 0, max: 1_000_000 });
    return { items: list.slice(offset, offset + limit), limit, offset, hasMore: offset + limit < list.length };
  }

  function changeList(changes, query) {
    const limit = intParam(query, 'limit', { fallback: 20, min: 1, max: 100 });
    return { changes: changes.slice(0, limit).map(changeSummary), limit };
  }

  function exportChanges(res, changes, query) {
    const format = query.get('format') ?? 'json';
    const limit = intParam(query, 'limit', { fallback: 100, min: 1, max: 1000 });
    const rows = changes.slice(0, limit).map(changeSummary);
    if (format === 'json') {
      return send(res, 200, JSON.stringify({ changes: rows }, null, 2), {
        'content-type': 'application/json',
        'content-disposition': 'attachment; filename="quorvane-changes.json"',
      });
    }
    if (format !== 'csv') throw badRequest('format must be csv or json.');
    const header = ['id', 'createdAt', 'companies', 'url', 'facets', 'beforeStatus', 'afterStatus'];
    const lines = rows.map((r) =>
      [r.id, r.createdAt, r.companies.map((c) => c.name).join('; '), r.canonicalUrl, r.facets.join(' '), r.before.httpStatus, r.after.httpStatus]
        .map(csvCell)
        .join(','),
    );
    return send(res, 200, `${[header.join(','), ...lines].join('\r\n')}\r\n`, {
      'content-type': 'text/csv; charset=utf-8',
      'content-disposition': 'attachment; filename="quorvane-changes.csv"',
    });
  }

  function pageUrlFilter(companyId, host, query) {
    const pageUrl = query.get('page');
    return ws.changes.filter(
      (c) =>
        c.companies.some((x) => x.id === companyId) &&
        new URL(c.canonicalUrl).hostname === host &&
        (pageUrl === null || c.canonicalUrl === pageUrl),
    );
  }

  function dashboard(query) {
    const offsetMinutes = query.has('offsetMinutes')
      ? (() => {
          const t = query.get('offsetMinutes');
          if (!/^-?\d+$/.test(t) || Math.abs(Number(t)) > 24 * 60) throw badRequest('offsetMinutes must be a whole number of minutes.');
          return Number(t);
        })()
      : 0;
    const now = nowMs();
    // Local calendar days of the user: shift by the offset, cut at midnight, shift back.
    const localMidnight = Math.floor((now - offsetMinutes * 60000) / DAY) * DAY + offsetMinutes * 60000;
    const windowStart = localMidnight - 6 * DAY;
    const inWindow = (t) => Date.parse(t) >= windowStart;
    const last24 = (t) => Date.parse(t) >= now - DAY;
    const active = ws.companies.filter((c) => c.archivedAt === null);
    const recent = ws.changes.filter((c) => inWindow(c.createdAt));
    const kinds = new Map();
    for (const c of recent) kinds.set(c.kind, (kinds.get(c.kind) ?? 0) + 1);
    const dayOf = (t) => Math.floor((Date.parse(t) - windowStart) / DAY);
    return {
      generatedAt: iso(now),
      windowStart: iso(windowStart),
      offsetMinutes,
      companies: { monitored: active.length, addedThisWeek: active.filter((c) => inWindow(c.createdAt)).length },
      pages: { monitored: ws.monitors.filter((m) => m.state === 'active').length },
      changes: { inWindow: recent.length, inLast24Hours: recent.filter((c) => last24(c.createdAt)).length },
      intelligence: {
        inWindow: ws.intelligence.filter((e) => inWindow(e.createdAt)).length,
        inLast24Hours: ws.intelligence.filter((e) => last24(e.createdAt)).length,
      },
      recentChanges: recent.slice(0, 8).map((c) => {
        const before = observation(c.beforeObservationId);
        const after = observation(c.afterObservationId);
        const diff = c.factualPayload.text?.unifiedDiff.split('\n') ?? [];
        return {
          id: c.id,
          createdAt: c.createdAt,
          canonicalUrl: c.canonicalUrl,
          companies: c.companies,
          facets: c.facets,
          kind: c.kind,
          title: c.title,
          beforeText: diff.find((l) => l.startsWith('-') && !l.startsWith('---'))?.slice(1) ?? null,
          afterText: diff.find((l) => l.startsWith('+') && !l.startsWith('+++'))?.slice(1) ?? null,
          beforeCapturedAt: before.capturedAt,
          afterCapturedAt: after.capturedAt,
          beforeHttpStatus: before.httpStatus,
          afterHttpStatus: after.httpStatus,
          beforeFinalUrl: before.finalUrl,
          afterFinalUrl: after.finalUrl,
        };
      }),
      companyActivity: active.map((c) => {
        const own = recent.filter((x) => x.companies.some((y) => y.id === c.id));
        const trend = new Array(7).fill(0);
        for (const x of own) trend[dayOf(x.createdAt)] += 1;
        return {
          id: c.id,
          name: c.name,
          hosts: (ws.websites.get(c.id) ?? []).map((w) => w.host),
          changes: own.length,
          latestKind: own[0]?.kind ?? null,
          trend,
        };
      }),
      changeTypes: [...kinds].map(([kind, count]) => ({ kind, count })),
      days: Array.from({ length: 7 }, (_, i) => ({
        date: new Date(windowStart - offsetMinutes * 60000 + i * DAY).toISOString().slice(0, 10),
        count: recent.filter((c) => dayOf(c.createdAt) === i).length,
      })),
    };
  }

  function artifact(res, obsId, name, query) {
    const entry = ws.observations.get(obsId);
    if (!entry) throw notFound('The observation');
    const id = entry.observation.id;
    const files = {
      screenshot: () => [pageMockup(entry.screenshot), 'image/png', 'screenshot.png'],
      rendered_text: () => [Buffer.from(`${entry.text}\n`), 'text/plain; charset=utf-8', 'rendered.txt'],
      replayable_source: () => [Buffer.from(entry.html), 'text/html; charset=utf-8', 'source.html'],
      structured_extraction: () => [
        Buffer.from(JSON.stringify({ observationId: id, title: entry.text.split('\n')[0], lines: entry.text.split('\n') }, null, 2)),
        'application/json',
        'extraction.json',
      ],
    };
    const make = files[name];
    if (!make) throw notFound('The artifact');
    const [body, type, filename] = make();
    const headers = { 'content-type': type };
    if (query.get('download') === '1') headers['content-disposition'] = `attachment; filename="${filename}"`;
    send(res, 200, body, headers);
  }

  function evidencePackage(res, obsId) {
    const entry = ws.observations.get(obsId);
    if (!entry) throw notFound('The observation');
    const zip = storedZip([
      ['screenshot.png', pageMockup(entry.screenshot)],
      ['rendered.txt', Buffer.from(`${entry.text}\n`)],
      ['source.html', Buffer.from(entry.html)],
      ['observation.json', Buffer.from(JSON.stringify(entry.observation, null, 2))],
    ]);
    send(res, 200, zip, { 'content-type': 'application/zip', 'content-disposition': `attachment; filename="evidence-${obsId}.zip"` });
  }

  function watchlistEntry(w) {
    const { members, ...record } = w;
    return { ...record, memberCount: members.length };
  }
  function watchlistRecord(w) {
    const { members, ...record } = w;
    return record;
  }
  const requireWatchlist = (id) => ws.watchlists.find((w) => w.id === id) ?? (() => { throw notFound('The watchlist'); })();
  function watchlistFields(body, existing) {
    const b = requireObject(body);
    const name = requireName(b.name, 'watchlist name', 120);
    if (b.description !== undefined && b.description !== null && typeof b.description !== 'string') {
      throw badRequest('The description must be text.');
    }
    const description = typeof b.description === 'string' && b.description.trim() !== '' ? b.description.trim() : null;
    if (ws.watchlists.some((w) => w !== existing && w.name.toLowerCase() === name.toLowerCase())) {
      throw new HttpError(409, 'conflict', 'A watchlist with this name already exists.');
    }
    return { name, description };
  }

  function requireScheduleManager() {
    if (!ws.canManage) throw new HttpError(403, 'forbidden', 'Only workspace administrators can manage schedules.');
  }

  // A first capture of a page: a plain observation with its evidence.
  function captureObservation(m) {
    const o = observation(m.latestId);
    if (o) return o;
    const id = randomUuid();
    const title = `${company(m.companyId).name} ${m.classification}`;
    const text = [title, company(m.companyId).name, 'Welcome to our website', 'Learn more'];
    const created = {
      id, capturedAt: iso(), retainedAt: iso(), requestedUrl: m.url, finalUrl: m.url, httpStatus: 200,
      contentHash: id.replaceAll('-', '').repeat(2), textHash: id.replaceAll('-', '').split('').reverse().join('').repeat(2),
    };
    ws.observations.set(id, {
      observation: created,
      text: text.join('\n'),
      html: `<!doctype html><html><head><title>${title}</title></head><body>${text.map((t) => `<p>${t}</p>`).join('')}</body></html>\n`,
      screenshot: { accent: m.accent, headline: 0.5, lines: [0.5, 0.4], button: 0.28 },
    });
    return created;
  }

  function queueCheck(m, action) {
    if (m.state !== 'active' || company(m.companyId).archivedAt !== null) return false;
    if (m.busy) return false;
    m.busy = true;
    m.status = 'queued';
    m.message = null;
    const startedMs = nowMs();
    const run = {
      action: m.baselineId === null ? 'baseline' : action, status: 'processing', outcome: null,
      startedAt: iso(startedMs), finishedAt: null, durationMs: null, observationId: null,
    };
    m.manualAttempts.push(run);
    // The check runs through the next polls of the lists that show it, then finds the page unchanged.
    ws.work.add(m.id, [
      () => { m.status = 'processing'; },
      () => {
        const captured = captureObservation(m);
        const finished = Math.max(nowMs(), startedMs + 1);
        Object.assign(run, {
          status: 'completed', outcome: run.action === 'baseline' ? 'baseline' : 'unchanged', observationId: captured.id,
          finishedAt: iso(finished), durationMs: finished - startedMs,
        });
        m.busy = false;
        m.status = null;
        m.lastCheckedAt = iso();
        m.lastResult = 'unchanged';
        m.latestId = captured.id;
        if (m.baselineId === null) m.baselineId = captured.id;
      },
    ]);
    return true;
  }

  // [method, pattern, handler(match, query, body, res)] — the handler returns [status, value] or
  // answers the response itself and returns undefined.
  const routes = [
    ['GET', /^\/v1\/notifications$/, (m, q) => {
      const p = page(ws.notifications, q, 20);
      return [200, {
        notifications: p.items,
        unreadCount: ws.notifications.filter((n) => n.unread).length,
        limit: p.limit,
        offset: p.offset,
        hasMore: p.hasMore,
      }];
    }],
    ['POST', /^\/v1\/notifications\/read-all$/, () => {
      for (const n of ws.notifications) n.unread = false;
      return [204];
    }],
    ['POST', /^\/v1\/notifications\/([^/]+)\/read$/, ([, id]) => {
      const n = ws.notifications.find((x) => x.id === id);
      if (!n) throw notFound('The notification');
      n.unread = false;
      return [204];
    }],
    ['GET', /^\/v1\/notification-preferences$/, () => [200, ws.preferences]],
    ['PUT', /^\/v1\/notification-preferences$/, (m, q, body) => {
      const b = requireObject(body);
      if (typeof b.changes !== 'boolean' || typeof b.intelligence !== 'boolean') {
        throw badRequest('changes and intelligence must both be true or false.');
      }
      ws.preferences = { changes: b.changes, intelligence: b.intelligence };
      return [200, ws.preferences];
    }],

    ['GET', /^\/v1\/companies$/, (m, q) => {
      // The screen's two lists: active companies, or with archived=true the archived ones.
      const archived = q.get('archived') === 'true';
      return [200, { companies: ws.companies.filter((c) => (c.archivedAt !== null) === archived), canManage: ws.canManage }];
    }],
    ['POST', /^\/v1\/companies$/, (m, q, body) => {
      const name = requireName(requireObject(body).name, 'company name');
      if (ws.companies.some((c) => c.name.toLowerCase() === name.toLowerCase())) {
        throw new HttpError(409, 'conflict', 'A company with this name already exists.');
      }
      const now = iso();
      const created = { id: randomUuid(), name, archivedAt: null, createdAt: now, updatedAt: now };
      ws.companies.push(created);
      ws.websites.set(created.id, []);
      return [201, { company: created }];
    }],
    ['GET', /^\/v1\/companies\/([^/]+)$/, ([, id]) => [200, { company: requireCompany(id), canManage: ws.canManage }]],
    ['PATCH', /^\/v1\/companies\/([^/]+)$/, ([, id], q, body) => {
      const c = requireCompany(id);
      c.name = requireName(requireObject(body).name, 'company name');
      c.updatedAt = iso();
      return [200, { company: c }];
    }],
    ['POST', /^\/v1\/companies\/([^/]+)\/(archive|restore)$/, ([, id, action]) => {
      const c = requireCompany(id);
      if (!ws.canManage) throw new HttpError(403, 'forbidden', 'Only workspace administrators can do this.');
      c.archivedAt = action === 'archive' ? c.archivedAt ?? iso() : null;
      c.updatedAt = iso();
      return [200, { company: c }];
    }],
    ['GET', /^\/v1\/companies\/([^/]+)\/changes$/, ([, id], q) => {
      requireCompany(id);
      return [200, changeList(ws.changes.filter((c) => c.companies.some((x) => x.id === id)), q)];
    }],
    ['GET', /^\/v1\/companies\/([^/]+)\/changes\/export$/, ([, id], q, body, res) => {
      requireCompany(id);
      exportChanges(res, ws.changes.filter((c) => c.companies.some((x) => x.id === id)), q);
    }],
    ['GET', /^\/v1\/companies\/([^/]+)\/domains$/, ([, id]) => {
      requireCompany(id);
      return [200, { domains: ws.websites.get(id) ?? [] }];
    }],
    ['POST', /^\/v1\/companies\/([^/]+)\/domains$/, ([, id], q, body) => {
      requireCompany(id);
      const host = hostFromWebsite(requireObject(body).website);
      const list = ws.websites.get(id) ?? [];
      // Adding a website the company already has answers that website again.
      const known = list.find((w) => w.host === host);
      if (known) return [200, { domain: known }];
      const site = { host, associatedAt: iso() };
      list.push(site);
      ws.websites.set(id, list);
      return [201, { domain: site }];
    }],
    ['GET', /^\/v1\/companies\/([^/]+)\/domains\/([^/]+)\/discovery$/, ([, id, host]) => {
      requireCompany(id);
      requireWebsite(id, host);
      // The website's queued checks move one step per read, so they finish after a few reads.
      for (const m of ws.monitors) if (m.companyId === id && m.host === host) ws.work.poll(m.id);
      return [200, { discovery: discovery(id, host) }];
    }],
    ['POST', /^\/v1\/companies\/([^/]+)\/domains\/([^/]+)\/discovery$/, ([, id, host]) => {
      requireCompany(id);
      requireWebsite(id, host);
      const key = `${id}\n${host}`;
      const previous = ws.discoveries.get(key);
      const paths = [['/', 'homepage'], ['/pricing', 'pricing'], ['/product', 'product'], ['/blog', 'blog'], ['/careers', 'careers'], ['/docs', 'documentation']];
      ws.discoveries.set(key, {
        host,
        requestedUrl: `https://${host}/`,
        finalUrl: `https://${host}/`,
        capturedAt: iso(),
        extra: previous?.extra ?? paths.map(([p, classification]) => ({ url: `https://${host}${p}`, classification })),
      });
      return [200, { discovery: discovery(id, host) }];
    }],
    ['POST', /^\/v1\/companies\/([^/]+)\/domains\/([^/]+)\/discovery\/selections$/, ([, id, host], q, body) => {
      requireCompany(id);
      requireWebsite(id, host);
      const pages = requireObject(body).pages;
      if (!Array.isArray(pages) || pages.length === 0 || pages.some((p) => typeof p !== 'string')) {
        throw badRequest('Choose at least one page.');
      }
      const found = discovery(id, host);
      if (!found) throw new HttpError(409, 'conflict', 'Discover pages on this website first.');
      const chosen = [];
      for (const url of pages) {
        const known = found.pages.find((p) => p.url === url);
        if (!known) throw badRequest('A chosen page is not among the discovered pages.');
        let m = ws.monitors.find((x) => x.companyId === id && x.url === url);
        if (!m) {
          m = {
            id: randomUuid(), companyId: id, host, url, classification: known.classification, state: 'active',
            accent: '#4a5d8a', createdHoursAgo: 0, baselineId: null, latestId: null, lastCheckedAt: null,
            lastResult: null, status: null, message: null, busy: false, manualAttempts: [],
          };
          ws.monitors.push(m);
        }
        chosen.push(m);
      }
      return [200, { pages: chosen.map(discoveredPage) }];
    }],
    ['POST', /^\/v1\/companies\/([^/]+)\/domains\/([^/]+)\/(baseline|checks)$/, ([, id, host, kind], q, body) => {
      requireCompany(id);
      requireWebsite(id, host);
      const url = requireObject(body).page;
      const m = ws.monitors.find((x) => x.companyId === id && x.url === url);
      if (!m) throw notFound('The monitored page');
      // A first check of a page that has one is skipped, as is any check of a page not running.
      const queued = kind === 'baseline' ? m.baselineId === null && queueCheck(m, 'baseline') : queueCheck(m, 'check');
      return [202, { queued: queued ? 1 : 0, skipped: queued ? 0 : 1 }];
    }],
    ['GET', /^\/v1\/companies\/([^/]+)\/domains\/([^/]+)\/changes$/, ([, id, host], q) => {
      requireCompany(id);
      return [200, changeList(pageUrlFilter(id, host, q), q)];
    }],
    ['GET', /^\/v1\/companies\/([^/]+)\/domains\/([^/]+)\/changes\/export$/, ([, id, host], q, body, res) => {
      requireCompany(id);
      exportChanges(res, pageUrlFilter(id, host, q), q);
    }],
    ['POST', /^\/v1\/companies\/([^/]+)\/monitors\/([^/]+)\/(pause|resume|archive|restore|correct-url|replace)$/, ([, id, monitorId, action], q, body) => {
      const owner = requireCompany(id);
      const m = ws.monitors.find((x) => x.id === monitorId && x.companyId === id);
      if (!m) throw notFound('The monitored page');
      if (!ws.canManage) throw new HttpError(403, 'forbidden', 'Only workspace administrators can change monitored pages.');
      if (action === 'resume' && owner.archivedAt !== null) {
        throw new HttpError(409, 'conflict', 'Restore the company before resuming its pages.');
      }
      const next = { pause: 'paused', resume: 'active', archive: 'archived', restore: 'paused' }[action];
      if (next) {
        m.state = next;
        return [200, { page: monitoredPage(m) }];
      }
      const url = requireObject(body).url;
      if (typeof url !== 'string' || !/^https?:\/\/[^/\s]+/.test(url)) throw badRequest('Enter a valid page address.');
      if (action === 'correct-url') {
        if (m.baselineId !== null) {
          throw new HttpError(409, 'conflict', 'The URL can be corrected only before the page has retained observations.');
        }
        m.url = url;
        return [200, { page: monitoredPage(m) }];
      }
      m.state = 'archived';
      const replacement = {
        ...m, id: randomUuid(), url, state: 'active', baselineId: null, latestId: null, lastCheckedAt: null, lastResult: null,
        status: null, message: null, busy: false, manualAttempts: [],
      };
      ws.monitors.push(replacement);
      return [200, { page: monitoredPage(replacement) }];
    }],

    ['GET', /^\/v1\/monitoring\/actions$/, () => {
      ws.work.poll();
      return [200, { canManage: ws.canManage, pages: ws.monitors.map(monitoredPage) }];
    }],
    ['POST', /^\/v1\/monitoring\/actions$/, (m, q, body) => {
      const b = requireObject(body);
      if (b.action !== 'baseline' && b.action !== 'check') throw badRequest('action must be baseline or check.');
      if (b.monitorId !== undefined && typeof b.monitorId !== 'string') throw badRequest('monitorId must be text.');
      const targets = b.monitorId === undefined ? ws.monitors : ws.monitors.filter((x) => x.id === b.monitorId);
      if (b.monitorId !== undefined && targets.length === 0) throw notFound('The monitored page');
      let queued = 0;
      for (const t of targets) if ((b.action === 'check' || t.baselineId === null) && queueCheck(t, b.action)) queued++;
      return [202, { queued, skipped: targets.length - queued }];
    }],
    ['GET', /^\/v1\/monitoring\/attempts$/, (m, q) => {
      let list = allAttempts();
      for (const key of ['subscriptionId', 'trigger', 'status']) {
        const v = q.get(key);
        if (v) list = list.filter((a) => a[key] === v);
      }
      const p = page(list.map(({ subscriptionId, ...a }) => a), q, 25);
      return [200, { attempts: p.items, limit: p.limit, offset: p.offset, hasMore: p.hasMore }];
    }],
    ['GET', /^\/v1\/monitoring\/captures$/, (m, q) => {
      const id = q.get('subscriptionId');
      if (!id) throw badRequest('subscriptionId is required.');
      const monitor = ws.monitors.find((x) => x.id === id);
      if (!monitor) throw notFound('The monitored page');
      ws.work.poll(monitor.id);
      let list = attemptsOf(monitor).map((a) => ({
        id: a.id, kind: 'standard', occurredAt: a.startedAt, status: a.status, country: null,
        message: a.errorMessage, url: a.url, trigger: a.trigger, action: a.action, outcome: a.outcome,
        observationId: a.observationId, changeId: a.changeId, errorCode: a.errorCode, finishedAt: a.finishedAt,
        durationMs: a.durationMs, backfilled: a.backfilled, evidenceAvailable: a.observationId !== null,
      }));
      for (const j of ws.geo.jobs.filter((x) => x.monitorId === id)) {
        list.push({
          id: j.id, kind: 'geographic', occurredAt: j.createdAt, status: j.status, country: j.country, message: j.message,
          url: j.url, trigger: j.trigger ?? null, action: 'check', outcome: j.outcome ?? null, observationId: null,
          changeId: j.changeId ?? null, errorCode: j.status === 'failed' ? 'unreachable' : null, finishedAt: j.capturedAt,
          durationMs: j.capturedAt ? Date.parse(j.capturedAt) - Date.parse(j.createdAt) : null, backfilled: false,
          evidenceAvailable: j.evidenceAvailable,
        });
      }
      list.sort((a, b) => b.occurredAt.localeCompare(a.occurredAt));
      const kind = q.get('kind');
      if (kind) list = list.filter((c) => c.kind === kind);
      const country = q.get('country');
      if (country) list = list.filter((c) => c.country === country);
      const p = page(list, q, 25);
      return [200, { captures: p.items, countries: [...new Set(ws.geo.jobs.filter((j) => j.monitorId === id).map((j) => j.country))], limit: p.limit, offset: p.offset, hasMore: p.hasMore }];
    }],

    ['GET', /^\/v1\/changes$/, (m, q) => [200, changeList(ws.changes, q)]],
    ['GET', /^\/v1\/changes\/export$/, (m, q, body, res) => exportChanges(res, ws.changes, q)],
    ['GET', /^\/v1\/changes\/([^/]+)$/, ([, id]) => {
      const c = ws.changes.find((x) => x.id === id);
      if (!c) throw notFound('The change');
      return [200, { change: changeDetail(c) }];
    }],
    ['GET', /^\/v1\/observations\/([^/]+)\/artifacts\/([a-z_]+)$/, ([, id, name], q, body, res) => artifact(res, id, name, q)],
    ['GET', /^\/v1\/observations\/([^/]+)\/package$/, ([, id], q, body, res) => evidencePackage(res, id)],
    ['GET', /^\/v1\/intelligence$/, (m, q) => {
      const limit = intParam(q, 'limit', { fallback: 20, min: 1, max: 100 });
      return [200, { events: ws.intelligence.slice(0, limit), limit }];
    }],
    ['GET', /^\/v1\/dashboard$/, (m, q) => [200, dashboard(q)]],

    ['GET', /^\/v1\/reports$/, (m, q, body, res) => {
      const report = reportFromQuery(ws, nowMs(), q);
      if (q.get('format') === 'csv') {
        return send(res, 200, reportCsv(report), {
          'content-type': 'text/csv; charset=utf-8',
          'content-disposition': 'attachment; filename="quorvane-report.csv"',
          'x-quorvane-workspace': WORKSPACE_ID,
        });
      }
      return [200, report];
    }],
    ['GET', /^\/v1\/report-schedules$/, () => [200, { schedules: ws.schedules, canManage: ws.canManage, digestMembers: ws.digestMembers }]],
    ['POST', /^\/v1\/report-schedules$/, (m, q, body) => {
      requireScheduleManager();
      const schedule = newSchedule(scheduleFromForm(body, ws.digestMembers, ws.companies), nowMs());
      ws.schedules.push(schedule);
      return [201, schedule];
    }],
    ['PATCH', /^\/v1\/report-schedules\/([^/]+)$/, ([, id], q, body) => {
      requireScheduleManager();
      const schedule = ws.schedules.find((s) => s.id === id);
      if (!schedule) throw notFound('The schedule');
      const b = requireObject(body);
      if (Object.keys(b).length === 1 && 'enabled' in b) {
        if (typeof b.enabled !== 'boolean') throw badRequest('enabled must be true or false.');
        schedule.enabled = b.enabled;
      } else {
        Object.assign(schedule, scheduleFromForm(b, ws.digestMembers, ws.companies));
      }
      schedule.nextRunAt = schedule.enabled ? schedule.nextRunAt ?? iso(nowMs() + DAY) : null;
      schedule.updatedAt = iso();
      return [200, schedule];
    }],
    ['DELETE', /^\/v1\/report-schedules\/([^/]+)$/, ([, id]) => {
      requireScheduleManager();
      const index = ws.schedules.findIndex((s) => s.id === id);
      if (index < 0) throw notFound('The schedule');
      ws.schedules.splice(index, 1);
      return [204];
    }],
    ['PUT', /^\/v1\/report-schedules\/([^/]+)\/digest-opt-out$/, ([, id], q, body) => {
      const schedule = ws.schedules.find((s) => s.id === id);
      if (!schedule) throw notFound('The schedule');
      const optedOut = requireObject(body).optedOut;
      if (typeof optedOut !== 'boolean') throw badRequest('optedOut must be true or false.');
      schedule.viewerOptedOut = optedOut;
      return [200, { optedOut }];
    }],
    ['GET', /^\/v1\/report-runs$/, () => [200, { runs: ws.runs.map(({ document, ...run }) => run) }]],
    ['GET', /^\/v1\/report-runs\/([^/]+)$/, ([, id], q, body, res) => {
      const run = ws.runs.find((r) => r.id === id);
      if (!run) throw notFound('The generated report');
      if (q.get('format') === 'csv') {
        if (!run.document) throw new HttpError(410, 'gone', 'The content of this report is no longer kept.');
        return send(res, 200, reportCsv(run.document), {
          'content-type': 'text/csv; charset=utf-8',
          'content-disposition': 'attachment; filename="quorvane-scheduled-report.csv"',
          'x-quorvane-workspace': WORKSPACE_ID,
        });
      }
      return [200, run];
    }],

    ['GET', /^\/v1\/geographic-captures$/, (m, q) => {
      const monitor = ws.monitors.find((x) => x.id === q.get('monitorId'));
      if (!monitor) throw notFound('The monitored page');
      ws.work.poll(monitor.id);
      return [200, geographicState(ws.geo, monitor.id, ws.canManage)];
    }],
    ['POST', /^\/v1\/geographic-captures$/, (m, q, body) => {
      const b = requireObject(body);
      const monitor = ws.monitors.find((x) => x.id === b.monitorId);
      if (!monitor) throw notFound('The monitored page');
      return [202, queueGeographicCapture(ws.geo, monitor, b, nowMs(), ws.work)];
    }],
    ['PUT', /^\/v1\/geographic-schedules$/, (m, q, body) => {
      const b = requireObject(body);
      const monitor = ws.monitors.find((x) => x.id === b.monitorId);
      if (!monitor) throw notFound('The monitored page');
      return [200, saveGeographicSchedule(ws.geo, monitor, b, nowMs())];
    }],
    ['DELETE', /^\/v1\/geographic-schedules\/([^/]+)$/, ([, id], q) => {
      const index = ws.geo.schedules.findIndex((s) => s.id === id && s.monitorId === q.get('monitorId'));
      if (index < 0) throw notFound('The schedule');
      ws.geo.schedules.splice(index, 1);
      return [200, { deleted: true }];
    }],
    ['GET', /^\/v1\/geographic-captures\/([^/]+)\/artifacts\/([a-z_]+)$/, ([, id, name], q, body, res) => {
      const job = ws.geo.jobs.find((j) => j.id === id);
      if (!job) throw notFound('The capture');
      if (!job.evidenceAvailable) throw new HttpError(409, 'conflict', 'This capture has no evidence.');
      const monitor = ws.monitors.find((x) => x.id === job.monitorId);
      artifact(res, monitor.latestId, name, q);
    }],

    ['GET', /^\/v1\/watchlists$/, () => [200, { watchlists: ws.watchlists.map(watchlistEntry) }]],
    ['POST', /^\/v1\/watchlists$/, (m, q, body) => {
      const fields = watchlistFields(body, null);
      const now = iso();
      const w = { id: randomUuid(), ...fields, createdAt: now, updatedAt: now, members: [] };
      ws.watchlists.push(w);
      return [201, { watchlist: watchlistRecord(w) }];
    }],
    ['GET', /^\/v1\/watchlists\/([^/]+)$/, ([, id]) => {
      const w = requireWatchlist(id);
      // Members carry their company's current name.
      const members = w.members.map((x) => ({ ...x, name: company(x.companyId)?.name ?? x.name }));
      return [200, { watchlist: watchlistRecord(w), members }];
    }],
    ['PATCH', /^\/v1\/watchlists\/([^/]+)$/, ([, id], q, body) => {
      const w = requireWatchlist(id);
      Object.assign(w, watchlistFields(body, w), { updatedAt: iso() });
      return [200, { watchlist: watchlistRecord(w) }];
    }],
    ['DELETE', /^\/v1\/watchlists\/([^/]+)$/, ([, id]) => {
      const w = requireWatchlist(id);
      ws.watchlists.splice(ws.watchlists.indexOf(w), 1);
      return [204];
    }],
    ['POST', /^\/v1\/watchlists\/([^/]+)\/members$/, ([, id], q, body) => {
      const w = requireWatchlist(id);
      const companyId = requireObject(body).companyId;
      const c = typeof companyId === 'string' ? company(companyId) : null;
      if (!c) throw notFound('The company');
      if (w.members.some((x) => x.companyId === c.id)) throw new HttpError(409, 'conflict', 'This company is already on the watchlist.');
      const member = { companyId: c.id, name: c.name, addedAt: iso() };
      w.members.push(member);
      w.updatedAt = member.addedAt;
      return [201, { member }];
    }],
    ['DELETE', /^\/v1\/watchlists\/([^/]+)\/members\/([^/]+)$/, ([, id, companyId]) => {
      const w = requireWatchlist(id);
      const index = w.members.findIndex((x) => x.companyId === companyId);
      if (index < 0) throw notFound('The company');
      w.members.splice(index, 1);
      w.updatedAt = iso();
      return [204];
    }],
  ];

  function decodeSegments(match) {
    return match.map((part, i) => {
      if (i === 0 || part === undefined) return part;
      try {
        return decodeURIComponent(part);
      } catch {
        throw badRequest('The address is not valid.');
      }
    });
  }

  return {
    workspaceId: WORKSPACE_ID,
    workspace: () => ws,
    reset() {
      ws = seed();
    },
    async handle(req, res, url) {
      const headers = { 'x-quorvane-workspace': WORKSPACE_ID };
      const auth = req.headers.authorization ?? '';
      const bearer = /^Bearer ([^\s]+)$/i.exec(auth);
      if (!bearer || !checkAccessToken(bearer[1])) {
        return sendJson(res, 401, { error: 'unauthorized', message: 'Sign in again to continue.' }, {
          ...headers,
          'www-authenticate': 'Bearer',
        });
      }
      const candidates = routes.filter(([, pattern]) => pattern.test(url.pathname));
      const route = candidates.find(([method]) => method === req.method);
      if (!route) {
        if (candidates.length) return sendJson(res, 405, { error: 'method_not_allowed', message: 'This method is not allowed here.' }, headers);
        return sendJson(res, 404, { error: 'not_found', message: 'The requested item was not found.' }, headers);
      }
      const [, pattern, handler] = route;
      for (const [k, v] of Object.entries(headers)) res.setHeader(k, v);
      const raw = await readBody(req);
      const body = ['POST', 'PUT', 'PATCH'].includes(req.method) ? parseJsonBody(raw) : null;
      const match = decodeSegments(pattern.exec(url.pathname));
      const answer = handler(match, url.searchParams, body, res);
      if (answer === undefined) return;
      const [status, value] = answer;
      if (value === undefined) return send(res, status, null, headers);
      return sendJson(res, status, value, headers);
    },
  };
}

export { UUID_PATTERN };
