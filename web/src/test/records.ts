import type { DashboardView } from "../features/dashboard/api/records";

export const EMPTY_DASHBOARD_VIEW: DashboardView = {
  rangeLabel: "Last 7 days",
  context: "What changed across the companies and pages you monitor.",
  metrics: [],
  changes: [],
  companies: [],
  companiesMonitored: 0,
  changeTypes: [],
  activity: [],
  dailyCounts: [],
};
