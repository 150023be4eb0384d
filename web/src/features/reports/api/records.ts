import { uuidText, z } from "../../../lib/schema";

const uuid = uuidText;
const companyRef = z.object({ id: uuid, name: z.string() });

/** The six counts of a report, also carried by generated reports. */
export const reportSummarySchema = z.object({
  pagesMonitored: z.number(),
  checksPerformed: z.number(),
  failedChecks: z.number(),
  changesDetected: z.number(),
  intelligenceEvents: z.number(),
  geographicCaptures: z.number(),
});

const reportFindingSchema = z.object({
  id: uuid,
  category: z.string(),
  importance: z.string(),
  title: z.string(),
  summary: z.string(),
  analysis: z.string(),
  confidence: z.string(),
  deterministic: z.boolean(),
});

const reportChangeSchema = z.object({
  id: uuid,
  createdAt: z.string(),
  canonicalUrl: z.string(),
  companies: z.array(companyRef),
  facets: z.array(z.enum(["text", "http_status", "final_url"])),
  category: z.nullable(z.string()),
  importance: z.nullable(z.string()),
  title: z.nullable(z.string()),
  findings: z.array(reportFindingSchema),
  beforeObservationId: z.string(),
  afterObservationId: z.string(),
  beforeHttpStatus: z.number(),
  afterHttpStatus: z.number(),
  evidenceAvailable: z.boolean(),
});

const reportIntelligenceSchema = z.object({
  id: uuid,
  createdAt: z.string(),
  changeId: uuid,
  canonicalUrl: z.string(),
  companies: z.array(companyRef),
  category: z.string(),
  importance: z.string(),
  title: z.string(),
  summary: z.string(),
  analysis: z.string(),
  confidence: z.string(),
  deterministic: z.boolean(),
});

const reportCaptureSchema = z.object({
  id: uuid,
  createdAt: z.string(),
  capturedAt: z.nullable(z.string()),
  url: z.string(),
  country: z.string(),
  observedCountry: z.nullable(z.string()),
  status: z.string(),
  message: z.nullable(z.string()),
  companyName: z.nullable(z.string()),
  evidenceAvailable: z.boolean(),
});

/** A monitoring report of one period, as GET /v1/reports answers it. */
export const periodReportSchema = z.object({
  generatedAt: z.string(),
  periodLabel: z.string(),
  rangeStart: z.string(),
  rangeEnd: z.string(),
  offsetMinutes: z.number(),
  company: z.nullable(companyRef),
  retentionDays: z.nullable(z.number()),
  summary: reportSummarySchema,
  days: z.array(z.object({ date: z.string(), checks: z.number(), changes: z.number() })),
  changes: z.array(reportChangeSchema),
  intelligence: z.array(reportIntelligenceSchema),
  geographic: z.array(reportCaptureSchema),
  truncation: z.object({
    changes: z.boolean(),
    intelligence: z.boolean(),
    geographic: z.boolean(),
    limit: z.number(),
  }),
});

export type PeriodReport = z.infer<typeof periodReportSchema>;
export type ReportSummary = z.infer<typeof reportSummarySchema>;
export type ReportChange = z.infer<typeof reportChangeSchema>;
export type ReportFinding = z.infer<typeof reportFindingSchema>;
export type ReportIntelligence = z.infer<typeof reportIntelligenceSchema>;
export type ReportCapture = z.infer<typeof reportCaptureSchema>;
export type ReportDay = PeriodReport["days"][number];
