import { vi } from "vitest";
import type { ApiAnswerRecord, ApiRequestRecord } from "../lib/api/client";
import { setAccessTokenSource, setApiBase, setApiTransport } from "../lib/api/client";
import { encodeBase64 } from "../lib/api/encodeBase64";
import { setInvokeForTests } from "../lib/shell";

export const API_BASE = "https://api.example.test";

/** A JSON body, or raw `bytes` with their content type (files, pictures). */
export type ServiceAnswer = { status: number; body?: unknown } | { status: number; bytes: Uint8Array; contentType: string };
export type ServiceReply = ServiceAnswer | Promise<ServiceAnswer>;

/** A fake service behind the request client: route answers by "METHOD path". */
export function fakeService(routes: Record<string, (request: ApiRequestRecord) => ServiceReply>) {
  const transport = vi.fn(async (request: ApiRequestRecord): Promise<ApiAnswerRecord> => {
    const path = request.url.slice(API_BASE.length);
    const key = `${request.method.toUpperCase()} ${path}`;
    const handler = routes[key] ?? routes[`${request.method.toUpperCase()} ${path.split("?")[0]}`];
    if (!handler) return { status: 404, contentType: "", bodyBase64: "", workspaceId: null };
    const reply = await handler(request);
    if ("bytes" in reply) {
      return { status: reply.status, contentType: reply.contentType, bodyBase64: encodeBase64(reply.bytes), workspaceId: null };
    }
    const text = reply.body === undefined ? "" : JSON.stringify(reply.body);
    return {
      status: reply.status,
      contentType: text === "" ? "" : "application/json",
      bodyBase64: encodeBase64(new TextEncoder().encode(text)),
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
