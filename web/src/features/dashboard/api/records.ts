// The dashboard's own view of one summary answer: every text already formatted, so a cached
// view shows exactly as it did when it was built.

export interface DashboardMetric {
  id: "companies" | "pages" | "changes" | "intelligence";
  label: string;
  value: string;
  delta: string;
  note: string;
}

export interface DashboardChangeRow {
  id: string;
  company: string;
  kind: string;
  kindLabel: string;
  ago: string;
  title: string;
  path: string;
  before: string;
  after: string;
}

export interface DashboardCompanyRow {
  id: string;
  name: string;
  domain: string;
  changes: number;
  latestKind: string;
  trend: number[];
}

export interface DashboardChangeType {
  kind: string;
  label: string;
  count: number;
}

export interface DashboardActivity {
  id: string;
  ago: string;
  kind: string;
  text: string;
}

export interface DashboardDayCount {
  label: string;
  count: number;
}

export interface DashboardView {
  rangeLabel: string;
  context: string;
  metrics: DashboardMetric[];
  changes: DashboardChangeRow[];
  companies: DashboardCompanyRow[];
  companiesMonitored: number;
  changeTypes: DashboardChangeType[];
  activity: DashboardActivity[];
  dailyCounts: DashboardDayCount[];
}
