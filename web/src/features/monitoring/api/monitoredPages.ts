import { callService, callServiceBytes, callServiceVoid, servicePath } from "../../../lib/api";
import { z } from "../../../lib/schema";
import type { LifecycleAction, UrlAction } from "../model/lifecycle";
import { monitoredPagesAnswerSchema, queueSummarySchema, type MonitoredPagesAnswer, type QueueSummary } from "./records";

export const MONITORED_PAGES_PATH = "/v1/monitoring/actions";

export interface LoadOptions {
  signal?: AbortSignal | null;
  /** Never join a request that was already on its way: the answer must show what happened since. */
  fresh?: boolean;
}

const LOAD_FAILED = "Monitored pages could not be loaded.";

/** A read of the list: the answer and the text it was read from. */
export interface ListRead {
  text: string;
  answer: MonitoredPagesAnswer;
}

/**
 * Reads the list. Given the previous read, an answer with the very same text gives back the
 * previous answer: the 5-second poll mostly brings the same text again, and thousands of pages
 * need not be decoded and checked once more to find that out.
 */
export async function readMonitoredPages(options: LoadOptions & { previous?: ListRead | null } = {}): Promise<ListRead> {
  const { bytes } = await callServiceBytes(MONITORED_PAGES_PATH, {
    signal: options.signal ?? null,
    fresh: options.fresh,
    fallback: LOAD_FAILED,
    errorText: "message",
  });
  const text = new TextDecoder().decode(bytes);
  if (options.previous && options.previous.text === text) return options.previous;
  let body: unknown;
  try {
    body = JSON.parse(text);
  } catch {
    throw new Error(LOAD_FAILED);
  }
  const parsed = monitoredPagesAnswerSchema.safeParse(body);
  if (!parsed.success) throw new Error(LOAD_FAILED);
  return { text, answer: parsed.data };
}

export async function loadMonitoredPages(options: LoadOptions = {}): Promise<MonitoredPagesAnswer> {
  return (await readMonitoredPages(options)).answer;
}

// An accepted request whose answer has no body still queued its checks; it just has no counts.
const queueAnswerSchema = z.nullable(queueSummarySchema);

/** Queues a first check (`baseline`) or a check, of one page or of every page. */
export function queueMonitoring(action: "baseline" | "check", monitorId?: string): Promise<QueueSummary | null> {
  return callService(MONITORED_PAGES_PATH, queueAnswerSchema, {
    method: "POST",
    body: monitorId === undefined ? { action } : { action, monitorId },
    fallback: "Monitoring could not be queued.",
    errorText: "message",
  });
}

const lifecyclePath = (companyId: string, monitorId: string, action: LifecycleAction) =>
  servicePath`/v1/companies/${companyId}/monitors/${monitorId}/${action}`;

export function monitorLifecycle(
  companyId: string,
  monitorId: string,
  action: Exclude<LifecycleAction, UrlAction>,
): Promise<void> {
  return callServiceVoid(lifecyclePath(companyId, monitorId, action), {
    method: "POST",
    fallback: "The monitored page could not be updated.",
  });
}

const URL_CHANGE_FALLBACKS: Record<UrlAction, string> = {
  "correct-url": "The URL could not be corrected.",
  replace: "The page could not be replaced.",
};

export function monitorUrlChange(companyId: string, monitorId: string, action: UrlAction, url: string): Promise<void> {
  return callServiceVoid(lifecyclePath(companyId, monitorId, action), {
    method: "POST",
    body: { url },
    fallback: URL_CHANGE_FALLBACKS[action],
  });
}
