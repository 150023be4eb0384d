import type { MonitoredPage } from "../api/records";

export type MonitorState = "active" | "paused" | "archived";
export type StatusTone = "quiet" | "attention" | "alert" | "active";

/** The line of an empty list of one state, where other states hold pages. */
export const emptyListTexts: Readonly<Record<MonitorState, string>> = {
  active: "No active pages. Paused and archived pages stay in their own lists.",
  paused: "No paused pages.",
  archived: "No archived pages. Archived pages keep their history.",
};

const STATES: readonly string[] = ["active", "paused", "archived"];

/** What the state needs: a discovered page of a website has a state but may carry no `active`. */
export type StateSource = Pick<MonitoredPage, "state"> & { active?: boolean };

export function effectiveState(page: StateSource): MonitorState {
  if (page.state !== undefined && STATES.includes(page.state)) return page.state as MonitorState;
  return page.active === false ? "paused" : "active";
}

export const pageClassificationLabels: Readonly<Record<string, string>> = {
  homepage: "Homepage",
  pricing: "Pricing",
  product: "Product",
  feature: "Feature",
  enterprise: "Enterprise",
  integration: "Integration",
  case_study: "Case Study",
  blog: "Blog",
  announcement: "Announcement",
  documentation: "Documentation",
  careers: "Careers",
};

/** A page's display title: its class label, else the last path segment made readable. */
export function pageTitle(url: string, classification?: string | null): string {
  const label = classification && classification !== "other" && Object.hasOwn(pageClassificationLabels, classification)
    ? pageClassificationLabels[classification]
    : undefined;
  if (label !== undefined) return label;
  let path: string;
  try {
    path = new URL(url).pathname.replace(/\/+$/, "");
  } catch {
    return url;
  }
  if (path === "") return "Homepage";
  const segment = path.split("/").filter((part) => part !== "").pop() ?? "";
  let decoded: string;
  try {
    decoded = decodeURIComponent(segment);
  } catch {
    return url;
  }
  const words = decoded.replace(/[-_]+/g, " ").trim();
  if (words === "") return "Homepage";
  return words.charAt(0).toUpperCase() + words.slice(1);
}

export function checkButtonLabel(busy: boolean, failed: boolean): string {
  if (busy) return "Checking…";
  return failed ? "Retry" : "Check now";
}

export function monitoredPageStatus(page: MonitoredPage): { label: string; tone: StatusTone } {
  const state = effectiveState(page);
  if (state === "archived") return { label: "Archived", tone: "quiet" };
  if (state === "paused") return { label: "Paused", tone: "quiet" };
  if (page.busy || page.status === "queued" || page.status === "processing") return { label: "Checking", tone: "attention" };
  if (page.status === "failed") return { label: "Check failed", tone: "alert" };
  if (page.status === "skipped") return { label: "Check skipped", tone: "attention" };
  if (page.hasBaseline) return { label: "Active", tone: "active" };
  return { label: "Needs first check", tone: "attention" };
}

/** The row's note: the archived company, and the service's word on a failed or skipped check. */
export function monitoredPageNote(page: MonitoredPage): string | null {
  const parts: string[] = [];
  if (page.companyArchived) parts.push("Company archived");
  if ((page.status === "failed" || page.status === "skipped") && page.message) parts.push(page.message);
  return parts.length > 0 ? parts.join(" · ") : null;
}

/** The form of a search query that texts are matched against. */
export const searchNeedle = (query: string) => query.trim().toLowerCase();

/** The form of a row's texts that a needle is looked for in. */
export const searchHaystack = (texts: readonly string[]) => texts.join("\n").toLowerCase();

export const needleMatches = (needle: string, haystack: string) => needle === "" || haystack.includes(needle);

export function matchesSearch(query: string, texts: readonly string[]): boolean {
  return needleMatches(searchNeedle(query), searchHaystack(texts));
}

const titles = new WeakMap<MonitoredPage, string>();
const haystacks = new WeakMap<MonitoredPage, string>();

/** `pageTitle` of a page record, worked out once per record. */
export function titleOf(page: MonitoredPage): string {
  let title = titles.get(page);
  if (title === undefined) {
    title = pageTitle(page.url, page.pageClassification);
    titles.set(page, title);
  }
  return title;
}

/** Whether a page is found by a needle, over its company name, URL and title. */
export function pageMatches(needle: string, page: MonitoredPage): boolean {
  if (needle === "") return true;
  let haystack = haystacks.get(page);
  if (haystack === undefined) {
    haystack = searchHaystack([page.companyName, page.url, titleOf(page)]);
    haystacks.set(page, haystack);
  }
  return needleMatches(needle, haystack);
}

export function countByState(pages: readonly StateSource[]): Record<MonitorState, number> {
  const counts = { active: 0, paused: 0, archived: 0 };
  for (const page of pages) counts[effectiveState(page)] += 1;
  return counts;
}

const isReady = (page: MonitoredPage) => page.active && page.eligible === true && !page.busy;

/** Over all pages: N of "Check new pages (N)" and whether "Check all now" has anything to do. */
export function bulkCheckCounts(pages: readonly MonitoredPage[]): { newPages: number; ready: number } {
  let newPages = 0;
  let ready = 0;
  for (const page of pages) {
    if (!isReady(page)) continue;
    ready += 1;
    if (!page.hasBaseline) newPages += 1;
  }
  return { newPages, ready };
}

export function bulkButtonRules(pages: readonly MonitoredPage[], canManage: boolean, saving: boolean) {
  const { newPages, ready } = bulkCheckCounts(pages);
  const blocked = saving || !canManage;
  return { newPages, checkNewDisabled: blocked || newPages === 0, checkAllDisabled: blocked || ready === 0 };
}

/** The row's check button, or null when the page does not run. */
export function rowCheckButton(page: MonitoredPage, canManage: boolean, saving: boolean) {
  if (!page.active) return null;
  return {
    label: checkButtonLabel(page.busy, page.status === "failed"),
    disabled: saving || !canManage || page.eligible !== true || page.busy,
    action: page.hasBaseline ? ("check" as const) : ("baseline" as const),
  };
}
