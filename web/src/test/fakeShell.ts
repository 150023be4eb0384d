import { vi } from "vitest";
import type { ApiAnswerRecord, ApiRequestRecord } from "../lib/api/client";
import { setAccessTokenSource, setApiBase, setApiTransport } from "../lib/api/client";
import { setInvokeForTests } from "../lib/shell";

export const API_BASE = "https://api.example.test";

export type ServiceReply = { status: number; body?: unknown } | Promise<{ status: number; body?: unknown }>;

/** A fake service behind the request client: route answers by "METHOD path". */
export function fakeService(routes: Record<string, (request: ApiRequestRecord) => ServiceReply>) {
  const transport = vi.fn(async (request: ApiRequestRecord): Promise<ApiAnswerRecord> => {
    const path = request.url.slice(API_BASE.length);
    const key = `${request.method.toUpperCase()} ${path}`;
    const handler = routes[key] ?? routes[`${request.method.toUpperCase()} ${path.split("?")[0]}`];
    if (!handler) return { status: 404, contentType: "", bodyBase64: "", workspaceId: null };
    const reply = await handler(request);
    const text = reply.body === undefined ? "" : JSON.stringify(reply.body);
    return {
      status: reply.status,
      contentType: text === "" ? "" : "application/json",
      bodyBase64: btoa(text),
      workspaceId: null,
    };
  });
  setApiBase(API_BASE);
  setApiTransport(transport);
  setAccessTokenSource(async () => "token");
  return transport;
}

/** A fake shell: command name to answer (a function may reject). */
export function fakeInvoke(commands: Record<string, (args?: Record<string, unknown>) => unknown>) {
  const invoke = vi.fn(async (command: string, args?: Record<string, unknown>) => {
    const handler = commands[command];
    if (!handler) throw `Unknown command ${command}`;
    return handler(args);
  });
  setInvokeForTests(invoke);
  return invoke;
}
