import type { GeographicCaptureJob, GeographicSchedule } from "../api/geographic";

export const GEOGRAPHIC_INTERVALS: readonly { value: number; label: string }[] = [
  { value: 21600000, label: "Every 6 hours" },
  { value: 43200000, label: "Every 12 hours" },
  { value: 86400000, label: "Every 24 hours" },
  { value: 3600000, label: "Every hour" },
];

export const NEW_SCHEDULE_INTERVAL = 43200000;

export function intervalLabel(intervalMs: number | null): string {
  if (intervalMs === null || intervalMs === 0) return "On demand only";
  const known = GEOGRAPHIC_INTERVALS.find((entry) => entry.value === intervalMs);
  return known ? known.label : `Every ${intervalMs / 3600000} hours`;
}

/** A choice stays while its country is offered; otherwise the first offered country, or none. */
export function keptCountry(choice: string, offered: readonly { code: string }[]): string {
  if (offered.some((country) => country.code === choice)) return choice;
  return offered[0]?.code ?? "";
}

export const scheduleFor = (schedules: readonly GeographicSchedule[], country: string) =>
  schedules.find((schedule) => schedule.country === country) ?? null;

/**
 * The interval the schedule form shows for a country: the user's own pick for it, else the
 * interval its schedule already has (so "Update schedule" does not quietly change it), else the
 * default for a new schedule.
 */
export function formInterval(
  schedules: readonly GeographicSchedule[],
  country: string,
  picked: { country: string; intervalMs: number | null } | null,
): number | null {
  if (picked && picked.country === country) return picked.intervalMs;
  const existing = scheduleFor(schedules, country);
  return existing ? existing.intervalMs : NEW_SCHEDULE_INTERVAL;
}

/** The interval options: the fixed list, plus the current one when the list lacks it. */
export function intervalOptions(current: number | null): { value: number | null; label: string }[] {
  const options: { value: number | null; label: string }[] = [...GEOGRAPHIC_INTERVALS];
  if (!GEOGRAPHIC_INTERVALS.some((entry) => entry.value === current)) options.push({ value: current, label: intervalLabel(current) });
  return options;
}

/** What "Update schedule" or "Add schedule" sends: an existing schedule keeps its paused state. */
export function scheduleToSave(
  schedules: readonly GeographicSchedule[],
  monitorId: string,
  country: string,
  intervalMs: number | null,
) {
  const existing = scheduleFor(schedules, country);
  return { monitorId, country, intervalMs, enabled: existing ? existing.enabled : true };
}

export const captureRunning = (jobs: readonly GeographicCaptureJob[], country: string) =>
  jobs.some((job) => job.country === country && (job.status === "queued" || job.status === "processing"));
