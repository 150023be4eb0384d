import { afterEach, describe, expect, it, vi } from "vitest";
import { readPageSize, writePageSize } from "./pageSize";

const KEY = "quorvane.page-size.workspace-changes";

afterEach(() => vi.unstubAllGlobals());

describe("remembered page size", () => {
  it.each([
    [null, 20],
    ["10", 10],
    ["50", 50],
    ["30", 20],
    ["fifty", 20],
    ["", 20],
    ["15.0", 15],
  ])("stored %j reads as %i", (stored, expected) => {
    if (stored !== null) window.localStorage.setItem(KEY, stored);
    expect(readPageSize("workspace-changes")).toBe(expected);
  });

  it.each([
    [50, 50, "50"],
    [25, 25, "25"],
    [30, 20, "20"],
    [Number.NaN, 20, "20"],
  ])("choosing %d keeps %d and stores %s", (chosen, kept, stored) => {
    expect(writePageSize("workspace-changes", chosen)).toBe(kept);
    expect(window.localStorage.getItem(KEY)).toBe(stored);
  });

  it("falls back to the default, and still keeps a choice, when storage throws", () => {
    const broken = {
      getItem: () => {
        throw new Error("denied");
      },
      setItem: () => {
        throw new Error("full");
      },
    };
    vi.stubGlobal("localStorage", broken);
    expect(readPageSize("intelligence")).toBe(20);
    expect(writePageSize("intelligence", 50)).toBe(50);
  });
});
