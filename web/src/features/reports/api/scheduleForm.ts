import type { FormatOptions } from "./reportFormat";
import {
  SECTIONS,
  type DigestMember,
  type Frequency,
  type ReportDigest,
  type ReportRun,
  type ReportSchedule,
  type ReportSection,
  type ScheduleForm,
} from "./scheduleRecords";

export const TIME_ZONES = [
  "UTC",
  "America/New_York",
  "America/Chicago",
  "America/Denver",
  "America/Los_Angeles",
  "America/Sao_Paulo",
  "Europe/London",
  "Europe/Paris",
  "Asia/Tokyo",
  "Australia/Sydney",
] as const;

export const FREQUENCY_LABELS: Record<Frequency, string> = { daily: "Daily", weekly: "Weekly", monthly: "Monthly" };

export const SECTION_LABELS: Record<ReportSection, string> = {
  monitoring: "Monitoring activity",
  changes: "Changes",
  intelligence: "Intelligence",
  geographic: "Geographic Captures",
};

export const SCHEDULE_NAME_MAX = 120;

/** The browser's resolved time-zone name, or UTC when it gives none. */
export function browserTimeZone(): string {
  try {
    return Intl.DateTimeFormat().resolvedOptions().timeZone || "UTC";
  } catch {
    return "UTC";
  }
}

export function defaultScheduleForm(timeZone: string = browserTimeZone()): ScheduleForm {
  return {
    name: "Weekly report",
    frequency: "weekly",
    timeZone,
    companyIds: null,
    sections: [...SECTIONS],
    enabled: true,
    emailEnabled: false,
    emailMode: "meaningful",
    emailRecipientIds: null,
  };
}

/** The schedule's nine form members. */
export function formOfSchedule(schedule: ReportSchedule): ScheduleForm {
  return {
    name: schedule.name,
    frequency: schedule.frequency,
    timeZone: schedule.timeZone,
    companyIds: schedule.companyIds === null ? null : [...schedule.companyIds],
    sections: [...schedule.sections],
    enabled: schedule.enabled,
    emailEnabled: schedule.emailEnabled,
    emailMode: schedule.emailMode,
    emailRecipientIds: schedule.emailRecipientIds === null ? null : [...schedule.emailRecipientIds],
  };
}

/** The form's zone first, then every listed zone but that one. */
export function timeZoneChoices(formZone: string): string[] {
  return [formZone, ...TIME_ZONES.filter((zone) => zone !== formZone)];
}

/** Ticking "All companies" sets null; unticking keeps the first listed company alone (none: an empty list). */
export function withAllCompanies(form: ScheduleForm, all: boolean, companyIds: readonly string[]): ScheduleForm {
  if (all) return { ...form, companyIds: null };
  return { ...form, companyIds: companyIds.length === 0 ? [] : [companyIds[0]!] };
}

export function withCompany(form: ScheduleForm, id: string, ticked: boolean): ScheduleForm {
  const current = form.companyIds ?? [];
  const rest = current.filter((x) => x !== id);
  return { ...form, companyIds: ticked ? [...rest, id] : rest };
}

/** Sections always follow the table order, whatever the order of ticking. */
export function withSection(form: ScheduleForm, section: ReportSection, ticked: boolean): ScheduleForm {
  return {
    ...form,
    sections: SECTIONS.filter((s) => (s === section ? ticked : form.sections.includes(s))),
  };
}

/** Adds or removes a recipient; removing the last one sets null. */
export function withRecipient(form: ScheduleForm, id: string, ticked: boolean): ScheduleForm {
  const rest = (form.emailRecipientIds ?? []).filter((x) => x !== id);
  const next = ticked ? [...rest, id] : rest;
  return { ...form, emailRecipientIds: next.length === 0 ? null : next };
}

export const canSubmitSchedule = (form: ScheduleForm, saving: boolean) => !saving && form.sections.length > 0;

export function frequencyLabel(frequency: string): string {
  return Object.hasOwn(FREQUENCY_LABELS, frequency) ? FREQUENCY_LABELS[frequency as Frequency] : frequency;
}

export function runStatusLabel(status: ReportRun["status"] | string): string {
  if (status === "completed") return "Completed";
  if (status === "failed") return "Failed";
  if (status === "running") return "Generating";
  return "Pending";
}

/** "All companies", the one company's name ("1 company" when unknown), or "<n> companies". */
export function companiesSummary(companyIds: readonly string[] | null, companies: readonly { id: string; name: string }[]): string {
  if (companyIds === null || companyIds.length === 0) return "All companies";
  if (companyIds.length === 1) return companies.find((c) => c.id === companyIds[0])?.name ?? "1 company";
  return `${companyIds.length} companies`;
}

/** The next run in the user's locale and zone; "not scheduled" when none, the text when no date. */
export function nextRunText(nextRunAt: string | null, options: FormatOptions = {}): string {
  if (nextRunAt === null) return "not scheduled";
  const time = Date.parse(nextRunAt);
  if (Number.isNaN(time)) return nextRunAt;
  return new Intl.DateTimeFormat(options.locale, {
    month: "short",
    day: "numeric",
    year: "numeric",
    hour: "numeric",
    minute: "2-digit",
    timeZone: options.timeZone,
  }).format(time);
}

export function emailSummary(schedule: ReportSchedule, members: readonly DigestMember[]): string {
  if (!schedule.emailEnabled) return "Email off";
  const ids = schedule.emailRecipientIds ?? [];
  const emails = ids.flatMap((id) => members.filter((m) => m.id === id).map((m) => m.email));
  const recipients = emails.length > 0 ? emails.join(", ") : ids.length === 1 ? "1 recipient" : `${ids.length} recipients`;
  const mode = schedule.emailMode === "always" ? "always sends" : "meaningful changes only";
  return `Email on · ${recipients} · ${mode}${schedule.viewerOptedOut ? " · you opted out" : ""}`;
}

/** The delivery line of a generated report's digest, or null when the run has none. */
export function digestLine(digest: ReportDigest | null): string | null {
  if (digest === null) return null;
  const sent = digest.pending + digest.accepted + digest.confirmed + digest.failed;
  if (digest.quiet && sent === 0 && digest.skipped > 0) return "Email not sent — no meaningful changes";
  if (sent + digest.skipped === 0) return "Email off for this report";
  const parts: [number, string][] = [
    [digest.confirmed, "delivered"],
    [digest.accepted, "accepted by the provider"],
    [digest.pending, "queued"],
    [digest.failed, "failed"],
    [digest.skipped, "skipped"],
  ];
  return `Email: ${parts
    .filter(([n]) => n !== 0)
    .map(([n, word]) => `${n} ${word}`)
    .join(", ")}`;
}

/** "<changes> changes · <findings> findings · <captures> geographic", the error, or the waiting line. */
export function runSummaryLine(run: ReportRun): string {
  if (run.summary !== null) {
    const s = run.summary;
    return `${s.changesDetected} changes · ${s.intelligenceEvents} findings · ${s.geographicCaptures} geographic`;
  }
  return run.errorMessage ?? "Waiting for generation.";
}
