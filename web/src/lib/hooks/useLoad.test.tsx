import { act, renderHook } from "@testing-library/react";
import { describe, expect, it } from "vitest";
import { abortError } from "../api/abort";
import { ApiError } from "../api/apiError";
import { deferred, settle, type Deferred } from "../../test/deferred";
import { useLoad } from "./useLoad";

const FALLBACK = "Things could not be loaded.";

/** A load whose answers the test gives one by one, remembering each call's signal. */
function heldLoads<T>() {
  const calls: { signal: AbortSignal; answer: Deferred<T> }[] = [];
  const load = (signal: AbortSignal) => {
    const answer = deferred<T>();
    calls.push({ signal, answer });
    return answer.promise;
  };
  return { calls, load };
}

describe("useLoad", () => {
  it("goes from loading to ready", async () => {
    const { calls, load } = heldLoads<string>();
    const { result } = renderHook(() => useLoad(load, "a", FALLBACK));
    expect(result.current.state).toEqual({ status: "loading" });
    await act(async () => calls[0]!.answer.resolve("first"));
    expect(result.current.state).toEqual({ status: "ready", data: "first" });
  });

  it.each([
    ["an error with a sentence", new ApiError("Company not found.", 404), { status: "error", message: "Company not found." }],
    ["a plain-text rejection", "The request could not be sent.", { status: "error", message: FALLBACK }],
    ["an error without a sentence", new Error(""), { status: "error", message: FALLBACK }],
    ["an abort", abortError(), { status: "loading" }],
  ])("shows %s as %j", async (_name, failure, expected) => {
    const { calls, load } = heldLoads<string>();
    const { result } = renderHook(() => useLoad(load, "a", FALLBACK));
    await act(async () => calls[0]!.answer.reject(failure));
    expect(result.current.state).toEqual(expected);
  });

  it("aborts on a key change, shows loading at once and drops the old answer", async () => {
    const { calls, load } = heldLoads<string>();
    const { result, rerender } = renderHook(({ key }) => useLoad(load, key, FALLBACK), { initialProps: { key: "a" } });
    await act(async () => calls[0]!.answer.resolve("for a"));
    rerender({ key: "b" });
    expect(result.current.state).toEqual({ status: "loading" });
    await act(settle);
    expect(calls).toHaveLength(2);
    rerender({ key: "c" });
    await act(settle);
    expect(calls[1]!.signal.aborted).toBe(true);
    await act(async () => calls[1]!.answer.resolve("for b, late"));
    expect(result.current.state).toEqual({ status: "loading" });
    await act(async () => calls[2]!.answer.resolve("for c"));
    expect(result.current.state).toEqual({ status: "ready", data: "for c" });
  });

  it("tries again from loading after an error, and aborts on leave", async () => {
    const { calls, load } = heldLoads<string>();
    const { result, unmount } = renderHook(() => useLoad(load, "a", FALLBACK));
    await act(async () => calls[0]!.answer.reject(new ApiError("Down.", 503)));
    act(() => result.current.retry());
    expect(result.current.state).toEqual({ status: "loading" });
    await act(settle);
    expect(calls).toHaveLength(2);
    unmount();
    expect(calls[1]!.signal.aborted).toBe(true);
  });

  it("reloads while keeping what is shown, and lets the screen change the data", async () => {
    const { calls, load } = heldLoads<number[]>();
    const { result } = renderHook(() => useLoad(load, "a", FALLBACK));
    await act(async () => calls[0]!.answer.resolve([1]));
    act(() => result.current.setData((list) => list && [0, ...list]));
    expect(result.current.state).toEqual({ status: "ready", data: [0, 1] });
    let reloaded!: Promise<void>;
    act(() => {
      reloaded = result.current.reload();
    });
    expect(result.current.state).toEqual({ status: "ready", data: [0, 1] });
    await act(async () => {
      calls[1]!.answer.resolve([2]);
      await reloaded;
    });
    expect(result.current.state).toEqual({ status: "ready", data: [2] });
  });

  describe("keeping what is shown", () => {
    it("keeps the list over a new key until its answer, and never shows the aborted one", async () => {
      const { calls, load } = heldLoads<string>();
      const { result, rerender } = renderHook(({ key }) => useLoad(load, key, FALLBACK, { keepShown: true }), {
        initialProps: { key: "active" },
      });
      expect(result.current.state).toEqual({ status: "loading" });
      await act(async () => calls[0]!.answer.resolve("active list"));
      rerender({ key: "archived" });
      rerender({ key: "active" });
      await act(settle);
      expect(result.current.state).toEqual({ status: "ready", data: "active list" });
      expect(calls[1]!.signal.aborted).toBe(true);
      await act(async () => calls[1]!.answer.resolve("archived list, late"));
      expect(result.current.state).toEqual({ status: "ready", data: "active list" });
      await act(async () => calls[2]!.answer.resolve("active list again"));
      expect(result.current.state).toEqual({ status: "ready", data: "active list again" });
    });

    it("keeps the error on display while trying again", async () => {
      const { calls, load } = heldLoads<string>();
      const { result } = renderHook(() => useLoad(load, "a", FALLBACK, { keepShown: true }));
      await act(async () => calls[0]!.answer.reject(new ApiError("Down.", 503)));
      act(() => result.current.retry());
      await act(settle);
      expect(calls).toHaveLength(2);
      expect(result.current.state).toEqual({ status: "error", message: "Down." });
      await act(async () => calls[1]!.answer.resolve("up"));
      expect(result.current.state).toEqual({ status: "ready", data: "up" });
    });

    it.each<[string, "loading" | "error", (previous: string[] | null) => string[] | null, unknown]>([
      ["an entry added while loading", "loading", (list) => ["new", ...(list ?? [])], { status: "ready", data: ["new"] }],
      ["an entry added after an error", "error", (list) => ["new", ...(list ?? [])], { status: "error", message: FALLBACK }],
      ["an update that needs data, after an error", "error", (list) => list && [...list, "x"], { status: "error", message: FALLBACK }],
    ])("shows %s as %j", async (_name, before, update, expected) => {
      const { calls, load } = heldLoads<string[]>();
      const { result } = renderHook(() => useLoad(load, "a", FALLBACK, { keepShown: true }));
      if (before === "error") await act(async () => calls[0]!.answer.reject("The request could not be sent."));
      act(() => result.current.setData(update));
      expect(result.current.state).toEqual(expected);
    });

    // A list that failed stays failed until a load answers; what the screen changed meanwhile is
    // made on that answer, whether the load began before the change or after it.
    it.each<[string, "before" | "after", (string[] | Error)[]]>([
      ["an answer to a retry sent before the change", "before", [["old"]]],
      ["an answer that already holds the entry", "after", [["new", "old"]]],
      ["the answer after one more failure", "after", [new ApiError("Still down.", 503), ["old"]]],
    ])("after an error, makes the change on %s", async (_name, retried, answers) => {
      const { calls, load } = heldLoads<string[]>();
      const { result } = renderHook(() => useLoad(load, "a", FALLBACK, { keepShown: true }));
      await act(async () => calls[0]!.answer.reject(new ApiError("Down.", 503)));
      const addNew = (list: string[] | null) => ["new", ...(list ?? []).filter((entry) => entry !== "new")];
      if (retried === "before") act(() => result.current.retry());
      act(() => result.current.setData(addNew));
      expect(result.current.state).toEqual({ status: "error", message: "Down." });
      if (retried === "after") act(() => result.current.retry());
      for (const answer of answers) {
        await act(settle);
        const call = calls[calls.length - 1]!;
        if (answer instanceof Error) {
          await act(async () => call.answer.reject(answer));
          expect(result.current.state).toEqual({ status: "error", message: answer.message });
          act(() => result.current.retry());
        } else {
          await act(async () => call.answer.resolve(answer));
        }
      }
      expect(result.current.state).toEqual({ status: "ready", data: ["new", "old"] });
      // Made once: a later answer shows as it comes.
      act(() => {
        void result.current.reload();
      });
      await act(async () => calls[calls.length - 1]!.answer.resolve(["old"]));
      expect(result.current.state).toEqual({ status: "ready", data: ["old"] });
    });
  });
});
