// The stand-in service for the end-to-end flows, started inside the test process on a free
// loopback port, with small helpers around its control surface.
import { createHash, randomBytes } from 'node:crypto';
import { createStandInService } from '../../tools/stand-in-service/src/server.mjs';

export async function startStandInService(options = {}) {
  const service = createStandInService(options);
  const base = await service.listen(0);
  const control = async (path, body, method = body === undefined ? 'GET' : 'POST') => {
    const res = await fetch(`${base}/__control/${path}`, {
      method,
      headers: body === undefined ? {} : { 'content-type': 'application/json' },
      body: body === undefined ? undefined : JSON.stringify(body),
    });
    if (!res.ok) throw new Error(`control ${path}: ${res.status}`);
    return res.json();
  };
  return {
    base,
    clientId: service.clientId,
    workspaceId: service.workspaceId,
    control,
    requests: async () => (await control('requests')).requests,
    clearRequests: () => control('requests', undefined, 'DELETE'),
    tokens: () => control('tokens'),
    // The settings the app reads to use this service for both the API and sign-in.
    appEnv() {
      return {
        QUORVANE_API_BASE_URL: base,
        QUORVANE_OAUTH_ISSUER: base,
        QUORVANE_DESKTOP_OAUTH_CLIENT_ID: service.clientId,
      };
    },
    // A token obtained by the test itself through the code flow, for calls that do not
    // depend on the app's own sign-in.
    async issueAccessToken() {
      const verifier = randomBytes(32).toString('base64url');
      const redirectUri = 'http://127.0.0.1:9/callback';
      const authorize = new URL(`${base}/oauth/authorize`);
      for (const [k, v] of Object.entries({
        response_type: 'code',
        client_id: service.clientId,
        redirect_uri: redirectUri,
        state: 'test',
        code_challenge: createHash('sha256').update(verifier).digest('base64url'),
        code_challenge_method: 'S256',
      })) authorize.searchParams.append(k, v);
      const code = new URL((await fetch(authorize, { redirect: 'manual' })).headers.get('location')).searchParams.get('code');
      const res = await fetch(`${base}/oauth/token`, {
        method: 'POST',
        headers: { 'content-type': 'application/x-www-form-urlencoded' },
        body: new URLSearchParams({ grant_type: 'authorization_code', code, redirect_uri: redirectUri, client_id: service.clientId, code_verifier: verifier }),
      });
      return (await res.json()).access_token;
    },
    close: () => service.close(),
  };
}
