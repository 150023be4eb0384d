// Geometry of the dashboard's own drawings (no chart library): donut arcs, legend percentages,
// sparklines and day bars.

export const DONUT_RADIUS = 36;
export const DONUT_CIRCUMFERENCE = 2 * Math.PI * DONUT_RADIUS;
const DONUT_GAP = 4;

export interface DonutArc {
  /** Arc length; 0 draws nothing. */
  length: number;
  dashArray: string;
  dashOffset: number;
}

/**
 * One arc per count, in order. Each arc ends a gap early; a share no longer than the gap draws
 * nothing but still moves the next arc on by the gap.
 */
export function donutArcs(counts: readonly number[]): DonutArc[] {
  const total = counts.reduce((sum, n) => sum + n, 0);
  let start = 0;
  return counts.map((count) => {
    const length = total > 0 ? Math.max(0, (count / total) * DONUT_CIRCUMFERENCE - DONUT_GAP) : 0;
    const arc = { length, dashArray: `${length} ${DONUT_CIRCUMFERENCE - length}`, dashOffset: -start };
    start += length + DONUT_GAP;
    return arc;
  });
}

/**
 * Whole percentages that add up to exactly 100 (largest remainder): floors first, then one point
 * each to the largest fractional parts, ties in the given order. Worked in integers so that equal
 * shares tie exactly. All zero counts give all zero.
 */
export function legendPercentages(counts: readonly number[]): number[] {
  const total = counts.reduce((sum, n) => sum + n, 0);
  if (total <= 0) return counts.map(() => 0);
  const floors = counts.map((count) => Math.floor((count * 100) / total));
  const remainders = counts.map((count, i) => count * 100 - floors[i]! * total);
  let spare = 100 - floors.reduce((sum, n) => sum + n, 0);
  const order = counts.map((_, i) => i).sort((a, b) => remainders[b]! - remainders[a]! || a - b);
  for (const index of order) {
    if (spare <= 0) break;
    floors[index]! += 1;
    spare -= 1;
  }
  return floors;
}

export const SPARK_WIDTH = 72;
export const SPARK_HEIGHT = 22;

/** The polyline points of a trend, oldest first; null when fewer than two values. */
export function sparklinePoints(trend: readonly number[]): string | null {
  if (trend.length < 2) return null;
  const min = Math.min(...trend);
  const max = Math.max(...trend);
  const range = max - min || 1;
  const last = trend.length - 1;
  return trend
    .map((value, i) => `${round((i / last) * SPARK_WIDTH)},${round(20 - ((value - min) / range) * 18)}`)
    .join(" ");
}

const round = (n: number) => Math.round(n * 100) / 100;

/** Each bar's height as a share (0 to 1) of the tallest; the scale is at least 1. */
export function barShares(counts: readonly number[]): number[] {
  const max = Math.max(1, ...counts);
  return counts.map((count) => Math.max(0, count) / max);
}
