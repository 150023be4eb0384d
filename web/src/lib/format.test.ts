import { describe, expect, it } from "vitest";
import { formatMediumDate, hostAndPath, relativeTime } from "./format";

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
