import { parseTime } from "./relativeTime";

export { relativeTime } from "./relativeTime";
export { hostAndPath } from "./urlText";

// Formatters are built on first use, not at start-up: building one costs locale data, and
// most windows never show every kind of date.
function lazyFormat(options: Intl.DateTimeFormatOptions): (time: number) => string {
  let formatter: Intl.DateTimeFormat | null = null;
  return (time) => {
    formatter ??= new Intl.DateTimeFormat(undefined, options);
    return formatter.format(time);
  };
}

const mediumDate = lazyFormat({ dateStyle: "medium" });
const mediumDateShortTime = lazyFormat({ dateStyle: "medium", timeStyle: "short" });
const monthDayTime = lazyFormat({ month: "short", day: "numeric", hour: "numeric", minute: "2-digit" });

/** The date in the user's medium style; a text that is not a date comes back unchanged. */
export function formatMediumDate(timestamp: string): string {
  const time = parseTime(timestamp);
  return time === null ? timestamp : mediumDate(time);
}

/** Medium date and short time in the user's style; a text that is not a date comes back unchanged. */
export function formatDateTime(timestamp: string): string {
  const time = parseTime(timestamp);
  return time === null ? timestamp : mediumDateShortTime(time);
}

/** The short time text of monitor rows, with its machine time (null when there is none). */
export interface TimeLabel {
  text: string;
  dateTime: string | null;
}

/** No date: the fallback; a date that does not parse: "Unavailable"; else month, day, hour and minute. */
export function timeLabel(date: string | null | undefined, fallback: string): TimeLabel {
  if (date === null || date === undefined) return { text: fallback, dateTime: null };
  const time = parseTime(date);
  if (time === null) return { text: "Unavailable", dateTime: null };
  return { text: monthDayTime(time), dateTime: new Date(time).toISOString() };
}

/** The browser's current offset from UTC in minutes, UTC minus local time (300 for UTC−5). */
export function offsetMinutes(now: Date = new Date()): number {
  return now.getTimezoneOffset() + 0;
}
