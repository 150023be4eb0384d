const mediumDate = new Intl.DateTimeFormat(undefined, { dateStyle: "medium" });

function parseTime(timestamp: string): number | null {
  const time = Date.parse(timestamp);
  return Number.isNaN(time) ? null : time;
}

/** The date in the user's medium style; a text that is not a date comes back unchanged. */
export function formatMediumDate(timestamp: string): string {
  const time = parseTime(timestamp);
  return time === null ? timestamp : mediumDate.format(time);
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

/** Host (with port) and path of a URL, without a lone "/", query or fragment. */
export function hostAndPath(text: string): string {
  let url: URL;
  try {
    url = new URL(text);
  } catch {
    return text;
  }
  return url.pathname === "/" ? url.host : url.host + url.pathname;
}
