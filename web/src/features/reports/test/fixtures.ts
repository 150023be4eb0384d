import type { PeriodReport } from "../api/records";
import type { ReportRun, ReportSchedule } from "../api/scheduleRecords";

export const COMPANY_A = { id: "6a0c1b2d-3e4f-4a5b-8c6d-7e8f9a0b1c2d", name: "Northwind" };
export const COMPANY_B = { id: "7b1d2c3e-4f50-4b6c-9d7e-8f9a0b1c2d3e", name: "Lumen" };
export const CHANGE_ID = "3f2b9c1e-8a47-4d2b-9e1f-0c6a5b7d8e91";
export const CAPTURE_ID = "9a8b7c6d-5e4f-4a3b-8c2d-1e0f9a8b7c6d";

export const companyRecord = (company: { id: string; name: string }) => ({
  ...company,
  archivedAt: null,
  createdAt: "2025-01-01T00:00:00Z",
  updatedAt: "2025-01-01T00:00:00Z",
});

const finding = (id: string, importance: string, title: string) => ({
  id,
  category: "pricing",
  importance,
  title,
  summary: `${title} summary`,
  analysis: `${title} analysis`,
  confidence: "high",
  deterministic: importance !== "interesting",
});

export function report(fields: Partial<PeriodReport> = {}): PeriodReport {
  return {
    generatedAt: "2025-03-10T15:00:00Z",
    periodLabel: "Mar 4 to Mar 10, 2025",
    rangeStart: "2025-03-04T00:00:00Z",
    rangeEnd: "2025-03-11T00:00:00Z",
    offsetMinutes: 0,
    company: null,
    retentionDays: 365,
    summary: {
      pagesMonitored: 12,
      checksPerformed: 2016,
      failedChecks: 0,
      changesDetected: 1,
      intelligenceEvents: 1,
      geographicCaptures: 1,
    },
    days: [
      { date: "2025-03-04", checks: 288, changes: 0 },
      { date: "2025-03-05", checks: 1234, changes: 1 },
    ],
    changes: [
      {
        id: CHANGE_ID,
        createdAt: "2025-03-05T10:00:00Z",
        canonicalUrl: "https://northwind.example/pricing",
        companies: [COMPANY_A],
        facets: ["http_status", "text"],
        category: "pricing",
        importance: "important",
        title: "Prices raised",
        findings: [
          finding("11111111-1111-4111-8111-111111111111", "interesting", "Interesting one"),
          finding("22222222-2222-4222-8222-222222222222", "critical", "Critical one"),
          finding("33333333-3333-4333-8333-333333333333", "legal", "Other one"),
        ],
        beforeObservationId: "o1",
        afterObservationId: "o2",
        beforeHttpStatus: 200,
        afterHttpStatus: 404,
        evidenceAvailable: true,
      },
    ],
    intelligence: [
      {
        ...finding("44444444-4444-4444-8444-444444444444", "critical", "Feed finding"),
        createdAt: "2025-03-05T11:00:00Z",
        changeId: CHANGE_ID,
        canonicalUrl: "https://northwind.example/pricing",
        companies: [COMPANY_A],
      },
    ],
    geographic: [
      {
        id: CAPTURE_ID,
        createdAt: "2025-03-06T08:00:00Z",
        capturedAt: null,
        url: "https://northwind.example/pricing",
        country: "FR",
        observedCountry: "DE",
        status: "completed",
        message: null,
        companyName: "Northwind",
        evidenceAvailable: true,
      },
    ],
    truncation: { changes: false, intelligence: false, geographic: false, limit: 100 },
    ...fields,
  };
}

export function schedule(fields: Partial<ReportSchedule> = {}): ReportSchedule {
  return {
    id: "55555555-5555-4555-8555-555555555555",
    name: "Weekly report",
    frequency: "weekly",
    timeZone: "Europe/Paris",
    companyIds: null,
    sections: ["monitoring", "changes", "intelligence", "geographic"],
    enabled: true,
    emailEnabled: true,
    emailMode: "meaningful",
    emailRecipientIds: null,
    viewerOptedOut: false,
    nextRunAt: null,
    lastStartedAt: null,
    lastCompletedAt: null,
    lastError: null,
    createdAt: "2025-01-01T00:00:00Z",
    updatedAt: "2025-01-01T00:00:00Z",
    ...fields,
  };
}

export function run(fields: Partial<ReportRun> = {}): ReportRun {
  return {
    id: "66666666-6666-4666-8666-666666666666",
    scheduleId: "55555555-5555-4555-8555-555555555555",
    status: "completed",
    frequency: "weekly",
    timeZone: "Europe/Paris",
    periodStart: "2025-03-02T23:00:00Z",
    periodEnd: "2025-03-09T23:00:00Z",
    periodLabel: "Week of Mar 3",
    companyIds: null,
    sections: ["changes"],
    summary: { pagesMonitored: 1, checksPerformed: 2, failedChecks: 0, changesDetected: 3, intelligenceEvents: 4, geographicCaptures: 5 },
    errorMessage: null,
    attempts: 1,
    emailDigestReady: true,
    digest: null,
    startedAt: null,
    completedAt: null,
    createdAt: "2025-03-10T00:00:00Z",
    documentAvailable: true,
    ...fields,
  };
}
