import { describe, expect, it } from "vitest";
import { durationLabel, outcomeLabel, regionName, statusLabel, triggerLabel } from "./labels";

describe("durationLabel", () => {
  it.each([
    [null, "completed", "In progress"],
    [640, "processing", "In progress"],
    [0, "completed", "0 ms"],
    [999, "completed", "999 ms"],
    [1000, "completed", "1.0 s"],
    [1050, "failed", "1.1 s"],
    [1250, "completed", "1.3 s"],
    [61234, "completed", "61.2 s"],
    [30000, "failed", "30.0 s"],
  ] as const)("%s ms while %s reads %s", (ms, status, label) => {
    expect(durationLabel(ms, status)).toBe(label);
  });
});

describe("labels of words the page does not know", () => {
  it.each([
    ["trigger", triggerLabel("webhook"), "Scheduled"],
    ["status", statusLabel("throttled"), "throttled"],
    ["outcome", outcomeLabel("merged"), null],
    ["known status", statusLabel("skipped"), "Skipped"],
    ["known outcome", outcomeLabel("discarded"), "A newer capture was retained"],
    ["prototype word", statusLabel("constructor"), "constructor"],
  ])("%s", (_, actual, expected) => {
    expect(actual).toBe(expected);
  });
});

describe("regionName", () => {
  it.each([
    ["DE", "Germany"],
    ["jp", "Japan"],
    ["ZZZ", "ZZZ"],
    ["not a code", "not a code"],
    ["", ""],
  ])("%s reads %s", (code, name) => {
    expect(regionName(code)).toBe(name);
  });
});
