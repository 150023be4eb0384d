import { uuidText, z } from "../../../lib/schema";
import { periodReportSchema, reportSummarySchema } from "./records";

const uuid = uuidText;

export const FREQUENCIES = ["daily", "weekly", "monthly"] as const;
export const SECTIONS = ["monitoring", "changes", "intelligence", "geographic"] as const;
export const EMAIL_MODES = ["meaningful", "always"] as const;

export type Frequency = (typeof FREQUENCIES)[number];
export type ReportSection = (typeof SECTIONS)[number];
export type EmailMode = (typeof EMAIL_MODES)[number];

const frequency = z.enum(FREQUENCIES);
const sections = z.array(z.enum(SECTIONS));

export const reportScheduleSchema = z.object({
  id: uuid,
  name: z.string(),
  frequency,
  timeZone: z.string(),
  companyIds: z.nullable(z.array(uuid)),
  sections,
  enabled: z.boolean(),
  emailEnabled: z.boolean(),
  emailMode: z.enum(EMAIL_MODES),
  emailRecipientIds: z.nullable(z.array(uuid)),
  viewerOptedOut: z.boolean(),
  nextRunAt: z.nullable(z.string()),
  lastStartedAt: z.nullable(z.string()),
  lastCompletedAt: z.nullable(z.string()),
  lastError: z.nullable(z.string()),
  createdAt: z.string(),
  updatedAt: z.string(),
});

export const digestMemberSchema = z.object({ id: uuid, email: z.string() });

export const schedulesAnswerSchema = z.object({
  schedules: z.array(reportScheduleSchema),
  canManage: z.boolean(),
  digestMembers: z.array(digestMemberSchema),
});

export const reportDigestSchema = z.object({
  pending: z.number(),
  accepted: z.number(),
  confirmed: z.number(),
  failed: z.number(),
  skipped: z.number(),
  quiet: z.boolean(),
});

export const reportRunSchema = z.object({
  id: uuid,
  scheduleId: z.nullable(uuid),
  status: z.enum(["pending", "running", "completed", "failed"]),
  frequency,
  timeZone: z.string(),
  periodStart: z.string(),
  periodEnd: z.string(),
  periodLabel: z.string(),
  companyIds: z.nullable(z.array(uuid)),
  sections,
  summary: z.nullable(reportSummarySchema),
  errorMessage: z.nullable(z.string()),
  attempts: z.number(),
  emailDigestReady: z.boolean(),
  digest: z.nullable(reportDigestSchema),
  startedAt: z.nullable(z.string()),
  completedAt: z.nullable(z.string()),
  createdAt: z.string(),
  documentAvailable: z.boolean(),
  document: z.optional(z.nullable(periodReportSchema)),
});

export const reportRunsAnswerSchema = z.object({ runs: z.array(reportRunSchema) });

export type ReportSchedule = z.infer<typeof reportScheduleSchema>;
export type DigestMember = z.infer<typeof digestMemberSchema>;
export type SchedulesAnswer = z.infer<typeof schedulesAnswerSchema>;
export type ReportDigest = z.infer<typeof reportDigestSchema>;
export type ReportRun = z.infer<typeof reportRunSchema>;

/** The editor's value and the body of create and edit. */
export interface ScheduleForm {
  name: string;
  frequency: Frequency;
  timeZone: string;
  companyIds: string[] | null;
  sections: ReportSection[];
  enabled: boolean;
  emailEnabled: boolean;
  emailMode: EmailMode;
  emailRecipientIds: string[] | null;
}
