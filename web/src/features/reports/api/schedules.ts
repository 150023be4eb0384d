import { callService, callServiceVoid, servicePath } from "../../../lib/api";
import {
  reportRunSchema,
  reportRunsAnswerSchema,
  reportScheduleSchema,
  schedulesAnswerSchema,
  type ReportRun,
  type ReportSchedule,
  type ScheduleForm,
  type SchedulesAnswer,
} from "./scheduleRecords";

export const SCHEDULED_CSV_NAME = "quorvane-scheduled-report.csv";

const headers = { accept: "application/json" };

export function fetchSchedules(signal?: AbortSignal | null): Promise<SchedulesAnswer> {
  return callService("/v1/report-schedules", schedulesAnswerSchema, {
    signal: signal ?? null,
    headers,
    fallback: "Schedules could not be loaded.",
  });
}

export async function fetchRuns(signal?: AbortSignal | null): Promise<ReportRun[]> {
  const answer = await callService("/v1/report-runs", reportRunsAnswerSchema, {
    signal: signal ?? null,
    headers,
    fallback: "Generated reports could not be loaded.",
  });
  return answer.runs;
}

export function fetchRun(id: string, signal?: AbortSignal | null): Promise<ReportRun> {
  return callService(servicePath`/v1/report-runs/${id}`, reportRunSchema, {
    signal: signal ?? null,
    headers,
    fallback: "Generated report could not be loaded.",
  });
}

export function createSchedule(form: ScheduleForm): Promise<ReportSchedule> {
  return callService("/v1/report-schedules", reportScheduleSchema, {
    method: "POST",
    body: form,
    headers,
    fallback: "Schedule could not be created.",
  });
}

export function updateSchedule(id: string, change: ScheduleForm | { enabled: boolean }): Promise<ReportSchedule> {
  return callService(servicePath`/v1/report-schedules/${id}`, reportScheduleSchema, {
    method: "PATCH",
    body: change,
    headers,
    fallback: "Schedule could not be updated.",
  });
}

export function deleteSchedule(id: string): Promise<void> {
  return callServiceVoid(servicePath`/v1/report-schedules/${id}`, {
    method: "DELETE",
    headers,
    fallback: "Schedule could not be deleted.",
  });
}

export function setDigestOptOut(id: string, optedOut: boolean): Promise<void> {
  return callServiceVoid(servicePath`/v1/report-schedules/${id}/digest-opt-out`, {
    method: "PUT",
    body: { optedOut },
    headers,
    fallback: "Digest preference could not be saved.",
  });
}

export const runCsvPath = (id: string) => `${servicePath`/v1/report-runs/${id}`}?format=csv`;
