// Number and date texts of the report document.

let grouping: Intl.NumberFormat | null = null;

/** English (United States) digit grouping: 1,234. */
export function reportNumber(value: number): string {
  grouping ??= new Intl.NumberFormat("en-US");
  return grouping.format(value);
}

export interface FormatOptions {
  locale?: string;
  timeZone?: string;
}

const timestampFormats = new Map<string, Intl.DateTimeFormat>();

/** Short month, day, year, hour and two-digit minute in the user's locale and zone; text unchanged when no date. */
export function reportTimestamp(text: string, options: FormatOptions = {}): string {
  const time = Date.parse(text);
  if (Number.isNaN(time)) return text;
  // A report lists hundreds of times: one formatter per locale and zone.
  const key = `${options.locale ?? ""}\n${options.timeZone ?? ""}`;
  let format = timestampFormats.get(key);
  if (!format) {
    format = new Intl.DateTimeFormat(options.locale, {
      month: "short",
      day: "numeric",
      year: "numeric",
      hour: "numeric",
      minute: "2-digit",
      timeZone: options.timeZone,
    });
    timestampFormats.set(key, format);
  }
  return format.format(time);
}

/** The UTC instant of a YYYY-MM-DD calendar date, or null when a part is missing, 0, no number or out of range. */
function calendarDate(date: string): number | null {
  const parts = date.split("-");
  if (parts.length < 3) return null;
  const [year, month, day] = parts.slice(0, 3).map((part) => (/^\d+$/.test(part) ? Number(part) : 0));
  if (!year || !month || !day) return null;
  const time = Date.UTC(year, month - 1, day);
  // A date that rolls over (month 13, February 30) names no calendar day.
  const check = new Date(time);
  if (check.getUTCFullYear() !== year || check.getUTCMonth() !== month - 1 || check.getUTCDate() !== day) return null;
  return time;
}

let tableDate: Intl.DateTimeFormat | null = null;
let chartDate: Intl.DateTimeFormat | null = null;

/** "Jan 5, 2025" (English, UTC); the text unchanged when a part is missing or 0. */
export function reportTableDate(date: string): string {
  const time = calendarDate(date);
  if (time === null) return date;
  tableDate ??= new Intl.DateTimeFormat("en-US", { month: "short", day: "numeric", year: "numeric", timeZone: "UTC" });
  return tableDate.format(time);
}

/** "Jan 5" (English, UTC); the text unchanged when a part is missing or 0. */
export function reportChartDate(date: string): string {
  const time = calendarDate(date);
  if (time === null) return date;
  chartDate ??= new Intl.DateTimeFormat("en-US", { month: "short", day: "numeric", timeZone: "UTC" });
  return chartDate.format(time);
}

/** Whether the chart column at index carries its label: all of up to 14 days, else first, last and every 7th. */
export function chartDayLabelled(index: number, dayCount: number): boolean {
  if (dayCount <= 14) return true;
  return index === 0 || index === dayCount - 1 || index % 7 === 0;
}

/** The chart is drawn for 1 to 31 days; otherwise only the table shows. */
export const chartShown = (dayCount: number) => dayCount >= 1 && dayCount <= 31;

let regions: Intl.DisplayNames | null | undefined;

/** The English name of a region code; the code itself when no name is known or the code is not valid. */
export function countryName(code: string): string {
  if (regions === undefined) {
    try {
      regions = new Intl.DisplayNames(["en"], { type: "region", fallback: "code" });
    } catch {
      regions = null;
    }
  }
  if (regions === null) return code;
  try {
    return regions.of(code) ?? code;
  } catch {
    return code;
  }
}
