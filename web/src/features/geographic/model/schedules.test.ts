import { describe, expect, it } from "vitest";
import type { GeographicSchedule } from "../api/geographic";
import { captureRunning, formInterval, intervalLabel, intervalOptions, keptCountry, scheduleToSave } from "./schedules";

const schedule = (fields: Partial<GeographicSchedule>): GeographicSchedule => ({
  id: "s",
  monitorId: "m",
  country: "FR",
  intervalMs: 21600000,
  enabled: true,
  nextRunAt: null,
  lastEnqueuedAt: null,
  lastCompletedAt: null,
  ...fields,
});

describe("intervalLabel", () => {
  it.each([
    [21600000, "Every 6 hours"],
    [3600000, "Every hour"],
    [5400000, "Every 1.5 hours"],
    [7200000, "Every 2 hours"],
    [null, "On demand only"],
    [0, "On demand only"],
  ])("%s", (value, label) => {
    expect(intervalLabel(value)).toBe(label);
  });
});

it.each([
  ["kept while offered", "FR", [{ code: "DE" }, { code: "FR" }], "FR"],
  ["first offered when gone", "JP", [{ code: "DE" }, { code: "FR" }], "DE"],
  ["first offered when none chosen", "", [{ code: "DE" }], "DE"],
  ["empty when nothing is offered", "FR", [], ""],
])("keptCountry: %s", (_, choice, offered, expected) => {
  expect(keptCountry(choice, offered)).toBe(expected);
});

describe("the schedule form does not quietly change a schedule", () => {
  const schedules = [schedule({ country: "FR", intervalMs: 5400000, enabled: false })];
  it.each([
    ["a configured country shows its own interval", "FR", null, 5400000],
    ["a new country starts at 12 hours", "DE", null, 43200000],
    ["the user's pick for this country wins", "FR", { country: "FR", intervalMs: 3600000 }, 3600000],
    ["a pick for another country does not carry over", "DE", { country: "FR", intervalMs: 3600000 }, 43200000],
  ])("%s", (_, country, picked, expected) => {
    expect(formInterval(schedules, country, picked)).toBe(expected);
  });

  it("offers an interval outside the list while it is the current one", () => {
    expect(intervalOptions(5400000).map((o) => o.label)).toEqual([
      "Every 6 hours",
      "Every 12 hours",
      "Every 24 hours",
      "Every hour",
      "Every 1.5 hours",
    ]);
    expect(intervalOptions(43200000)).toHaveLength(4);
  });

  it.each([
    ["a paused schedule stays paused", "FR", false],
    ["a new schedule starts enabled", "DE", true],
  ])("%s", (_, country, enabled) => {
    expect(scheduleToSave(schedules, "m", country, 3600000)).toEqual({ monitorId: "m", country, intervalMs: 3600000, enabled });
  });
});

it("a queued or processing job of a country blocks its capture", () => {
  const job = (country: string, status: string) => ({ country, status }) as never;
  expect(captureRunning([job("FR", "queued"), job("DE", "failed")], "FR")).toBe(true);
  expect(captureRunning([job("FR", "processing")], "FR")).toBe(true);
  expect(captureRunning([job("FR", "completed"), job("DE", "queued")], "FR")).toBe(false);
});
