import { createHash, timingSafeEqual } from 'node:crypto';
import { HttpError, readBody, send, sendJson } from './http.mjs';
import { randomToken } from './ids.mjs';

// The identity provider: automatic consent at /oauth/authorize, the code and refresh-token grants
// at /oauth/token (with refresh-token rotation) and revocation at /oauth/token/revoke.

export const KNOWN_CLIENT_ID = 'QvStandIn0000001';
export const DEFAULT_ACCESS_TOKEN_LIFETIME = 3600;
const CODE_LIFETIME_SECONDS = 120;
const PKCE_VALUE = /^[A-Za-z0-9\-._~]{43,128}$/;

function oauthError(res, status, error, description) {
  sendJson(res, status, description ? { error, error_description: description } : { error });
}

// Only http redirects to this machine's loopback addresses are accepted: an authorization code must
// never travel to another host.
export function isLoopbackRedirect(text) {
  let url;
  try {
    url = new URL(text);
  } catch {
    return false;
  }
  return (
    url.protocol === 'http:' &&
    ['127.0.0.1', '[::1]', 'localhost'].includes(url.hostname) &&
    url.port !== '' &&
    url.username === '' &&
    url.password === '' &&
    url.hash === ''
  );
}

function s256(verifier) {
  return createHash('sha256').update(verifier, 'ascii').digest('base64url');
}

function sameText(a, b) {
  const x = Buffer.from(a);
  const y = Buffer.from(b);
  return x.length === y.length && timingSafeEqual(x, y);
}

export function createIdentityProvider({ now, accessTokenLifetime = DEFAULT_ACCESS_TOKEN_LIFETIME }) {
  const state = {
    consent: 'approve',
    accessTokenLifetime,
    codes: new Map(),
    accessTokens: new Map(),
    refreshTokens: new Map(),
    revocations: [],
    authorizations: [],
    grants: [],
  };

  function issueTokens(clientId, family) {
    const accessToken = randomToken();
    const refreshToken = randomToken();
    const expiresAt = now() + state.accessTokenLifetime;
    state.accessTokens.set(accessToken, { clientId, family, expiresAt, refreshToken });
    state.refreshTokens.set(refreshToken, { clientId, family, active: true });
    return {
      access_token: accessToken,
      refresh_token: refreshToken,
      expires_in: state.accessTokenLifetime,
      token_type: 'Bearer',
      scope: 'profile email offline_access user:org:read',
    };
  }

  // Ends every token of a sign-in: its refresh tokens and the access tokens issued with them.
  function endFamily(family) {
    for (const entry of state.refreshTokens.values()) if (entry.family === family) entry.active = false;
    for (const [token, entry] of state.accessTokens) if (entry.family === family) state.accessTokens.delete(token);
  }

  function authorize(req, res, url) {
    const q = url.searchParams;
    const redirectUri = q.get('redirect_uri') ?? '';
    const clientId = q.get('client_id') ?? '';
    state.authorizations.push(Object.fromEntries(q));
    // Errors about the client or the redirect address are shown here, never sent to the address.
    if (clientId !== KNOWN_CLIENT_ID) return send(res, 400, 'Unknown client.', { 'content-type': 'text/plain' });
    if (!isLoopbackRedirect(redirectUri)) {
      return send(res, 400, 'The redirect address must be a loopback http address.', { 'content-type': 'text/plain' });
    }
    const target = new URL(redirectUri);
    const answer = (params) => {
      for (const [k, v] of Object.entries(params)) target.searchParams.append(k, v);
      if (q.has('state')) target.searchParams.append('state', q.get('state'));
      send(res, 302, null, { location: target.toString() });
    };
    const challenge = q.get('code_challenge') ?? '';
    if (q.get('response_type') !== 'code') return answer({ error: 'unsupported_response_type' });
    if (q.get('code_challenge_method') !== 'S256' || !/^[A-Za-z0-9_-]{43}$/.test(challenge)) {
      return answer({ error: 'invalid_request', error_description: 'PKCE with S256 is required.' });
    }
    if (state.consent === 'refuse') return answer({ error: 'access_denied' });
    const code = randomToken();
    state.codes.set(code, { clientId, redirectUri, challenge, expiresAt: now() + CODE_LIFETIME_SECONDS });
    answer({ code });
  }

  async function readForm(req) {
    const type = (req.headers['content-type'] ?? '').split(';')[0].trim().toLowerCase();
    const body = await readBody(req);
    if (type !== 'application/x-www-form-urlencoded') {
      throw new HttpError(400, 'invalid_request', 'The body must be application/x-www-form-urlencoded.');
    }
    return new URLSearchParams(body.toString('utf8'));
  }

  async function token(req, res) {
    const form = await readForm(req);
    const clientId = form.get('client_id');
    if (clientId !== KNOWN_CLIENT_ID) return oauthError(res, 400, 'invalid_client');
    const grant = form.get('grant_type');
    state.grants.push({ grantType: grant, at: now() });
    if (grant === 'authorization_code') {
      const code = form.get('code') ?? '';
      const entry = state.codes.get(code);
      state.codes.delete(code); // a code is good for one attempt, right or wrong
      const verifier = form.get('code_verifier') ?? '';
      if (
        !entry ||
        entry.expiresAt <= now() ||
        entry.clientId !== clientId ||
        entry.redirectUri !== form.get('redirect_uri') ||
        !PKCE_VALUE.test(verifier) ||
        !sameText(s256(verifier), entry.challenge)
      ) {
        return oauthError(res, 400, 'invalid_grant');
      }
      return sendJson(res, 200, issueTokens(clientId, randomToken(12)));
    }
    if (grant === 'refresh_token') {
      const presented = form.get('refresh_token') ?? '';
      const entry = state.refreshTokens.get(presented);
      if (!entry || entry.clientId !== clientId) return oauthError(res, 400, 'invalid_grant');
      if (!entry.active) {
        // A rotated refresh token used again means it leaked: end the whole sign-in.
        endFamily(entry.family);
        return oauthError(res, 400, 'invalid_grant');
      }
      entry.active = false;
      return sendJson(res, 200, issueTokens(clientId, entry.family));
    }
    return oauthError(res, 400, 'unsupported_grant_type');
  }

  async function revoke(req, res) {
    const form = await readForm(req);
    if (form.get('client_id') !== KNOWN_CLIENT_ID) return oauthError(res, 400, 'invalid_client');
    const presented = form.get('token') ?? '';
    const refresh = state.refreshTokens.get(presented);
    const access = state.accessTokens.get(presented);
    const family = refresh?.family ?? access?.family;
    state.revocations.push({ tokenTypeHint: form.get('token_type_hint'), known: family !== undefined, at: now() });
    if (family !== undefined) endFamily(family);
    // Unknown tokens are answered like known ones, so the answer tells nothing about a token.
    send(res, 200, null);
  }

  return {
    state,
    // The service API's view: the sign-in of a bearer token, or null when it is unknown or expired.
    checkAccessToken(tokenText) {
      const entry = state.accessTokens.get(tokenText);
      if (!entry || entry.expiresAt <= now()) return null;
      return entry;
    },
    async handle(req, res, url) {
      if (url.pathname === '/oauth/authorize' && req.method === 'GET') return authorize(req, res, url), true;
      if (url.pathname === '/oauth/token' && req.method === 'POST') return await token(req, res), true;
      if (url.pathname === '/oauth/token/revoke' && req.method === 'POST') return await revoke(req, res), true;
      if (url.pathname.startsWith('/oauth/')) return oauthError(res, 404, 'not_found'), true;
      return false;
    },
    reset() {
      state.consent = 'approve';
      state.accessTokenLifetime = accessTokenLifetime;
      state.codes.clear();
      state.accessTokens.clear();
      state.refreshTokens.clear();
      state.revocations.length = 0;
      state.authorizations.length = 0;
      state.grants.length = 0;
    },
  };
}
