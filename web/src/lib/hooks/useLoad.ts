import { useCallback, useEffect, useRef, useState } from "react";
import { failureMessage } from "../api/failureMessage";
import { isAbortError } from "../api/abort";

export type LoadState<T> = { status: "loading" } | { status: "ready"; data: T } | { status: "error"; message: string };

const LOADING = { status: "loading" } as const;

export interface LoadOptions {
  /**
   * A new key and "Try again" keep what is on display (a list, or the error) until the new
   * answer arrives, instead of going back to loading; only the first load shows loading.
   */
  keepShown?: boolean;
}

interface Held<T> {
  /** The key and attempt that this state was loaded for. */
  run: string;
  state: LoadState<T>;
}

/**
 * Loads once per key: loading, then ready or error. A new key, "Try again" (`retry`) and
 * leaving the screen abort the load in flight, and its answer is never shown.
 * `reload` loads again while keeping what is on display until the answer arrives.
 * `setData` puts the screen's own change on display: `previous` is the data shown, or null
 * while loading; an update that answers null leaves the state as it is. After an error the error
 * stays, with its "Try again": an update never turns a failed load into a list that looks complete.
 * It is kept instead and made on the next answer, so what the screen created meanwhile shows then.
 */
export function useLoad<T>(
  load: (signal: AbortSignal) => Promise<T>,
  key: string,
  fallback: string,
  options: LoadOptions = {},
): {
  state: LoadState<T>;
  retry: () => void;
  reload: () => Promise<void>;
  setData: (update: (previous: T | null) => T | null) => void;
} {
  const keepShown = options.keepShown ?? false;
  const [attempt, setAttempt] = useState(0);
  const run = `${attempt}\n${key}`;
  const [held, setHeld] = useState<Held<T>>({ run: "", state: LOADING });
  const loadRef = useRef(load);
  const fallbackRef = useRef(fallback);
  const runRef = useRef(run);
  const controllerRef = useRef<AbortController | null>(null);
  // The screen's own changes made while an error was on display, waiting for the next answer.
  const pendingRef = useRef<((previous: T | null) => T | null)[]>([]);
  loadRef.current = load;
  fallbackRef.current = fallback;
  runRef.current = run;

  const start = useCallback(async (forRun: string): Promise<void> => {
    controllerRef.current?.abort();
    const controller = new AbortController();
    controllerRef.current = controller;
    try {
      const answer: T = await loadRef.current(controller.signal);
      if (controller.signal.aborted) return;
      const pending = pendingRef.current;
      pendingRef.current = [];
      const data = pending.reduce<T>((shown, update) => update(shown) ?? shown, answer);
      setHeld({ run: forRun, state: { status: "ready", data } });
    } catch (error) {
      if (controller.signal.aborted || isAbortError(error)) return;
      setHeld({ run: forRun, state: { status: "error", message: failureMessage(error, fallbackRef.current) } });
    }
  }, []);

  useEffect(() => {
    void start(run);
    return () => controllerRef.current?.abort();
  }, [run, start]);

  const retry = useCallback(() => setAttempt((value) => value + 1), []);
  const reload = useCallback(() => start(runRef.current), [start]);
  const setData = useCallback(
    (update: (previous: T | null) => T | null) => {
      setHeld((current) => {
        const shown = keepShown || current.run === runRef.current;
        if (shown && current.state.status === "error") {
          // React may call this twice for one change; the change is kept once.
          if (!pendingRef.current.includes(update)) pendingRef.current.push(update);
          return current;
        }
        const data = update(shown && current.state.status === "ready" ? current.state.data : null);
        return data === null ? current : { run: runRef.current, state: { status: "ready", data } };
      });
    },
    [keepShown],
  );

  // Without keepShown, a state held for an earlier key or attempt is never shown: the new one is loading.
  const state: LoadState<T> = keepShown || held.run === run ? held.state : LOADING;
  return { state, retry, reload, setData };
}
