import { useEffect, useRef } from "react";

export interface PollOptions {
  intervalMs: number;
  /** A new key aborts the running tick and starts the poll over. */
  key: string;
  enabled?: boolean;
  /** Run the first tick at once, whatever the visibility, instead of after one interval. */
  immediate?: boolean;
}

/**
 * Calls `tick` every `intervalMs` while the document is visible. A tick is skipped while the
 * previous one still runs. Leaving or a new key aborts the signal the running tick was given,
 * so a call made with it never lands for the old key.
 */
export function usePoll(tick: (signal: AbortSignal) => Promise<void>, options: PollOptions): void {
  const { intervalMs, key, enabled = true, immediate = false } = options;
  const tickRef = useRef(tick);
  tickRef.current = tick;

  useEffect(() => {
    if (!enabled) return;
    const controller = new AbortController();
    let running = false;
    const run = () => {
      if (running || controller.signal.aborted) return;
      running = true;
      let pending: Promise<void>;
      try {
        pending = tickRef.current(controller.signal);
      } catch {
        pending = Promise.resolve();
      }
      // The tick reports its own failures; the poll only needs to know it ended.
      pending.catch(() => undefined).finally(() => {
        running = false;
      });
    };
    if (immediate) run();
    const timer = window.setInterval(() => {
      if (document.visibilityState === "visible") run();
    }, intervalMs);
    return () => {
      controller.abort();
      window.clearInterval(timer);
    };
  }, [key, intervalMs, enabled, immediate]);
}
