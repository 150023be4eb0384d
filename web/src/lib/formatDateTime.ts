// Stand-in until the shared formatter lands; same contract.
let formatter: Intl.DateTimeFormat | null = null;

export function formatDateTime(text: string): string {
  const time = Date.parse(text);
  if (Number.isNaN(time)) return text;
  formatter ??= new Intl.DateTimeFormat(undefined, { dateStyle: "medium", timeStyle: "short" });
  return formatter.format(time);
}
