import { describe, expect, it } from "vitest";
import { barShares, DONUT_CIRCUMFERENCE, donutArcs, legendPercentages, sparklinePoints } from "./charts";

describe("legendPercentages", () => {
  it.each([
    { counts: [3, 1, 1], expected: [60, 20, 20] },
    { counts: [1, 1, 1], expected: [34, 33, 33] },
    { counts: [5], expected: [100] },
    { counts: [1, 2], expected: [33, 67] },
    { counts: [2, 1, 1, 1, 1, 1], expected: [29, 15, 14, 14, 14, 14] },
    { counts: [1, 0, 1], expected: [50, 0, 50] },
    { counts: [0, 0], expected: [0, 0] },
    { counts: [], expected: [] },
  ])("$counts give $expected", ({ counts, expected }) => {
    const percentages = legendPercentages(counts);
    expect(percentages).toEqual(expected);
    if (counts.some((n) => n > 0)) expect(percentages.reduce((a, b) => a + b, 0)).toBe(100);
  });

  it("adds up to 100 for awkward shares", () => {
    for (let n = 1; n <= 40; n++) {
      const counts = Array.from({ length: n }, (_, i) => (i * 7) % 5 + 1);
      expect(legendPercentages(counts).reduce((a, b) => a + b, 0)).toBe(100);
    }
  });
});

describe("donutArcs", () => {
  const C = DONUT_CIRCUMFERENCE;

  it("starts each arc at its share and leaves a 4-unit gap", () => {
    const [a, b] = donutArcs([1, 3]);
    expect(a!.length).toBeCloseTo(C / 4 - 4);
    expect(a!.dashOffset).toBe(-0);
    expect(b!.dashOffset).toBeCloseTo(-(C / 4));
    expect(b!.length).toBeCloseTo((3 * C) / 4 - 4);
    expect(a!.dashArray).toBe(`${a!.length} ${C - a!.length}`);
  });

  it("draws nothing for a share of 4 units or less, and moves the next arc on by 4", () => {
    // 1 of 100 is about 2.26 units of the circumference.
    const [tiny, next] = donutArcs([1, 99]);
    expect(tiny!.length).toBe(0);
    expect(next!.dashOffset).toBe(-4);
  });

  it("a single type draws one arc of the circumference less the gap", () => {
    expect(donutArcs([7])[0]!.length).toBeCloseTo(C - 4);
  });
});

describe("sparklinePoints", () => {
  it.each([
    { trend: [], points: null },
    { trend: [3], points: null },
    { trend: [2, 2, 2], points: "0,20 36,20 72,20" },
    { trend: [0, 4], points: "0,20 72,2" },
    { trend: [4, 0, 2], points: "0,2 36,20 72,11" },
  ])("$trend", ({ trend, points }) => {
    expect(sparklinePoints(trend)).toBe(points);
  });
});

describe("barShares", () => {
  it.each([
    { counts: [0, 0, 0], shares: [0, 0, 0] },
    { counts: [1, 2, 4], shares: [0.25, 0.5, 1] },
    { counts: [], shares: [] },
  ])("$counts", ({ counts, shares }) => {
    expect(barShares(counts)).toEqual(shares);
  });
});
