import http from 'node:http';
import { createServiceApi } from './api.mjs';
import { HttpError, isLoopbackAddress, parseJsonBody, readBody, sendError, sendJson } from './http.mjs';
import { createIdentityProvider, KNOWN_CLIENT_ID } from './oauth.mjs';

// One loopback server that plays both outside parties of the desktop client: the identity
// provider (/oauth/...) and the service API (/v1/...), plus a control surface for tests
// (/__control/..., answered to loopback peers only and never logged):
//   GET|DELETE requests      the log of every other request: method, path, headers
//   POST fail                {method?, path, prefix?, status, body?, times?, delayMs?}: answer
//                            matching requests with that status and JSON body; DELETE fail clears
//   GET|POST consent         {consent: "approve" | "refuse"} for the next authorize requests
//   GET|POST token-lifetime  {seconds}: lifetime of the access tokens issued from now on
//   GET tokens               active token counts, grants, revocations and authorize requests
//   GET state                client id, workspace id, preferences and the unread count
//   POST reset               the seed workspace again, every token and setting forgotten

const MAX_LOGGED_REQUESTS = 1000;

// monitorCount: generated monitored pages added to the seed workspace (scale runs); main.mjs
// takes it from QUORVANE_STAND_IN_MONITORS.
export function createStandInService({ accessTokenLifetime, clock = () => Date.now(), monitorCount = 0 } = {}) {
  const nowSeconds = () => Math.floor(clock() / 1000);
  const idp = createIdentityProvider({ now: nowSeconds, accessTokenLifetime });
  const api = createServiceApi({ nowMs: clock, checkAccessToken: (t) => idp.checkAccessToken(t), monitorCount });
  const requests = [];
  let failures = [];

  function logRequest(req, url) {
    requests.push({
      at: new Date(clock()).toISOString(),
      method: req.method,
      path: url.pathname + url.search,
      headers: Object.fromEntries(
        Array.from({ length: req.rawHeaders.length / 2 }, (_, i) => [req.rawHeaders[2 * i].toLowerCase(), req.rawHeaders[2 * i + 1]]),
      ),
      rawHeaderNames: req.rawHeaders.filter((_, i) => i % 2 === 0),
    });
    if (requests.length > MAX_LOGGED_REQUESTS) requests.splice(0, requests.length - MAX_LOGGED_REQUESTS);
  }

  // A queued failure answers the next matching requests in place of the real handler.
  function takeFailure(req, url) {
    const index = failures.findIndex(
      (f) => (!f.method || f.method === req.method) && (url.pathname === f.path || (f.prefix && url.pathname.startsWith(f.path))),
    );
    if (index < 0) return null;
    const failure = failures[index];
    if (failure.times !== null && --failure.times <= 0) failures.splice(index, 1);
    return failure;
  }

  async function control(req, res, url) {
    const body = req.method === 'POST' ? parseJsonBody(await readBody(req)) ?? {} : null;
    const route = `${req.method} ${url.pathname}`;
    switch (route) {
      case 'GET /__control/requests':
        return sendJson(res, 200, { requests });
      case 'DELETE /__control/requests':
        requests.length = 0;
        return sendJson(res, 200, { ok: true });
      case 'POST /__control/reset':
        requests.length = 0;
        failures = [];
        idp.reset();
        api.reset();
        return sendJson(res, 200, { ok: true });
      case 'POST /__control/fail': {
        if (typeof body.path !== 'string' || !Number.isInteger(body.status) || body.status < 100 || body.status > 599) {
          throw new HttpError(400, 'invalid_request', 'path (text) and status (100 to 599) are required.');
        }
        failures.push({
          method: typeof body.method === 'string' ? body.method.toUpperCase() : null,
          path: body.path,
          prefix: body.prefix === true,
          status: body.status,
          body: body.body ?? { error: 'injected_failure', message: 'The service is unavailable.' },
          times: Number.isInteger(body.times) && body.times > 0 ? body.times : null,
          delayMs: Number.isInteger(body.delayMs) ? body.delayMs : 0,
        });
        return sendJson(res, 200, { ok: true, pending: failures.length });
      }
      case 'DELETE /__control/fail':
        failures = [];
        return sendJson(res, 200, { ok: true });
      case 'GET /__control/consent':
        return sendJson(res, 200, { consent: idp.state.consent });
      case 'POST /__control/consent':
        if (body.consent !== 'approve' && body.consent !== 'refuse') {
          throw new HttpError(400, 'invalid_request', 'consent must be approve or refuse.');
        }
        idp.state.consent = body.consent;
        return sendJson(res, 200, { consent: idp.state.consent });
      case 'GET /__control/token-lifetime':
        return sendJson(res, 200, { seconds: idp.state.accessTokenLifetime });
      case 'POST /__control/token-lifetime':
        if (!Number.isInteger(body.seconds) || body.seconds < 1) {
          throw new HttpError(400, 'invalid_request', 'seconds must be a whole number of 1 or more.');
        }
        idp.state.accessTokenLifetime = body.seconds;
        return sendJson(res, 200, { seconds: body.seconds });
      case 'GET /__control/tokens': {
        const now = nowSeconds();
        return sendJson(res, 200, {
          activeAccessTokens: [...idp.state.accessTokens.values()].filter((t) => t.expiresAt > now).length,
          activeRefreshTokens: [...idp.state.refreshTokens.values()].filter((t) => t.active).length,
          grants: idp.state.grants,
          revocations: idp.state.revocations,
          authorizations: idp.state.authorizations,
        });
      }
      case 'GET /__control/state':
        return sendJson(res, 200, {
          clientId: KNOWN_CLIENT_ID,
          workspaceId: api.workspaceId,
          preferences: api.workspace().preferences,
          unreadNotifications: api.workspace().notifications.filter((n) => n.unread).length,
        });
      default:
        return sendError(res, 404, 'not_found', 'No such control.');
    }
  }

  async function handle(req, res) {
    const url = new URL(req.url, 'http://127.0.0.1');
    if (url.pathname.startsWith('/__control/')) {
      // Test-only: refused to anything but this machine, and never logged.
      if (!isLoopbackAddress(req.socket.remoteAddress)) return sendError(res, 403, 'forbidden', 'Loopback only.');
      return control(req, res, url);
    }
    logRequest(req, url);
    const failure = takeFailure(req, url);
    if (failure) {
      if (failure.delayMs > 0) await new Promise((r) => setTimeout(r, failure.delayMs));
      const headers = url.pathname.startsWith('/v1/') ? { 'x-quorvane-workspace': api.workspaceId } : {};
      return sendJson(res, failure.status, failure.body, headers);
    }
    if (await idp.handle(req, res, url)) return;
    if (url.pathname.startsWith('/v1/')) return api.handle(req, res, url);
    return sendError(res, 404, 'not_found', 'The requested item was not found.');
  }

  const server = http.createServer((req, res) => {
    handle(req, res).catch((error) => {
      if (res.headersSent) return res.destroy();
      if (error instanceof HttpError) return sendError(res, error.status, error.error, error.message);
      console.error(error);
      sendError(res, 500, 'internal_error', 'Something went wrong on our side.');
    });
  });

  return {
    server,
    clientId: KNOWN_CLIENT_ID,
    workspaceId: api.workspaceId,
    api,
    idp,
    async listen(port = 0) {
      await new Promise((resolve, reject) => {
        server.once('error', reject);
        server.listen(port, '127.0.0.1', () => {
          server.off('error', reject);
          resolve();
        });
      });
      return `http://127.0.0.1:${server.address().port}`;
    },
    close() {
      server.closeAllConnections?.();
      return new Promise((resolve) => server.close(() => resolve()));
    },
  };
}
