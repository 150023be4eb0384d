import { createHash, randomBytes } from 'node:crypto';
import { createStandInService } from '../src/server.mjs';

export const REDIRECT_URI = 'http://127.0.0.1:50123/callback';

// A service on a free loopback port with a clock the test can move.
export async function startService(options = {}) {
  let offsetMs = 0;
  const service = createStandInService({ ...options, clock: () => Date.now() + offsetMs });
  const base = await service.listen(0);
  return {
    service,
    base,
    advance(seconds) {
      offsetMs += seconds * 1000;
    },
    close: () => service.close(),
  };
}

export function pkcePair() {
  const verifier = randomBytes(32).toString('base64url');
  return { verifier, challenge: createHash('sha256').update(verifier).digest('base64url') };
}

export function authorizeUrl(base, params) {
  const url = new URL(`${base}/oauth/authorize`);
  for (const [k, v] of Object.entries(params)) url.searchParams.append(k, v);
  return url;
}

export async function postForm(base, path, fields) {
  const res = await fetch(`${base}${path}`, {
    method: 'POST',
    headers: { 'content-type': 'application/x-www-form-urlencoded', accept: 'application/json' },
    body: new URLSearchParams(fields),
  });
  const text = await res.text();
  return { status: res.status, body: text ? JSON.parse(text) : null };
}

// Runs the browser part of a sign-in: the authorize request and the redirect's query.
export async function authorize(base, clientId, { challenge, state = 'st4te', redirectUri = REDIRECT_URI } = {}) {
  const res = await fetch(
    authorizeUrl(base, {
      response_type: 'code',
      client_id: clientId,
      redirect_uri: redirectUri,
      scope: 'profile email offline_access user:org:read',
      state,
      code_challenge: challenge,
      code_challenge_method: 'S256',
    }),
    { redirect: 'manual' },
  );
  return { status: res.status, location: res.headers.get('location') ? new URL(res.headers.get('location')) : null };
}

export async function signIn(base, clientId) {
  const { verifier, challenge } = pkcePair();
  const { location } = await authorize(base, clientId, { challenge });
  const { status, body } = await postForm(base, '/oauth/token', {
    grant_type: 'authorization_code',
    code: location.searchParams.get('code'),
    redirect_uri: REDIRECT_URI,
    client_id: clientId,
    code_verifier: verifier,
  });
  if (status !== 200) throw new Error(`sign-in failed: ${status} ${JSON.stringify(body)}`);
  return body;
}

export async function api(base, token, path, { method = 'GET', body, headers = {} } = {}) {
  const res = await fetch(`${base}${path}`, {
    method,
    headers: {
      ...(token ? { authorization: `Bearer ${token}` } : {}),
      ...(body !== undefined ? { 'content-type': 'application/json' } : {}),
      ...headers,
    },
    body: body === undefined ? undefined : typeof body === 'string' ? body : JSON.stringify(body),
  });
  const type = res.headers.get('content-type') ?? '';
  const raw = Buffer.from(await res.arrayBuffer());
  return {
    status: res.status,
    headers: res.headers,
    raw,
    json: type.startsWith('application/json') && raw.length ? JSON.parse(raw.toString('utf8')) : null,
  };
}

export async function control(base, path, body, method = body === undefined ? 'GET' : 'POST') {
  const res = await fetch(`${base}/__control/${path}`, {
    method,
    headers: body === undefined ? {} : { 'content-type': 'application/json' },
    body: body === undefined ? undefined : JSON.stringify(body),
  });
  return res.json();
}
