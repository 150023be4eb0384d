// The time texts the notification bell shows; it is part of start-up, so they live apart from
// the date formatters that only screens use.

/** The timestamp in milliseconds, or null when the text is not a date. */
export function parseTime(timestamp: string): number | null {
  const time = Date.parse(timestamp);
  return Number.isNaN(time) ? null : time;
}

const roundHalfUp = (value: number) => Math.floor(value + 0.5);

/** "just now", "<m>m ago", "<h>h ago" or "<d>d ago"; a future time counts as now. */
export function relativeTime(timestamp: string, now: number = Date.now()): string {
  const time = parseTime(timestamp);
  if (time === null) return "time unavailable";
  const minutes = Math.max(0, roundHalfUp((now - time) / 60_000));
  if (minutes < 1) return "just now";
  if (minutes < 60) return `${minutes}m ago`;
  const hours = roundHalfUp(minutes / 60);
  if (hours < 24) return `${hours}h ago`;
  return `${roundHalfUp(hours / 24)}d ago`;
}
