import { describe, expect, it, vi } from "vitest";
import { formatDateTime, formatMediumDate, hostAndPath, offsetMinutes, relativeTime, timeLabel } from "./format";

const NOW = Date.parse("2026-03-10T12:00:00Z");
const ago = (seconds: number) => new Date(NOW - seconds * 1000).toISOString();

describe("relativeTime", () => {
  it.each([
    [29, "just now"],
    [30, "1m ago"],
    [59 * 60 + 29, "59m ago"],
    [59 * 60 + 30, "1h ago"],
    [89 * 60, "1h ago"],
    [90 * 60, "2h ago"],
    [23 * 3600 + 29 * 60, "23h ago"],
    [23 * 3600 + 30 * 60, "1d ago"],
    [36 * 3600, "2d ago"],
    [-3600, "just now"],
  ])("%i seconds ago reads %j", (seconds, text) => {
    expect(relativeTime(ago(seconds), NOW)).toBe(text);
  });

  it("says so when the timestamp does not parse", () => {
    expect(relativeTime("yesterday-ish", NOW)).toBe("time unavailable");
  });
});

describe("hostAndPath", () => {
  it.each([
    ["https://example.com/", "example.com"],
    ["https://example.com", "example.com"],
    ["https://Example.com:8443/pricing?x=1#top", "example.com:8443/pricing"],
    ["http://example.com/a/b/", "example.com/a/b/"],
    ["not a url", "not a url"],
  ])("%j reads %j", (url, text) => {
    expect(hostAndPath(url)).toBe(text);
  });
});

describe("formatMediumDate", () => {
  it("returns a text that is not a date unchanged", () => {
    expect(formatMediumDate("soon")).toBe("soon");
  });

  it("formats a timestamp without its time", () => {
    const text = formatMediumDate("2026-03-10T12:00:00Z");
    expect(text).toMatch(/2026/);
    expect(text).not.toMatch(/12:00/);
  });
});

describe("formatDateTime", () => {
  it("writes the medium date with the short time", () => {
    const stamp = "2026-03-10T12:34:00Z";
    const expected = new Intl.DateTimeFormat(undefined, { dateStyle: "medium", timeStyle: "short" }).format(Date.parse(stamp));
    expect(formatDateTime(stamp)).toBe(expected);
    expect(formatDateTime(stamp)).not.toBe(formatMediumDate(stamp));
  });

  it("returns a text that is not a date unchanged", () => {
    expect(formatDateTime("later")).toBe("later");
  });
});

describe("timeLabel", () => {
  const stamp = "2026-03-10T12:34:56+01:00";
  const written = new Intl.DateTimeFormat(undefined, { month: "short", day: "numeric", hour: "numeric", minute: "2-digit" }).format(
    Date.parse(stamp),
  );

  it.each([
    [null, { text: "Not yet", dateTime: null }],
    [undefined, { text: "Not yet", dateTime: null }],
    ["not a date", { text: "Unavailable", dateTime: null }],
    [stamp, { text: written, dateTime: "2026-03-10T11:34:56.000Z" }],
  ])("%j", (date, expected) => {
    expect(timeLabel(date, "Not yet")).toEqual(expected);
  });
});

describe("offsetMinutes", () => {
  it.each([
    [300, 300],
    [-60, -60],
    [-0, 0],
  ])("an offset of %i reads %i (UTC minus local)", (offset, expected) => {
    const now = new Date();
    vi.spyOn(now, "getTimezoneOffset").mockReturnValue(offset);
    expect(Object.is(offsetMinutes(now), expected)).toBe(true);
  });
});

describe("loading the formatters", () => {
  it("builds no date formatter until one is needed, and each only once", async () => {
    const Real = Intl.DateTimeFormat;
    const built = vi.spyOn(Intl, "DateTimeFormat").mockImplementation(function (
      ...args: ConstructorParameters<typeof Intl.DateTimeFormat>
    ) {
      return new Real(...args);
    } as never);
    vi.resetModules();
    const fresh = await import("./format");
    expect(built).not.toHaveBeenCalled();
    fresh.formatMediumDate("2026-03-10T12:00:00Z");
    fresh.formatMediumDate("2026-03-11T12:00:00Z");
    fresh.timeLabel("2026-03-10T12:00:00Z", "");
    expect(built).toHaveBeenCalledTimes(2);
  });
});
