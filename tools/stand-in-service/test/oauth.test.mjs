import { afterEach, beforeEach, describe, expect, it } from 'vitest';
import { api, authorize, authorizeUrl, control, pkcePair, postForm, REDIRECT_URI, signIn, startService } from './helpers.mjs';

let ctx;
beforeEach(async () => {
  ctx = await startService();
});
afterEach(() => ctx.close());

describe('authorize', () => {
  it('redirects to the loopback address with a code and the same state', async () => {
    const { challenge } = pkcePair();
    const { status, location } = await authorize(ctx.base, ctx.service.clientId, { challenge, state: 'a b+c' });
    expect(status).toBe(302);
    expect(location.origin + location.pathname).toBe(REDIRECT_URI);
    expect(location.searchParams.get('code')).toMatch(/^[A-Za-z0-9_-]{43}$/);
    expect(location.searchParams.get('state')).toBe('a b+c');
  });

  it('answers access_denied with the state when consent is refused', async () => {
    await control(ctx.base, 'consent', { consent: 'refuse' });
    const { location } = await authorize(ctx.base, ctx.service.clientId, { challenge: pkcePair().challenge });
    expect(location.searchParams.get('error')).toBe('access_denied');
    expect(location.searchParams.get('state')).toBe('st4te');
    expect(location.searchParams.has('code')).toBe(false);
  });

  it.each([
    ['a remote host', 'http://203.0.113.5:8080/callback'],
    ['https', 'https://127.0.0.1:50123/callback'],
    ['no port', 'http://127.0.0.1/callback'],
    ['user info', 'http://evil@127.0.0.1:50123/callback'],
    ['not a URL', 'callback'],
  ])('never redirects to %s', async (_, redirectUri) => {
    const { status, location } = await authorize(ctx.base, ctx.service.clientId, { challenge: pkcePair().challenge, redirectUri });
    expect(status).toBe(400);
    expect(location).toBeNull();
  });

  it('refuses an unknown client without redirecting', async () => {
    const { status, location } = await authorize(ctx.base, 'SomeOtherClient1', { challenge: pkcePair().challenge });
    expect(status).toBe(400);
    expect(location).toBeNull();
  });

  it('sends a request without PKCE back with invalid_request', async () => {
    const res = await fetch(
      authorizeUrl(ctx.base, { response_type: 'code', client_id: ctx.service.clientId, redirect_uri: REDIRECT_URI, state: 's' }),
      { redirect: 'manual' },
    );
    expect(new URL(res.headers.get('location')).searchParams.get('error')).toBe('invalid_request');
  });
});

describe('code exchange', () => {
  async function codeFor(challenge) {
    const { location } = await authorize(ctx.base, ctx.service.clientId, { challenge });
    return location.searchParams.get('code');
  }

  it('issues bearer tokens for the right verifier', async () => {
    const { verifier, challenge } = pkcePair();
    const code = await codeFor(challenge);
    const { status, body } = await postForm(ctx.base, '/oauth/token', {
      grant_type: 'authorization_code', code, redirect_uri: REDIRECT_URI, client_id: ctx.service.clientId, code_verifier: verifier,
    });
    expect(status).toBe(200);
    expect(body).toMatchObject({ token_type: 'Bearer', expires_in: 3600 });
    expect(body.access_token).toMatch(/^\S+$/);
    expect(body.refresh_token).toMatch(/^\S+$/);
  });

  it.each([
    ['a wrong verifier', (f) => ({ ...f, code_verifier: pkcePair().verifier })],
    ['another redirect address', (f) => ({ ...f, redirect_uri: 'http://127.0.0.1:50124/callback' })],
    ['an unknown code', (f) => ({ ...f, code: 'x'.repeat(43) })],
    ['a missing verifier', ({ code_verifier, ...f }) => f],
  ])('refuses %s with invalid_grant', async (_, change) => {
    const { verifier, challenge } = pkcePair();
    const code = await codeFor(challenge);
    const fields = { grant_type: 'authorization_code', code, redirect_uri: REDIRECT_URI, client_id: ctx.service.clientId, code_verifier: verifier };
    const { status, body } = await postForm(ctx.base, '/oauth/token', change(fields));
    expect(status).toBe(400);
    expect(body).toEqual({ error: 'invalid_grant' });
  });

  it('takes a code once, and a refused attempt uses it up', async () => {
    const { verifier, challenge } = pkcePair();
    const code = await codeFor(challenge);
    const fields = { grant_type: 'authorization_code', code, redirect_uri: REDIRECT_URI, client_id: ctx.service.clientId };
    expect((await postForm(ctx.base, '/oauth/token', { ...fields, code_verifier: pkcePair().verifier })).status).toBe(400);
    expect((await postForm(ctx.base, '/oauth/token', { ...fields, code_verifier: verifier })).body).toEqual({ error: 'invalid_grant' });
  });

  it('refuses a form that is not form-encoded', async () => {
    const res = await fetch(`${ctx.base}/oauth/token`, {
      method: 'POST', headers: { 'content-type': 'application/json' }, body: '{"grant_type":"authorization_code"}',
    });
    expect(res.status).toBe(400);
  });
});

describe('refresh and revocation', () => {
  const refresh = (token) =>
    postForm(ctx.base, '/oauth/token', { grant_type: 'refresh_token', refresh_token: token, client_id: ctx.service.clientId });

  it('rotates the refresh token and refuses the old one', async () => {
    const first = await signIn(ctx.base, ctx.service.clientId);
    const second = await refresh(first.refresh_token);
    expect(second.status).toBe(200);
    expect(second.body.refresh_token).not.toBe(first.refresh_token);
    expect(second.body.access_token).not.toBe(first.access_token);
    expect((await api(ctx.base, second.body.access_token, '/v1/notification-preferences')).status).toBe(200);
    // Presenting the rotated token again ends the whole sign-in, the new tokens included.
    expect(await refresh(first.refresh_token)).toEqual({ status: 400, body: { error: 'invalid_grant' } });
    expect((await refresh(second.body.refresh_token)).status).toBe(400);
    expect((await api(ctx.base, second.body.access_token, '/v1/notification-preferences')).status).toBe(401);
  });

  it('revokes the refresh token and the access tokens issued with it', async () => {
    const tokens = await signIn(ctx.base, ctx.service.clientId);
    const answer = await postForm(ctx.base, '/oauth/token/revoke', {
      token: tokens.refresh_token, token_type_hint: 'refresh_token', client_id: ctx.service.clientId,
    });
    expect(answer.status).toBe(200);
    expect((await refresh(tokens.refresh_token)).body).toEqual({ error: 'invalid_grant' });
    expect((await api(ctx.base, tokens.access_token, '/v1/companies')).status).toBe(401);
    const { revocations } = await control(ctx.base, 'tokens');
    expect(revocations).toMatchObject([{ tokenTypeHint: 'refresh_token', known: true }]);
  });

  it('answers an unknown token like a known one', async () => {
    const answer = await postForm(ctx.base, '/oauth/token/revoke', { token: 'nope', token_type_hint: 'refresh_token', client_id: ctx.service.clientId });
    expect(answer.status).toBe(200);
  });

  it('issues tokens with the configured lifetime and refuses them once expired', async () => {
    await control(ctx.base, 'token-lifetime', { seconds: 30 });
    const tokens = await signIn(ctx.base, ctx.service.clientId);
    expect(tokens.expires_in).toBe(30);
    expect((await api(ctx.base, tokens.access_token, '/v1/companies')).status).toBe(200);
    ctx.advance(31);
    expect((await api(ctx.base, tokens.access_token, '/v1/companies')).status).toBe(401);
    const renewed = await refresh(tokens.refresh_token);
    expect((await api(ctx.base, renewed.body.access_token, '/v1/companies')).status).toBe(200);
  });
});

it('takes the token lifetime from the start options', async () => {
  const short = await startService({ accessTokenLifetime: 5 });
  try {
    expect((await signIn(short.base, short.service.clientId)).expires_in).toBe(5);
  } finally {
    await short.close();
  }
});
