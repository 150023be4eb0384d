import { callService, withQuery } from "../../../lib/api";
import { attemptPageSchema, capturePageSchema, type AttemptPage, type CapturePage } from "./records";

export const HISTORY_PAGE_SIZE = 25;

const given = (value: string | null | undefined) => (value ? value : undefined);

export interface AttemptQuery {
  subscriptionId?: string | null;
  trigger?: string | null;
  status?: string | null;
  limit?: number;
  offset?: number;
}

export function fetchAttempts(query: AttemptQuery, signal: AbortSignal | null): Promise<AttemptPage> {
  const path = withQuery("/v1/monitoring/attempts", {
    subscriptionId: given(query.subscriptionId),
    trigger: given(query.trigger),
    status: given(query.status),
    limit: query.limit ?? HISTORY_PAGE_SIZE,
    offset: query.offset ?? 0,
  });
  return callService(path, attemptPageSchema, {
    signal,
    fallback: "Monitoring history could not be loaded.",
    errorText: "message",
  });
}

export interface CaptureQuery {
  subscriptionId: string;
  kind?: string | null;
  country?: string | null;
  limit?: number;
  offset?: number;
}

export function fetchCaptures(query: CaptureQuery, signal: AbortSignal | null): Promise<CapturePage> {
  const path = withQuery("/v1/monitoring/captures", {
    subscriptionId: query.subscriptionId,
    kind: given(query.kind),
    country: given(query.country),
    limit: query.limit ?? HISTORY_PAGE_SIZE,
    offset: query.offset ?? 0,
  });
  return callService(path, capturePageSchema, {
    signal,
    fallback: "Capture history could not be loaded.",
    errorText: "message",
  });
}
