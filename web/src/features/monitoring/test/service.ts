import { vi } from "vitest";
import type { ApiRequestRecord } from "../../../lib/api";
import { deferred, type Deferred } from "../../../test/deferred";
import { fakeService, type ServiceReply } from "../../../test/fakeShell";
import type { MonitoredPage } from "../api/records";

type Reply = { status: number; body?: unknown };

/**
 * A fake service for the monitoring screens: the list answers the current pages (or, while
 * `hold` is set, waits until the test lets it go); other calls answer what the test routes.
 */
export function monitoringService(initial: MonitoredPage[], routes: Record<string, (request: ApiRequestRecord) => ServiceReply> = {}) {
  const state = { pages: initial, canManage: true, hold: false };
  const held: Deferred<Reply>[] = [];
  const listAnswer = (): Reply => ({ status: 200, body: { canManage: state.canManage, pages: state.pages } });
  const transport = fakeService({
    "GET /v1/monitoring/actions": () => {
      if (!state.hold) return listAnswer();
      const reply = deferred<Reply>();
      held.push(reply);
      return reply.promise;
    },
    ...routes,
  });
  const calls = (key: string) =>
    transport.mock.calls.filter(([request]) => `${request.method} ${request.url.replace(/^https:\/\/[^/]+/, "")}`.startsWith(key));
  return { state, held, listAnswer, transport, calls };
}

export function visibleDocument() {
  Object.defineProperty(document, "visibilityState", { configurable: true, get: () => "visible" });
}

/** Fake intervals only, so that the tests' own waiting (timeouts) keeps running. */
export function fakeIntervals() {
  vi.useFakeTimers({ toFake: ["setInterval", "clearInterval"] });
}

/** Waits (with real timeouts) until a condition outside the DOM holds. */
export async function until(condition: () => boolean, timeoutMs = 3000): Promise<void> {
  const end = Date.now() + timeoutMs;
  while (!condition()) {
    if (Date.now() > end) throw new Error("the condition did not come true in time");
    await new Promise((resolve) => setTimeout(resolve, 5));
  }
}
