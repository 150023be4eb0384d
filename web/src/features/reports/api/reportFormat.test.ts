import { describe, expect, it } from "vitest";
import { chartDayLabelled, chartShown, countryName, reportChartDate, reportNumber, reportTableDate, reportTimestamp } from "./reportFormat";

describe("report numbers and dates", () => {
  it.each([
    [0, "0"],
    [1234, "1,234"],
    [1234567.5, "1,234,567.5"],
  ])("number %d", (value, text) => {
    expect(reportNumber(value)).toBe(text);
  });

  it.each([
    ["2025-01-05", "Jan 5, 2025", "Jan 5"],
    ["2024-02-29", "Feb 29, 2024", "Feb 29"],
    ["2025-02-30", "2025-02-30", "2025-02-30"],
    ["2025-01", "2025-01", "2025-01"],
    ["2025-00-05", "2025-00-05", "2025-00-05"],
    ["soon", "soon", "soon"],
  ])("day %s", (date, table, chart) => {
    expect([reportTableDate(date), reportChartDate(date)]).toEqual([table, chart]);
  });

  it.each([
    ["2025-03-09T06:30:00Z", { locale: "en-US", timeZone: "America/New_York" }, "Mar 9, 2025, 1:30 AM"],
    ["2025-03-09T07:30:00Z", { locale: "en-US", timeZone: "America/New_York" }, "Mar 9, 2025, 3:30 AM"],
    ["2025-03-09T07:30:00Z", { locale: "en-GB", timeZone: "Europe/London" }, "9 Mar 2025, 7:30"],
    ["not a time", { locale: "en-US", timeZone: "UTC" }, "not a time"],
  ])("timestamp %s", (text, options, expected) => {
    expect(reportTimestamp(text, options)).toBe(expected);
  });
});

describe("chart labels", () => {
  const labelled = (days: number) => Array.from({ length: days }, (_, i) => i).filter((i) => chartDayLabelled(i, days));

  it.each([
    [14, Array.from({ length: 14 }, (_, i) => i)],
    [15, [0, 7, 14]],
    [30, [0, 7, 14, 21, 28, 29]],
    [31, [0, 7, 14, 21, 28, 30]],
  ])("%d days label %j", (days, indexes) => {
    expect(labelled(days)).toEqual(indexes);
  });

  it.each([
    [0, false],
    [1, true],
    [31, true],
    [32, false],
  ])("%d days draw the chart: %s", (days, shown) => {
    expect(chartShown(days)).toBe(shown);
  });
});

describe("country names", () => {
  it.each([
    ["DE", "Germany"],
    ["JP", "Japan"],
    ["XZ", "XZ"],
    ["not-a-code!", "not-a-code!"],
  ])("%s", (code, name) => {
    expect(countryName(code)).toBe(name);
  });
});
