import { callService, withQuery } from "../../../lib/api";
import { offsetMinutes } from "../../../lib/format";
import { dashboardSummarySchema, type DashboardSummary } from "./records";

export const DASHBOARD_LOAD_FAILED = "The dashboard could not be loaded.";

/** The seven-day summary, counted in the user's calendar days. */
export function fetchDashboard(signal: AbortSignal): Promise<DashboardSummary> {
  return callService(withQuery("/v1/dashboard", { offsetMinutes: offsetMinutes() }), dashboardSummarySchema, {
    signal,
    fallback: DASHBOARD_LOAD_FAILED,
  });
}
