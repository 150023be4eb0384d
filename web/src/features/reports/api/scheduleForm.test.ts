import { afterAll, beforeAll, describe, expect, it } from "vitest";
import {
  browserTimeZone,
  canSubmitSchedule,
  companiesSummary,
  defaultScheduleForm,
  digestLine,
  emailSummary,
  frequencyLabel,
  nextRunText,
  runStatusLabel,
  timeZoneChoices,
  TIME_ZONES,
  withAllCompanies,
  withCompany,
  withRecipient,
  withSection,
} from "./scheduleForm";
import type { ReportDigest, ReportSchedule } from "./scheduleRecords";

const A = "11111111-1111-4111-8111-111111111111";
const B = "22222222-2222-4222-8222-222222222222";
const C = "33333333-3333-4333-8333-333333333333";

describe("the form in the browser's time zone", () => {
  const zone = process.env.TZ;
  beforeAll(() => {
    process.env.TZ = "Asia/Kolkata";
  });
  afterAll(() => {
    if (zone === undefined) delete process.env.TZ;
    else process.env.TZ = zone;
  });

  it("starts in the browser's zone and offers it first, then the ten listed zones", () => {
    const form = defaultScheduleForm();
    expect(["Asia/Kolkata", "Asia/Calcutta"]).toContain(form.timeZone);
    expect(form).toMatchObject({ name: "Weekly report", frequency: "weekly", companyIds: null, enabled: true, emailEnabled: false, emailMode: "meaningful", emailRecipientIds: null });
    expect(form.sections).toEqual(["monitoring", "changes", "intelligence", "geographic"]);
    expect(timeZoneChoices(form.timeZone)).toEqual([form.timeZone, ...TIME_ZONES]);
    expect(browserTimeZone()).toBe(form.timeZone);
  });

  it("choosing a listed zone drops the unlisted one", () => {
    expect(timeZoneChoices("UTC")).toEqual([...TIME_ZONES]);
    expect(timeZoneChoices("Europe/Paris")[0]).toBe("Europe/Paris");
    expect(timeZoneChoices("Europe/Paris")).toHaveLength(10);
  });
});

describe("form rules", () => {
  const form = defaultScheduleForm("UTC");

  it.each<[string, () => unknown, unknown]>([
    ["unticking all companies keeps the first", () => withAllCompanies(form, false, [A, B]).companyIds, [A]],
    ["unticking all companies with none listed gives an empty list", () => withAllCompanies(form, false, []).companyIds, []],
    ["ticking all companies gives null", () => withAllCompanies({ ...form, companyIds: [A] }, true, [A]).companyIds, null],
    ["an added company goes to the end", () => withCompany({ ...form, companyIds: [B] }, A, true).companyIds, [B, A]],
    ["removing the last company leaves an empty list", () => withCompany({ ...form, companyIds: [A] }, A, false).companyIds, []],
    ["sections follow the table order", () => withSection({ ...form, sections: ["intelligence"] }, "monitoring", true).sections, ["monitoring", "intelligence"]],
    ["a section is removed", () => withSection(form, "changes", false).sections, ["monitoring", "intelligence", "geographic"]],
    ["a recipient is added", () => withRecipient({ ...form, emailRecipientIds: [B] }, A, true).emailRecipientIds, [B, A]],
    ["removing the last recipient gives null", () => withRecipient({ ...form, emailRecipientIds: [A] }, A, false).emailRecipientIds, null],
  ])("%s", (_, run, expected) => {
    expect(run()).toEqual(expected);
  });

  it.each([
    [form.sections, false, true],
    [form.sections, true, false],
    [[], false, false],
  ] as const)("sections %j saving %s: submit %s", (sections, saving, enabled) => {
    expect(canSubmitSchedule({ ...form, sections: [...sections] }, saving)).toBe(enabled);
  });
});

describe("schedule and run texts", () => {
  const companies = [
    { id: A, name: "Northwind" },
    { id: B, name: "Sable" },
  ];
  const members = [
    { id: A, email: "ana@example.test" },
    { id: B, email: "tomas@example.test" },
  ];
  const schedule = (fields: Partial<ReportSchedule>): ReportSchedule => ({
    id: C,
    name: "Weekly report",
    frequency: "weekly",
    timeZone: "UTC",
    companyIds: null,
    sections: ["changes"],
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
  });

  it.each<[string[] | null, string]>([
    [null, "All companies"],
    [[], "All companies"],
    [[B], "Sable"],
    [[C], "1 company"],
    [[A, B, C], "3 companies"],
  ])("companies %j", (ids, text) => {
    expect(companiesSummary(ids, companies)).toBe(text);
  });

  it.each<[Partial<ReportSchedule>, string]>([
    [{ emailEnabled: false }, "Email off"],
    [{}, "Email on · 0 recipients · meaningful changes only"],
    [{ emailRecipientIds: [C] }, "Email on · 1 recipient · meaningful changes only"],
    [{ emailRecipientIds: [C, "44444444-4444-4444-8444-444444444444"] }, "Email on · 2 recipients · meaningful changes only"],
    [{ emailRecipientIds: [C, B, A], emailMode: "always" }, "Email on · tomas@example.test, ana@example.test · always sends"],
    [{ emailRecipientIds: [A], viewerOptedOut: true }, "Email on · ana@example.test · meaningful changes only · you opted out"],
  ])("e-mail summary %j", (fields, text) => {
    expect(emailSummary(schedule(fields), members)).toBe(text);
  });

  it.each<[ReportDigest | null, string | null]>([
    [null, null],
    [{ pending: 0, accepted: 0, confirmed: 0, failed: 0, skipped: 3, quiet: true }, "Email not sent — no meaningful changes"],
    [{ pending: 0, accepted: 0, confirmed: 0, failed: 0, skipped: 0, quiet: true }, "Email off for this report"],
    [{ pending: 0, accepted: 0, confirmed: 2, failed: 1, skipped: 0, quiet: false }, "Email: 2 delivered, 1 failed"],
    [{ pending: 1, accepted: 4, confirmed: 0, failed: 0, skipped: 2, quiet: true }, "Email: 4 accepted by the provider, 1 queued, 2 skipped"],
    [{ pending: 0, accepted: 0, confirmed: 0, failed: 0, skipped: 3, quiet: false }, "Email: 3 skipped"],
  ])("digest %j", (digest, line) => {
    expect(digestLine(digest)).toBe(line);
  });

  it.each([
    [null, "not scheduled"],
    ["whenever", "whenever"],
    ["2025-03-10T14:05:00Z", "Mar 10, 2025, 3:05 PM"],
  ])("next run %s", (nextRunAt, text) => {
    expect(nextRunText(nextRunAt, { locale: "en-US", timeZone: "Europe/Paris" })).toBe(text);
  });

  it.each([
    ["completed", "Completed"],
    ["failed", "Failed"],
    ["running", "Generating"],
    ["pending", "Pending"],
    ["queued", "Pending"],
  ])("status %s", (status, label) => {
    expect(runStatusLabel(status)).toBe(label);
  });

  it.each([
    ["monthly", "Monthly"],
    ["hourly", "hourly"],
    ["toString", "toString"],
  ])("frequency %s", (frequency, label) => {
    expect(frequencyLabel(frequency)).toBe(label);
  });
});
