import { expect, it, vi } from "vitest";
import { base64Json, deferred, settle, type Deferred } from "../../test/deferred";
import { apiFetch, setApiBase, setApiTransport, type ApiAnswerRecord } from "./client";
import { callService } from "./callService";
import { z } from "../schema";

function pendingTransport() {
  const replies: Deferred<ApiAnswerRecord>[] = [];
  const transport = vi.fn(() => {
    const reply = deferred<ApiAnswerRecord>();
    replies.push(reply);
    return reply.promise;
  });
  setApiBase("https://api.example.test");
  setApiTransport(transport);
  return { transport, replies };
}

const answer = (body: unknown): ApiAnswerRecord => ({
  status: 200,
  contentType: "application/json",
  bodyBase64: base64Json(body),
  workspaceId: null,
});

it("a fresh GET starts its own request while one is in flight, and later GETs join the fresh one", async () => {
  const { transport, replies } = pendingTransport();
  const poll = apiFetch("/v1/monitoring/actions");
  const reload = apiFetch("/v1/monitoring/actions", { fresh: true });
  const later = apiFetch("/v1/monitoring/actions");
  await settle();
  expect(transport).toHaveBeenCalledTimes(2);
  replies[1]!.resolve(answer({ after: true }));
  replies[0]!.resolve(answer({ after: false }));
  expect(await (await reload).json()).toEqual({ after: true });
  expect(await (await later).json()).toEqual({ after: true });
  expect(await (await poll).json()).toEqual({ after: false });
});

it("callService passes the fresh choice on", async () => {
  const { transport, replies } = pendingTransport();
  const schema = z.object({ n: z.number() });
  const first = callService("/v1/x", schema, { fallback: "no" });
  const second = callService("/v1/x", schema, { fallback: "no", fresh: true });
  await settle();
  expect(transport).toHaveBeenCalledTimes(2);
  replies[0]!.resolve(answer({ n: 1 }));
  replies[1]!.resolve(answer({ n: 2 }));
  expect([await first, await second]).toEqual([{ n: 1 }, { n: 2 }]);
});
