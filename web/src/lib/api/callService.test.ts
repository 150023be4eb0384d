import { describe, expect, it, vi } from "vitest";
import { z } from "../schema";
import { setAccessTokenSource, setApiBase, setApiTransport, type ApiAnswerRecord, type ApiRequestRecord } from "./client";
import { ApiError } from "./apiError";
import { callService, type ServiceCallOptions } from "./callService";
import { callServiceBytes, callServiceVoid } from "./rawServiceCalls";

const BASE = "https://api.example.test";
const FALLBACK = "Things could not be loaded.";
const thing = z.object({ name: z.string() });

function replyWith(status: number, bodyText: string, contentType = "application/json") {
  const transport = vi.fn(
    async (_request: ApiRequestRecord): Promise<ApiAnswerRecord> => ({
      status,
      contentType,
      bodyBase64: btoa(bodyText),
      workspaceId: null,
    }),
  );
  setApiBase(BASE);
  setApiTransport(transport);
  return transport;
}

function outcome(promise: Promise<unknown>) {
  return promise.then(
    (value) => ({ value }),
    (error: unknown) => ({
      error: error instanceof ApiError ? { message: error.message, status: error.status } : String(error),
    }),
  );
}

describe("callService", () => {
  it.each<[string, number, string, Partial<ServiceCallOptions>, unknown]>([
    ["a valid answer", 200, '{"name":"A","extra":1}', {}, { value: { name: "A" } }],
    ["an answer that does not fit", 200, '{"name":5}', {}, { error: { message: FALLBACK, status: 200 } }],
    ["an empty 2xx body read as none", 200, "", {}, { error: { message: FALLBACK, status: 200 } }],
    ["an unreadable 2xx body read as none", 200, "<html>", {}, { error: { message: FALLBACK, status: 200 } }],
    ["error and message", 404, '{"error":"not_found","message":"Gone."}', {}, { error: { message: "Gone.", status: 404 } }],
    ["message without error", 404, '{"message":"Gone."}', {}, { error: { message: FALLBACK, status: 404 } }],
    ["message alone, by the message rule", 409, '{"message":"Busy."}', { errorText: "message" }, { error: { message: "Busy.", status: 409 } }],
    ["a message that is not text, by the message rule", 409, '{"message":7}', { errorText: "message" }, { error: { message: FALLBACK, status: 409 } }],
    ["an error body that is not JSON", 500, "oops", {}, { error: { message: FALLBACK, status: 500 } }],
    ["an empty error body", 502, "", { errorText: "message" }, { error: { message: FALLBACK, status: 502 } }],
    ["401 like any other status", 401, '{"error":"u","message":"Sign in."}', {}, { error: { message: "Sign in.", status: 401 } }],
  ])("%s", async (_name, status, body, extra, expected) => {
    replyWith(status, body);
    expect(await outcome(callService("/v1/things", thing, { fallback: FALLBACK, ...extra }))).toEqual(expected);
  });

  it("sends a JSON body with its content type, and no body or content type without one", async () => {
    const transport = replyWith(200, '{"name":"A"}');
    await callService("/v1/things", thing, { method: "POST", body: { name: "A" }, fallback: FALLBACK });
    await callService("/v1/things/x/archive", thing, { method: "POST", fallback: FALLBACK });
    const [withBody, withoutBody] = transport.mock.calls.map(([request]) => request);
    expect(withBody).toMatchObject({ method: "POST", body: '{"name":"A"}' });
    expect(withBody!.headers).toContainEqual(["content-type", "application/json"]);
    expect(withoutBody!.body).toBeUndefined();
    expect(withoutBody!.headers.some(([name]) => name === "content-type")).toBe(false);
  });

  it.each([
    ["the shell's transport sentence", () => Promise.reject("The request could not be sent."), async () => "token", "The request could not be sent."],
    ["the token source's sentence", async () => ({}), () => Promise.reject("Sign in again to continue."), "Sign in again to continue."],
  ])("passes %s on as the plain text it is, for the screen's own sentence", async (_name, transport, token, text) => {
    setApiBase(BASE);
    setApiTransport(transport);
    setAccessTokenSource(token);
    await expect(callService("/v1/things", thing, { fallback: FALLBACK })).rejects.toBe(text);
  });

  it("fails with the call's own sentence when the shell's answer cannot be read", async () => {
    setApiBase(BASE);
    setApiTransport(async () => ({ status: 200, contentType: "application/json", bodyBase64: "not base64!", workspaceId: null }));
    expect(await outcome(callService("/v1/things", thing, { fallback: FALLBACK }))).toEqual({ error: { message: FALLBACK, status: 0 } });
  });

  it("keeps an error object's own sentence", async () => {
    await expect(callService("/v1/things", thing, { fallback: FALLBACK })).rejects.toThrow(
      "The API address is not configured.",
    );
  });

  it("rejects with the abort error when the caller leaves, even when the shell then fails", async () => {
    let fail!: (reason: unknown) => void;
    setApiBase(BASE);
    setApiTransport(() => new Promise((_resolve, reject) => (fail = reject)));
    const controller = new AbortController();
    const call = callService("/v1/things", thing, { method: "POST", fallback: FALLBACK, signal: controller.signal });
    await Promise.resolve();
    controller.abort();
    fail("The request could not be sent.");
    await expect(call).rejects.toMatchObject({ name: "AbortError" });
  });
});

describe("callServiceVoid and expectStatus", () => {
  it.each<[number, string, number | undefined, unknown]>([
    [204, "", 204, { value: undefined }],
    [200, '{"ok":true}', 204, { error: { message: FALLBACK, status: 200 } }],
    [200, "not json", undefined, { value: undefined }],
    [202, "", undefined, { value: undefined }],
    [404, '{"error":"x","message":"No such thing."}', 204, { error: { message: "No such thing.", status: 404 } }],
  ])("status %i with expectStatus %j", async (status, body, expectStatus, expected) => {
    replyWith(status, body);
    const options: ServiceCallOptions = { method: "DELETE", fallback: FALLBACK };
    if (expectStatus !== undefined) options.expectStatus = expectStatus;
    expect(await outcome(callServiceVoid("/v1/things/1", options))).toEqual(expected);
  });
});

describe("callServiceBytes", () => {
  it("gives the bytes and the content type", async () => {
    replyWith(200, "a,b\n1,2\n", "text/csv");
    const answer = await callServiceBytes("/v1/changes/export?format=csv", { fallback: FALLBACK });
    expect(new TextDecoder().decode(answer.bytes)).toBe("a,b\n1,2\n");
    expect(answer.contentType).toBe("text/csv");
  });

  it("fails with the error rule on a bad status", async () => {
    replyWith(403, '{"error":"forbidden","message":"Not allowed."}');
    expect(await outcome(callServiceBytes("/v1/x", { fallback: FALLBACK }))).toEqual({
      error: { message: "Not allowed.", status: 403 },
    });
  });
});
