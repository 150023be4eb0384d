import { useCallback, useEffect, useRef, useState } from "react";
import { failureMessage, isAbortError } from "../../../lib/api";
import { usePoll } from "../../../lib/hooks/usePoll";
import { readMonitoredPages, type ListRead } from "../api/monitoredPages";
import type { MonitoredPagesAnswer } from "../api/records";
import { mergeAnswer } from "../model/freshList";

export const MONITORED_PAGES_POLL_MS = 5000;
const LOAD_FAILED = "Monitoring could not be loaded.";

/**
 * The monitored pages of the current organisation: polled while the screen is shown, and
 * reloaded after a change. Of two loads the one started later wins, so a poll that was sent
 * before a change can never put the state from before the change back on screen.
 */
export function useMonitoredPages(scope: string) {
  const [held, setHeld] = useState<{ scope: string; answer: MonitoredPagesAnswer } | null>(null);
  const [error, setError] = useState<string | null>(null);
  const started = useRef(0);
  const shown = useRef(0);
  const scopeRef = useRef(scope);
  scopeRef.current = scope;
  const lastRead = useRef<ListRead | null>(null);
  const live = useRef(true);
  useEffect(() => {
    live.current = true;
    return () => {
      live.current = false;
    };
  }, []);

  const settle = useCallback((run: number, forScope: string, outcome: { answer: MonitoredPagesAnswer } | { failure: unknown }) => {
    if (!live.current || run < shown.current) return;
    if ("failure" in outcome) {
      setError(failureMessage(outcome.failure, LOAD_FAILED));
      return;
    }
    shown.current = run;
    setHeld((previous) => {
      const base = previous && previous.scope === forScope ? previous.answer : null;
      const answer = mergeAnswer(base, outcome.answer);
      return previous && base === answer ? previous : { scope: forScope, answer };
    });
    setError(null);
  }, []);

  const tick = useCallback(
    async (signal: AbortSignal) => {
      const run = (started.current += 1);
      try {
        const read = await readMonitoredPages({ signal, previous: lastRead.current });
        if (signal.aborted) return;
        lastRead.current = read;
        settle(run, scope, { answer: read.answer });
      } catch (failure) {
        if (!signal.aborted && !isAbortError(failure)) settle(run, scope, { failure });
      }
    },
    [scope, settle],
  );
  usePoll(tick, { intervalMs: MONITORED_PAGES_POLL_MS, key: scope, immediate: true });

  // After a change: a request of its own (never the poll's, which may have left before the
  // change), with no abort signal, shown as the scope's it was started for.
  const reload = useCallback(async () => {
    const run = (started.current += 1);
    const forScope = scopeRef.current;
    try {
      const read = await readMonitoredPages({ fresh: true, previous: lastRead.current });
      lastRead.current = read;
      settle(run, forScope, { answer: read.answer });
    } catch (failure) {
      settle(run, forScope, { failure });
    }
  }, [settle]);

  const answer = held && held.scope === scope ? held.answer : null;
  return { answer, error, setError, reload };
}
