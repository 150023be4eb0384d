// The Reports screen's selection and the request path it turns into.

export type ReportPreset = 7 | 30 | 90 | "custom";

export const REPORT_PRESETS: readonly ReportPreset[] = [7, 30, 90, "custom"];

export interface ReportQuery {
  preset: ReportPreset;
  /** YYYY-MM-DD, used only with the custom preset. */
  from: string;
  to: string;
  /** Empty for all companies. */
  companyId: string;
}

const DAY_MS = 86_400_000;
const pad = (n: number, width: number) => String(n).padStart(width, "0");

/**
 * The local calendar date n days back, written YYYY-MM-DD: the UTC date of the instant shifted by
 * the offset (UTC minus local time, in minutes) and by whole days.
 */
export function localDateDaysBack(n: number, now: number, offsetMinutes: number): string {
  const shifted = new Date(now - offsetMinutes * 60_000 - n * DAY_MS);
  return `${pad(shifted.getUTCFullYear(), 4)}-${pad(shifted.getUTCMonth() + 1, 2)}-${pad(shifted.getUTCDate(), 2)}`;
}

/** Seven days, all companies; the custom dates start at six days ago and today. */
export function initialReportQuery(now: number, offsetMinutes: number): ReportQuery {
  return {
    preset: 7,
    from: localDateDaysBack(6, now, offsetMinutes),
    to: localDateDaysBack(0, now, offsetMinutes),
    companyId: "",
  };
}

/** A preset is always valid; a custom range needs both dates and a start not after the end. */
export function isReportRangeValid(query: ReportQuery): boolean {
  if (query.preset !== "custom") return true;
  return query.from !== "" && query.to !== "" && query.from <= query.to;
}

export const INVALID_RANGE = "The start date is after the end date.";

/** GET /v1/reports with offsetMinutes, then preset or from and to, then companyId; csv adds the format. */
export function reportPath(query: ReportQuery, offsetMinutes: number, format?: "csv"): string {
  const params = new URLSearchParams();
  params.set("offsetMinutes", String(offsetMinutes));
  if (query.preset === "custom") {
    params.set("from", query.from);
    params.set("to", query.to);
  } else {
    params.set("preset", String(query.preset));
  }
  if (query.companyId !== "") params.set("companyId", query.companyId);
  const path = `/v1/reports?${params.toString()}`;
  return format === "csv" ? `${path}&format=csv` : path;
}
