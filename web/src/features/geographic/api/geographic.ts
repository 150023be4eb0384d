import { callService, servicePath, withQuery } from "../../../lib/api";
import { z } from "../../../lib/schema";

const text = z.string();
const nullableText = z.nullable(z.string());

export const geographicScheduleSchema = z.object({
  id: text,
  monitorId: text,
  country: text,
  intervalMs: z.nullable(z.number()),
  enabled: z.boolean(),
  nextRunAt: nullableText,
  lastEnqueuedAt: nullableText,
  lastCompletedAt: nullableText,
});

// Status, trigger and outcome are shown as sent (or as "On demand" for any trigger but
// `scheduled`), so they are read as plain text.
export const geographicCaptureJobSchema = z.object({
  id: text,
  monitorId: text,
  url: text,
  country: text,
  status: text,
  message: nullableText,
  trigger: z.optional(text),
  outcome: z.nullish(text),
  changeId: z.nullish(text),
  capturedAt: nullableText,
  observedCountry: nullableText,
  evidenceAvailable: z.boolean(),
});

export const geographicCaptureStateSchema = z.pipe(
  z.object({
    canManage: z.boolean(),
    countries: z.array(z.object({ code: text, name: text })),
    schedules: z.optional(z.array(geographicScheduleSchema)),
    jobs: z.array(geographicCaptureJobSchema),
  }),
  z.transform((state) => ({ ...state, schedules: state.schedules ?? [] })),
);

export type GeographicSchedule = z.infer<typeof geographicScheduleSchema>;
export type GeographicCaptureJob = z.infer<typeof geographicCaptureJobSchema>;
export type GeographicCaptureState = z.output<typeof geographicCaptureStateSchema>;

export const GEOGRAPHIC_LOAD_FAILED = "Geographic Capture could not be loaded. Refresh to try again.";

export function loadGeographicCapture(monitorId: string, signal: AbortSignal | null, fresh = false): Promise<GeographicCaptureState> {
  return callService(withQuery("/v1/geographic-captures", { monitorId }), geographicCaptureStateSchema, {
    signal,
    fresh,
    fallback: GEOGRAPHIC_LOAD_FAILED,
    // The read shows its own sentence whatever the service says.
    errorText: "message",
  }).catch((error: unknown) => {
    if (error instanceof Error && error.name === "AbortError") throw error;
    throw new Error(GEOGRAPHIC_LOAD_FAILED);
  });
}

// A changing call that succeeded counts as done even when its answer has no body.
const changeAnswerSchema = z.nullable(z.object({ message: z.nullish(z.unknown()) }));

function change(path: string, method: string, body: unknown, fallback: string): Promise<string | null> {
  return callService(path, changeAnswerSchema, { method, body, fallback, errorText: "message" }).then((answer) =>
    typeof answer?.message === "string" && answer.message !== "" ? answer.message : null,
  );
}

/** Queues a one-time capture; resolves with the service's note, if any. */
export function queueGeographicCapture(monitorId: string, country: string): Promise<string | null> {
  return change("/v1/geographic-captures", "POST", { monitorId, country }, "Geographic Capture could not be queued.");
}

export interface ScheduleChange {
  monitorId: string;
  country: string;
  intervalMs: number | null;
  enabled: boolean;
}

export function saveGeographicSchedule(schedule: ScheduleChange, fallback: string): Promise<string | null> {
  return change("/v1/geographic-schedules", "PUT", schedule, fallback);
}

export function removeGeographicSchedule(scheduleId: string, monitorId: string): Promise<string | null> {
  return change(
    withQuery(servicePath`/v1/geographic-schedules/${scheduleId}`, { monitorId }),
    "DELETE",
    undefined,
    "Geographic schedule could not be removed.",
  );
}
