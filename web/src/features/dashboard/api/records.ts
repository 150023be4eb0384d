import { uuidText, z } from "../../../lib/schema";

const count = z.int();

const dashboardChangeSchema = z.object({
  id: uuidText,
  createdAt: z.string(),
  canonicalUrl: z.string(),
  companies: z.array(z.object({ id: uuidText, name: z.string() })),
  facets: z.array(z.enum(["text", "http_status", "final_url"])),
  kind: z.string(),
  title: z.nullable(z.string()),
  beforeText: z.nullable(z.string()),
  afterText: z.nullable(z.string()),
  beforeCapturedAt: z.string(),
  afterCapturedAt: z.string(),
  beforeHttpStatus: count,
  afterHttpStatus: count,
  beforeFinalUrl: z.string(),
  afterFinalUrl: z.string(),
});

const companyActivitySchema = z.object({
  id: uuidText,
  name: z.string(),
  hosts: z.array(z.string()),
  changes: count,
  latestKind: z.nullable(z.string()),
  trend: z.array(count),
});

/** The answer of GET /v1/dashboard. */
export const dashboardSummarySchema = z.object({
  generatedAt: z.string(),
  windowStart: z.string(),
  offsetMinutes: count,
  companies: z.object({ monitored: count, addedThisWeek: count }),
  pages: z.object({ monitored: count }),
  changes: z.object({ inWindow: count, inLast24Hours: count }),
  intelligence: z.object({ inWindow: count, inLast24Hours: count }),
  recentChanges: z.array(dashboardChangeSchema),
  companyActivity: z.array(companyActivitySchema),
  changeTypes: z.array(z.object({ kind: z.string(), count })),
  days: z.array(z.object({ date: z.string(), count })),
});

export type DashboardSummary = z.infer<typeof dashboardSummarySchema>;
export type DashboardChange = z.infer<typeof dashboardChangeSchema>;
export type CompanyActivity = z.infer<typeof companyActivitySchema>;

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
