import { afterAll, beforeAll, describe, expect, it } from "vitest";
import { initialReportQuery, isReportRangeValid, localDateDaysBack, reportPath, type ReportQuery } from "./reportQuery";

const zone = process.env.TZ;
beforeAll(() => {
  process.env.TZ = "America/New_York";
});
afterAll(() => {
  if (zone === undefined) delete process.env.TZ;
  else process.env.TZ = zone;
});

// The browser's offset at an instant, as the page sends it (UTC minus local time).
const offsetAt = (iso: string) => new Date(iso).getTimezoneOffset();

describe("default dates", () => {
  it.each([
    // 22:30 on Tuesday March 11 2025 in New York is already March 12 in UTC.
    { now: "2025-03-12T02:30:00Z", from: "2025-03-05", to: "2025-03-11" },
    // Six days back crosses the spring-forward night of March 9.
    { now: "2025-03-12T04:30:00Z", from: "2025-03-06", to: "2025-03-12" },
    { now: "2025-01-01T04:59:00Z", from: "2024-12-25", to: "2024-12-31" },
  ])("at $now the week runs $from to $to", ({ now, from, to }) => {
    const query = initialReportQuery(Date.parse(now), offsetAt(now));
    expect(query).toEqual({ preset: 7, from, to, companyId: "" });
  });

  it("writes four-digit years and two-digit months and days", () => {
    expect(localDateDaysBack(0, Date.UTC(812, 0, 3, 12), 0)).toBe("0812-01-03");
    expect(localDateDaysBack(1, Date.UTC(2025, 0, 1, 0, 30), -60)).toBe("2024-12-31");
  });
});

describe("range check and request path", () => {
  const base: ReportQuery = { preset: 7, from: "2025-03-01", to: "2025-03-07", companyId: "" };

  it.each<[string, Partial<ReportQuery>, string | null]>([
    ["7 days", {}, "/v1/reports?offsetMinutes=300&preset=7"],
    ["30 days of one company", { preset: 30, companyId: "c1 & co" }, "/v1/reports?offsetMinutes=300&preset=30&companyId=c1+%26+co"],
    ["90 days ignores the dates", { preset: 90, from: "", to: "x" }, "/v1/reports?offsetMinutes=300&preset=90"],
    ["a custom range", { preset: "custom" }, "/v1/reports?offsetMinutes=300&from=2025-03-01&to=2025-03-07"],
    ["a custom single day", { preset: "custom", from: "2025-03-07" }, "/v1/reports?offsetMinutes=300&from=2025-03-07&to=2025-03-07"],
    ["a start one day after the end", { preset: "custom", from: "2025-03-08" }, null],
    ["an empty start", { preset: "custom", from: "" }, null],
    ["an empty end", { preset: "custom", to: "" }, null],
  ])("%s", (_, fields, path) => {
    const query = { ...base, ...fields };
    expect(isReportRangeValid(query)).toBe(path !== null);
    if (path !== null) {
      expect(reportPath(query, 300)).toBe(path);
      expect(reportPath(query, 300, "csv")).toBe(`${path}&format=csv`);
    }
  });

  it("sends a negative offset east of UTC", () => {
    expect(reportPath(base, -60)).toBe("/v1/reports?offsetMinutes=-60&preset=7");
  });
});
