// Labels of monitoring attempts and capture records.

export const triggerLabel = (trigger: string | null | undefined) => (trigger === "manual" ? "Manual" : "Scheduled");
export const actionLabel = (action: string | null | undefined) => (action === "baseline" ? "Baseline" : "Check");
export const kindLabel = (kind: string) => (kind === "geographic" ? "Geographic" : "Standard");

const OUTCOME_LABELS: Record<string, string> = {
  unchanged: "No change",
  retained: "Change detected",
  baseline: "Baseline captured",
  discarded: "A newer capture was retained",
};

/** The outcome's label; none for null or for a word this page does not know. */
export function outcomeLabel(outcome: string | null): string | null {
  if (outcome === null) return null;
  return Object.hasOwn(OUTCOME_LABELS, outcome) ? (OUTCOME_LABELS[outcome] ?? null) : null;
}

const STATUS_LABELS: Record<string, string> = {
  queued: "Queued",
  processing: "Processing",
  completed: "Completed",
  failed: "Failed",
  skipped: "Skipped",
};

export const statusLabel = (status: string) => (Object.hasOwn(STATUS_LABELS, status) ? (STATUS_LABELS[status] ?? status) : status);

/** "In progress" while running or unmeasured; milliseconds below a second, else seconds with one decimal. */
export function durationLabel(ms: number | null, status: string): string {
  if (status === "processing" || ms === null) return "In progress";
  if (ms < 1000) return `${ms} ms`;
  const tenths = Math.floor(ms / 100 + 0.5);
  return `${(tenths / 10).toFixed(1)} s`;
}

const REGION_CODE = /^(?:[A-Za-z]{2}|\d{3})$/;
let regionNames: Intl.DisplayNames | null | undefined;

function displayNames(): Intl.DisplayNames | null {
  if (regionNames === undefined) {
    try {
      regionNames = new Intl.DisplayNames(undefined, { type: "region" });
    } catch {
      regionNames = null;
    }
  }
  return regionNames;
}

/** The region's name in the user's language; the code itself when it names no known region. */
export function regionName(code: string): string {
  const names = displayNames();
  if (!names || !REGION_CODE.test(code)) return code;
  try {
    return names.of(code.toUpperCase()) ?? code;
  } catch {
    return code;
  }
}
