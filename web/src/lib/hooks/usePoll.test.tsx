import { act, renderHook } from "@testing-library/react";
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { setApiBase, setApiTransport, type ApiAnswerRecord } from "../api/client";
import { callService } from "../api/callService";
import { z } from "../schema";
import { deferred, type Deferred } from "../../test/deferred";
import { usePoll } from "./usePoll";

let visibility: DocumentVisibilityState = "visible";

/** A tick whose runs the test finishes one by one. */
function heldTicks() {
  const runs: { signal: AbortSignal; done: Deferred<void> }[] = [];
  const tick = vi.fn((signal: AbortSignal) => {
    const done = deferred<void>();
    runs.push({ signal, done });
    return done.promise;
  });
  return { runs, tick };
}

describe("usePoll", () => {
  beforeEach(() => {
    vi.useFakeTimers();
    visibility = "visible";
    Object.defineProperty(document, "visibilityState", { configurable: true, get: () => visibility });
  });

  afterEach(() => {
    vi.useRealTimers();
  });

  it("ticks only while the document is visible", async () => {
    const { runs, tick } = heldTicks();
    renderHook(() => usePoll(tick, { intervalMs: 5000, key: "a" }));
    expect(tick).not.toHaveBeenCalled();
    await act(async () => vi.advanceTimersByTime(5000));
    expect(tick).toHaveBeenCalledTimes(1);
    await act(async () => runs[0]!.done.resolve());
    visibility = "hidden";
    await act(async () => vi.advanceTimersByTime(60_000));
    expect(tick).toHaveBeenCalledTimes(1);
    visibility = "visible";
    await act(async () => vi.advanceTimersByTime(5000));
    expect(tick).toHaveBeenCalledTimes(2);
  });

  it("skips a tick while the previous one runs", async () => {
    const { runs, tick } = heldTicks();
    renderHook(() => usePoll(tick, { intervalMs: 5000, key: "a", immediate: true }));
    expect(tick).toHaveBeenCalledTimes(1);
    await act(async () => vi.advanceTimersByTime(15_000));
    expect(tick).toHaveBeenCalledTimes(1);
    await act(async () => runs[0]!.done.reject(new Error("failed")));
    await act(async () => vi.advanceTimersByTime(5000));
    expect(tick).toHaveBeenCalledTimes(2);
  });

  it("restarts on a key change and aborts the running tick; leaving stops it", async () => {
    const { runs, tick } = heldTicks();
    const { rerender, unmount } = renderHook(({ key }) => usePoll(tick, { intervalMs: 5000, key, immediate: true }), {
      initialProps: { key: "a" },
    });
    rerender({ key: "b" });
    expect(runs[0]!.signal.aborted).toBe(true);
    // The new key does not wait for the old key's tick.
    expect(tick).toHaveBeenCalledTimes(2);
    unmount();
    expect(runs[1]!.signal.aborted).toBe(true);
    await act(async () => vi.advanceTimersByTime(20_000));
    expect(tick).toHaveBeenCalledTimes(2);
  });

  it("never lands an answer for an old key", async () => {
    const answers: Deferred<ApiAnswerRecord>[] = [];
    setApiBase("https://api.example.test");
    setApiTransport(() => {
      const answer = deferred<ApiAnswerRecord>();
      answers.push(answer);
      return answer.promise;
    });
    const landed: string[] = [];
    const { rerender } = renderHook(
      ({ key }) =>
        usePoll(
          async (signal) => {
            const page = await callService(`/v1/items?for=${key}`, z.object({ key: z.string() }), { signal, fallback: "x" });
            landed.push(page.key);
          },
          { intervalMs: 5000, key, immediate: true },
        ),
      { initialProps: { key: "a" } },
    );
    await act(async () => undefined);
    rerender({ key: "b" });
    await act(async () => undefined);
    const reply = (key: string): ApiAnswerRecord => ({
      status: 200,
      contentType: "application/json",
      bodyBase64: btoa(JSON.stringify({ key })),
      workspaceId: null,
    });
    await act(async () => {
      answers[0]!.resolve(reply("a"));
      answers[1]!.resolve(reply("b"));
    });
    expect(landed).toEqual(["b"]);
  });
});
