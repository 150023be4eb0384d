import { describe, expect, it, vi } from "vitest";
import { base64Json, deferred, settle, type Deferred } from "../../test/deferred";
import { cacheKey, sessionSlot, sessionValue } from "./sessionCache";
import {
  apiFetch,
  currentWorkspaceId,
  resetSession,
  setAccessTokenSource,
  setApiBase,
  setApiTransport,
  sharedGetCountForTests,
  UnreadableAnswerError,
  type ApiAnswerRecord,
  type ApiRequestRecord,
} from "./client";
import { ApiError, apiErrorFrom, serviceErrorMessage } from "./apiError";

const BASE = "https://api.example.test/api";

function answer(status: number, body: unknown = {}, extra: Partial<ApiAnswerRecord> = {}): ApiAnswerRecord {
  return { status, contentType: "application/json", bodyBase64: base64Json(body), workspaceId: null, ...extra };
}

/** A transport whose answers the test releases one by one. */
function pendingTransport() {
  const calls: { request: ApiRequestRecord; reply: Deferred<ApiAnswerRecord> }[] = [];
  const transport = vi.fn((request: ApiRequestRecord) => {
    const reply = deferred<ApiAnswerRecord>();
    calls.push({ request, reply });
    return reply.promise;
  });
  setApiBase(BASE + "/");
  setApiTransport(transport);
  return { calls, transport };
}

function immediateTransport(reply: ApiAnswerRecord | ((request: ApiRequestRecord) => ApiAnswerRecord)) {
  const transport = vi.fn(async (request: ApiRequestRecord) => (typeof reply === "function" ? reply(request) : reply));
  setApiBase(BASE);
  setApiTransport(transport);
  return transport;
}

describe("shared GETs", () => {
  it("joins concurrent identical GETs into one shell call with a private body each", async () => {
    const { calls, transport } = pendingTransport();
    const first = apiFetch("/v1/monitoring/actions");
    const second = apiFetch("/v1/monitoring/actions", { method: "get" });
    await settle();
    expect(transport).toHaveBeenCalledTimes(1);
    expect(calls[0]!.request.url).toBe(`${BASE}/v1/monitoring/actions`);
    calls[0]!.reply.resolve(answer(200, { items: [1] }));
    const [a, b] = await Promise.all([first, second]);
    expect(await a.json()).toEqual({ items: [1] });
    expect(await b.json()).toEqual({ items: [1] });
    expect(sharedGetCountForTests()).toBe(0);
  });

  it("keeps the request for the remaining waiter when one of two aborts", async () => {
    const { calls, transport } = pendingTransport();
    const controller = new AbortController();
    const leaving = apiFetch("/v1/x", { signal: controller.signal });
    const staying = apiFetch("/v1/x");
    controller.abort();
    await expect(leaving).rejects.toMatchObject({ name: "AbortError", message: "The request was canceled." });
    await settle();
    expect(sharedGetCountForTests()).toBe(1);
    calls[0]!.reply.resolve(answer(200, { ok: true }));
    expect(await (await staying).json()).toEqual({ ok: true });
    expect(transport).toHaveBeenCalledTimes(1);
  });

  it("abandons the request when every waiter aborts, and starts anew on the next GET", async () => {
    const { calls, transport } = pendingTransport();
    const one = new AbortController();
    const two = new AbortController();
    const a = apiFetch("/v1/x", { signal: one.signal });
    const b = apiFetch("/v1/x", { signal: two.signal });
    await settle();
    one.abort();
    two.abort();
    await expect(a).rejects.toMatchObject({ name: "AbortError" });
    await expect(b).rejects.toMatchObject({ name: "AbortError" });
    await settle();
    expect(sharedGetCountForTests()).toBe(0);

    const again = apiFetch("/v1/x");
    await settle();
    expect(transport).toHaveBeenCalledTimes(2);
    calls[0]!.reply.resolve(answer(200, { stale: true }));
    calls[1]!.reply.resolve(answer(200, { fresh: true }));
    expect(await (await again).json()).toEqual({ fresh: true });
  });

  it("survives a release and rejoin within one turn", async () => {
    const { calls, transport } = pendingTransport();
    const controller = new AbortController();
    const leaving = apiFetch("/v1/x", { signal: controller.signal });
    await settle();
    controller.abort();
    const rejoined = apiFetch("/v1/x");
    await expect(leaving).rejects.toMatchObject({ name: "AbortError" });
    await settle();
    expect(sharedGetCountForTests()).toBe(1);
    calls[0]!.reply.resolve(answer(200, { same: 1 }));
    expect(await (await rejoined).json()).toEqual({ same: 1 });
    expect(transport).toHaveBeenCalledTimes(1);
  });

  it("fails at once for a caller whose signal is already aborted", async () => {
    const { transport } = pendingTransport();
    const controller = new AbortController();
    controller.abort();
    await expect(apiFetch("/v1/x", { signal: controller.signal })).rejects.toMatchObject({ name: "AbortError" });
    await settle();
    expect(transport).not.toHaveBeenCalled();
  });

  it("makes a new call for a GET sent after the previous answer arrived", async () => {
    const transport = immediateTransport(answer(200, {}));
    await apiFetch("/v1/x");
    await apiFetch("/v1/x");
    expect(transport).toHaveBeenCalledTimes(2);
  });

  it("never shares a POST or a GET with a body", async () => {
    const { transport } = pendingTransport();
    void apiFetch("/v1/x", { method: "POST" });
    void apiFetch("/v1/x", { method: "POST" });
    void apiFetch("/v1/x", { method: "GET", body: "{}" });
    void apiFetch("/v1/x", { method: "GET", body: "{}" });
    await settle();
    expect(transport).toHaveBeenCalledTimes(4);
    expect(sharedGetCountForTests()).toBe(0);
  });

  it("hands every waiter the same failure of the shared request", async () => {
    const { calls } = pendingTransport();
    const a = apiFetch("/v1/x");
    const b = apiFetch("/v1/x");
    await settle();
    calls[0]!.reply.reject("The request could not be sent.");
    await expect(a).rejects.toBe("The request could not be sent.");
    await expect(b).rejects.toBe("The request could not be sent.");
  });

  it("resetSession drops the entry at once, and the old answer leaves a newer entry alone", async () => {
    const { calls, transport } = pendingTransport();
    const old = apiFetch("/v1/x");
    await settle();
    resetSession();
    expect(sharedGetCountForTests()).toBe(0);

    const fresh = apiFetch("/v1/x");
    await settle();
    expect(transport).toHaveBeenCalledTimes(2);
    calls[0]!.reply.resolve(answer(200, { old: true }));
    await expect(old).rejects.toMatchObject({ name: "AbortError" });
    await settle();
    expect(sharedGetCountForTests()).toBe(1);

    const joined = apiFetch("/v1/x");
    await settle();
    expect(transport).toHaveBeenCalledTimes(2);
    calls[1]!.reply.resolve(answer(200, { fresh: true }));
    expect(await (await fresh).json()).toEqual({ fresh: true });
    expect(await (await joined).json()).toEqual({ fresh: true });
  });
});

describe("sending one request", () => {
  it("builds sorted lower-case headers with the marker, the bearer token and the analytics ids", async () => {
    window.localStorage.setItem("ov_vid", "v_abc123");
    window.localStorage.setItem("ov_sid", JSON.stringify({ id: "s_Session9" }));
    setAccessTokenSource(async () => "tok-1");
    const transport = immediateTransport(answer(200));
    await apiFetch("/v1/companies", {
      method: "post",
      headers: { "Content-Type": "application/json", Accept: "application/json" },
      body: '{"name":"A"}',
    });
    expect(transport.mock.calls[0]![0]).toEqual({
      method: "post",
      url: `${BASE}/v1/companies`,
      headers: [
        ["accept", "application/json"],
        ["authorization", "Bearer tok-1"],
        ["content-type", "application/json"],
        ["x-ov-session", "s_Session9"],
        ["x-ov-visitor", "v_abc123"],
        ["x-quorvane-request", "1"],
      ],
      body: '{"name":"A"}',
    });
  });

  it.each([
    ["visitor with five characters", "v_abcde", null, []],
    ["visitor with six characters", "v_abcdef", null, [["x-ov-visitor", "v_abcdef"]]],
    ["session text that is not JSON", "v_abcdef", "{not json", []],
    ["session id of the wrong form", null, JSON.stringify({ id: "x_abcdef" }), []],
  ])("analytics headers: %s", async (_name, visitor, session, expected) => {
    if (visitor !== null) window.localStorage.setItem("ov_vid", visitor);
    if (session !== null) window.localStorage.setItem("ov_sid", session);
    const transport = immediateTransport(answer(200));
    await apiFetch("/v1/x", { method: "POST" });
    const headers = transport.mock.calls[0]![0].headers.filter(([name]) => name.startsWith("x-ov-"));
    expect(headers).toEqual(expected);
  });

  it("sends no Authorization when the token source answers null", async () => {
    setAccessTokenSource(async () => null);
    const transport = immediateTransport(answer(200));
    await apiFetch("/v1/x");
    expect(transport.mock.calls[0]![0].headers).toEqual([["x-quorvane-request", "1"]]);
    expect("body" in transport.mock.calls[0]![0]).toBe(false);
  });

  it("passes a token source rejection on as the plain text, sending nothing", async () => {
    setAccessTokenSource(() => Promise.reject("Sign in again to continue."));
    const transport = immediateTransport(answer(200));
    await expect(apiFetch("/v1/x")).rejects.toBe("Sign in again to continue.");
    expect(transport).not.toHaveBeenCalled();
  });

  it.each<[string, unknown, unknown]>([
    ["an answer that is no record", "OK", "token"],
    ["a status that is not a number", { status: "200", contentType: "", bodyBase64: "", workspaceId: null }, "token"],
    ["a body that is not Base64", { status: 200, contentType: "", bodyBase64: "%%%", workspaceId: null }, "token"],
    ["a missing content type", { status: 200, bodyBase64: "", workspaceId: null }, "token"],
    ["a token that is not text", answer(200), 42],
  ])("fails with an error object for %s of the shell", async (_name, shellAnswer, token) => {
    setAccessTokenSource(async () => token);
    immediateTransport(shellAnswer as ApiAnswerRecord);
    for (const method of ["GET", "POST"]) {
      const failure: unknown = await apiFetch("/v1/x", { method }).catch((error: unknown) => error);
      expect(failure).toBeInstanceOf(UnreadableAnswerError);
    }
  });

  it("fails with the configuration sentence without a transport", async () => {
    await expect(apiFetch("/v1/x", { method: "POST" })).rejects.toThrow("The API address is not configured.");
  });

  it.each([204, 205, 304])("gives status %i without a body on both roads", async (status) => {
    immediateTransport({ status, contentType: "", bodyBase64: "", workspaceId: null });
    for (const method of ["GET", "DELETE"]) {
      const response = await apiFetch("/v1/x", { method });
      expect(response.status).toBe(status);
      expect(await response.text()).toBe("");
      expect(response.headers.get("content-type")).toBeNull();
    }
  });

  it("remembers a valid workspace id in lower case and keeps it over a null one", async () => {
    const upper = "0F8FAD5B-D9CB-469F-A165-70867728950E";
    const transport = immediateTransport(answer(200, {}, { workspaceId: upper }));
    await apiFetch("/v1/x");
    expect(currentWorkspaceId()).toBe(upper.toLowerCase());
    transport.mockResolvedValueOnce(answer(200, {}, { workspaceId: null }));
    await apiFetch("/v1/x");
    expect(currentWorkspaceId()).toBe(upper.toLowerCase());
    resetSession();
    expect(currentWorkspaceId()).toBeNull();
  });

  it("drops the answer when the caller aborts while the shell works", async () => {
    const { calls } = pendingTransport();
    const controller = new AbortController();
    const request = apiFetch("/v1/x", { method: "POST", signal: controller.signal });
    await settle();
    controller.abort();
    calls[0]!.reply.resolve(answer(200));
    await expect(request).rejects.toMatchObject({ name: "AbortError" });
  });

  it("reads a body once per caller", async () => {
    immediateTransport(answer(200, { a: 1 }));
    const response = await apiFetch("/v1/x");
    await response.json();
    await expect(response.text()).rejects.toThrow();
  });
});

describe("aborts and resets at every step", () => {
  type Step = "token" | "shell";
  type Ending = "answers" | "fails";
  type Drop = "caller abort" | "resetSession";

  // Holds the token source and the transport open so the test can drop the request at either step.
  function heldSteps() {
    const token = deferred<string | null>();
    const shell = deferred<ApiAnswerRecord>();
    const steps = { tokenAsked: false, shellCalled: false };
    setAccessTokenSource(() => {
      steps.tokenAsked = true;
      return token.promise;
    });
    setApiBase(BASE);
    setApiTransport(() => {
      steps.shellCalled = true;
      return shell.promise;
    });
    return { token, shell, steps };
  }

  const cases: [Drop, string, Step, Ending][] = [];
  for (const drop of ["caller abort", "resetSession"] as Drop[]) {
    for (const method of drop === "resetSession" ? ["GET"] : ["GET", "POST"]) {
      for (const step of ["token", "shell"] as Step[]) {
        for (const ending of ["answers", "fails"] as Ending[]) cases.push([drop, method, step, ending]);
      }
    }
  }

  it.each(cases)("%s of a %s during the %s step that then %s gives the abort error", async (drop, method, step, ending) => {
    const { token, shell, steps } = heldSteps();
    const controller = new AbortController();
    const request = apiFetch("/v1/x", { method, signal: controller.signal });
    const outcome = request.then(
      () => "answered",
      (error: unknown) => error,
    );
    await settle();
    if (step === "shell") {
      token.resolve("tok");
      await settle();
      expect(steps.shellCalled).toBe(true);
    } else {
      expect(steps.tokenAsked).toBe(true);
    }
    if (drop === "caller abort") controller.abort();
    else resetSession();
    const pending = step === "token" ? token : shell;
    if (ending === "fails") pending.reject(step === "token" ? "Sign in again to continue." : "The request could not be sent.");
    else if (step === "token") pending.resolve("tok" as never);
    else pending.resolve(answer(200, { late: true }) as never);
    await settle();
    expect(await outcome).toMatchObject({ name: "AbortError", message: "The request was canceled." });
  });
});

describe("error bodies", () => {
  it.each([
    [{ error: "not_found", message: "Company not found." }, "Company not found."],
    [{ message: "Company not found." }, "Fallback."],
    [{ error: "x", message: 5 }, "Fallback."],
    [null, "Fallback."],
    [["error", "message"], "Fallback."],
  ])("serviceErrorMessage(%j)", (body, expected) => {
    expect(serviceErrorMessage(body, "Fallback.")).toBe(expected);
  });

  it("turns a 404 answer into an ApiError with the service message", async () => {
    immediateTransport(answer(404, { error: "not_found", message: "Company not found." }));
    const error = await apiErrorFrom(await apiFetch("/v1/companies/1"), "The company could not be loaded.");
    expect(error).toBeInstanceOf(ApiError);
    expect(error).toMatchObject({ message: "Company not found.", status: 404 });
  });
});

describe("session cache", () => {
  it("keeps a stored null apart from an absent key, and resetSession empties every slot", () => {
    const discoveries = sessionSlot<{ pages: string[] } | null>();
    const view = sessionValue<{ title: string }>();
    const key = cacheKey("company-1", "example.com");
    discoveries.set(key, null);
    view.set({ title: "Overview" });
    expect(discoveries.has(key)).toBe(true);
    expect(discoveries.get(key)).toBeNull();
    expect(discoveries.get("other")).toBeUndefined();
    expect(view.get()).toEqual({ title: "Overview" });
    resetSession();
    expect(discoveries.has(key)).toBe(false);
    expect(view.has()).toBe(false);
  });
});
