// The stand-in service for the end-to-end flows, started inside the test process on a free
// loopback port, with small helpers around its control surface.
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
    close: () => service.close(),
  };
}
