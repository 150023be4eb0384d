import { relativeTime } from "../../../lib/format";
import { changeFacetLabels } from "../../changes/facets";
import { categoryLabels } from "../../intelligence/labels";
import type {
  DashboardChange,
  DashboardChangeRow,
  DashboardMetric,
  DashboardSummary,
  DashboardView,
} from "./records";

export interface ViewOptions {
  /** The user's locale; undefined takes the browser's. */
  locale?: string;
  /** The user's time zone; undefined takes the browser's. */
  timeZone?: string;
}

// A change type is an intelligence category or one of the plain facets of a check.
const KIND_LABELS: Readonly<Record<string, string>> = {
  ...categoryLabels,
  text: "Text",
  http_status: "HTTP status",
  final_url: "Final URL",
};

const KIND_COLOURS: Record<string, string> = {
  pricing: "var(--clay)",
  product: "var(--mineral)",
  positioning: "var(--mineral)",
  messaging: "var(--sand)",
  cta: "var(--mist)",
  promotion: "var(--clay)",
  design: "var(--sand)",
  content: "color-mix(in srgb, var(--stone) 42%, var(--mist))",
  seo: "var(--mineral)",
  customer_proof: "var(--mist)",
  navigation: "var(--sand)",
  availability: "var(--clay)",
  technical: "var(--mineral)",
  text: "var(--mist)",
  http_status: "var(--clay)",
  final_url: "var(--sand)",
};

const own = (table: Record<string, string>, key: string) =>
  Object.prototype.hasOwnProperty.call(table, key) ? table[key] : undefined;

/** The dashboard's label for a change kind; unknown kinds read "Change". */
export function kindLabel(kind: string): string {
  return own(KIND_LABELS, kind) ?? "Change";
}

/** The colour that marks a change kind (a style value); unknown kinds take mineral. */
export function kindColour(kind: string): string {
  return own(KIND_COLOURS, kind) ?? "var(--mineral)";
}

export const RANGE_LABEL = "Last 7 days";
export const CONTEXT_LINE = "What changed across the companies and pages you monitor.";

const delta = (count: number) => (count === 0 ? "0" : `+${count}`);

function metrics(summary: DashboardSummary): DashboardMetric[] {
  return [
    {
      id: "companies",
      label: "Companies monitored",
      value: String(summary.companies.monitored),
      delta: delta(summary.companies.addedThisWeek),
      note: "added this week",
    },
    { id: "pages", label: "Pages monitored", value: String(summary.pages.monitored), delta: "—", note: "enabled now" },
    {
      id: "changes",
      label: "Meaningful changes",
      value: String(summary.changes.inWindow),
      delta: delta(summary.changes.inLast24Hours),
      note: "in the last 24 hours",
    },
    {
      id: "intelligence",
      label: "Intelligence events",
      value: String(summary.intelligence.inWindow),
      delta: delta(summary.intelligence.inLast24Hours),
      note: "in the last 24 hours",
    },
  ];
}

/** Path and query of a URL; the text itself when it is no URL. */
export function pathAndQuery(text: string): string {
  try {
    const url = new URL(text);
    return url.pathname + url.search;
  } catch {
    return text;
  }
}

function changeTitle(change: DashboardChange): string {
  if (change.title !== null) return change.title;
  const labels = changeFacetLabels({
    facets: change.facets,
    before: { httpStatus: change.beforeHttpStatus },
    after: { httpStatus: change.afterHttpStatus },
  });
  return labels.length === 0 ? "Page changed" : labels.join(", ");
}

function captureTime(text: string, options: ViewOptions): string {
  const time = Date.parse(text);
  if (Number.isNaN(time)) return "Observation time unavailable";
  return new Intl.DateTimeFormat(options.locale, {
    month: "short",
    day: "numeric",
    hour: "numeric",
    minute: "2-digit",
    timeZone: options.timeZone,
  }).format(time);
}

function beforeAndAfter(change: DashboardChange, options: ViewOptions): [string, string] {
  if (change.facets.includes("http_status")) {
    return [`HTTP ${change.beforeHttpStatus}`, `HTTP ${change.afterHttpStatus}`];
  }
  if ((change.beforeText ?? "") !== "" || (change.afterText ?? "") !== "") {
    return [change.beforeText ?? "Not present", change.afterText ?? "Not present"];
  }
  if (change.facets.includes("final_url")) return [change.beforeFinalUrl, change.afterFinalUrl];
  return [captureTime(change.beforeCapturedAt, options), captureTime(change.afterCapturedAt, options)];
}

/**
 * The short weekday of a YYYY-MM-DD calendar date in the user's locale; the text unchanged when a
 * part is missing or 0, or when the parts name no real date.
 */
export function dayLabel(date: string, options: ViewOptions = {}): string {
  const parts = date.split("-");
  if (parts.length < 3) return date;
  const [year, month, day] = parts.slice(0, 3).map((part) => (/^\d+$/.test(part) ? Number(part) : 0));
  if (!year || !month || !day) return date;
  // Local noon of that calendar date: never shifted to a neighbouring day by a daylight-saving change.
  const local = new Date(year, month - 1, day, 12);
  if (local.getFullYear() !== year || local.getMonth() !== month - 1 || local.getDate() !== day) return date;
  return new Intl.DateTimeFormat(options.locale, { weekday: "short", timeZone: options.timeZone }).format(local);
}

/** Turns one service answer into the view the dashboard draws; every text is formatted here. */
export function buildDashboardView(summary: DashboardSummary, options: ViewOptions = {}): DashboardView {
  const reference = Date.parse(summary.generatedAt);
  // Relative times are measured from the answer's own time, so a cached view keeps its texts.
  const ago = (createdAt: string) => (Number.isNaN(reference) ? "time unavailable" : relativeTime(createdAt, reference));
  const changes: DashboardChangeRow[] = summary.recentChanges.map((change) => {
    const [before, after] = beforeAndAfter(change, options);
    return {
      id: change.id,
      company: change.companies.length === 0 ? "Monitored page" : change.companies.map((c) => c.name).join(", "),
      kind: change.kind,
      kindLabel: kindLabel(change.kind),
      ago: ago(change.createdAt),
      title: changeTitle(change),
      path: pathAndQuery(change.canonicalUrl),
      before,
      after,
    };
  });
  return {
    rangeLabel: RANGE_LABEL,
    context: CONTEXT_LINE,
    metrics: metrics(summary),
    changes,
    companies: summary.companyActivity.map((activity) => ({
      id: activity.id,
      name: activity.name,
      domain: activity.hosts.length === 0 ? "No website yet" : activity.hosts.join(", "),
      changes: activity.changes,
      latestKind: activity.latestKind ?? "none",
      trend: [...activity.trend],
    })),
    companiesMonitored: summary.companies.monitored,
    changeTypes: summary.changeTypes.map((type) => ({ kind: type.kind, label: kindLabel(type.kind), count: type.count })),
    activity: changes.map((row) => ({ id: row.id, ago: row.ago, kind: row.kind, text: `${row.company}: ${row.title}` })),
    dailyCounts: summary.days.map((day) => ({ label: dayLabel(day.date, options), count: day.count })),
  };
}
