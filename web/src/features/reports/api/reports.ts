import { callService } from "../../../lib/api";
import { periodReportSchema, type PeriodReport } from "./records";

export const REPORT_LOAD_FAILED = "The report could not be loaded.";
export const EXPORT_FAILED = "The export could not be downloaded.";
export const REPORT_CSV_NAME = "quorvane-report.csv";

/** The report at a path built by `reportPath`. */
export function fetchReport(path: string, signal: AbortSignal): Promise<PeriodReport> {
  return callService(path, periodReportSchema, { signal, headers: { accept: "application/json" }, fallback: REPORT_LOAD_FAILED });
}
