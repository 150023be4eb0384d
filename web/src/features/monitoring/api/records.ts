import { z } from "../../../lib/schema";

// Words such as a trigger, an action, a status or a kind are read as plain text: the screens give
// any word they do not know a label of its own, so one new word must not cost the whole list.
const text = z.string();
const nullableText = z.nullable(z.string());
const count = z.number();

export const monitoredPageSchema = z.object({
  id: text,
  companyId: text,
  companyName: text,
  url: text,
  active: z.boolean(),
  state: z.optional(text),
  companyArchived: z.optional(z.boolean()),
  hasBaseline: z.boolean(),
  busy: z.boolean(),
  eligible: z.nullable(z.boolean()),
  status: nullableText,
  message: nullableText,
  pageClassification: z.nullish(text),
  lastCheckedAt: z.nullish(text),
  lastChangeAt: z.nullish(text),
});

export const monitoredPagesAnswerSchema = z.object({
  canManage: z.boolean(),
  pages: z.array(monitoredPageSchema),
});

export const queueSummarySchema = z.object({ queued: count, skipped: count });

export const monitoringAttemptSchema = z.object({
  id: text,
  url: text,
  host: text,
  trigger: text,
  action: text,
  status: text,
  outcome: nullableText,
  startedAt: text,
  finishedAt: nullableText,
  durationMs: z.nullable(count),
  errorCode: nullableText,
  errorMessage: nullableText,
  observationId: nullableText,
  changeId: nullableText,
  backfilled: z.boolean(),
});

export const attemptPageSchema = z.object({
  attempts: z.array(monitoringAttemptSchema),
  limit: count,
  offset: count,
  hasMore: z.boolean(),
});

export const captureRecordSchema = z.object({
  id: text,
  kind: text,
  occurredAt: text,
  status: text,
  country: nullableText,
  message: nullableText,
  url: text,
  trigger: nullableText,
  action: nullableText,
  outcome: nullableText,
  observationId: nullableText,
  changeId: nullableText,
  errorCode: nullableText,
  finishedAt: nullableText,
  durationMs: z.nullable(count),
  backfilled: z.boolean(),
  evidenceAvailable: z.boolean(),
});

export const capturePageSchema = z.object({
  captures: z.array(captureRecordSchema),
  countries: z.array(text),
  limit: count,
  offset: count,
  hasMore: z.boolean(),
});

export type MonitoredPage = z.infer<typeof monitoredPageSchema>;
export type MonitoredPagesAnswer = z.infer<typeof monitoredPagesAnswerSchema>;
export type QueueSummary = z.infer<typeof queueSummarySchema>;
export type MonitoringAttempt = z.infer<typeof monitoringAttemptSchema>;
export type AttemptPage = z.infer<typeof attemptPageSchema>;
export type CaptureRecord = z.infer<typeof captureRecordSchema>;
export type CapturePage = z.infer<typeof capturePageSchema>;
