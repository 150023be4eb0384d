import { effectiveState, countByState, pageClassificationLabels, type MonitorState, type StatusTone } from "../../monitoring";
import type { DiscoveredPage, Discovery, Website } from "../api/websites";


export function classificationLabel(classification: string): string {
  return Object.hasOwn(pageClassificationLabels, classification) ? (pageClassificationLabels[classification] ?? "Other") : "Other";
}

/** The discovery's pages, monitored and not, each in the discovery's order. */
export function splitPages(discovery: Discovery | null): { monitored: DiscoveredPage[]; available: DiscoveredPage[] } {
  const monitored: DiscoveredPage[] = [];
  const available: DiscoveredPage[] = [];
  for (const page of discovery?.pages ?? []) (page.monitored ? monitored : available).push(page);
  return { monitored, available };
}

export const pageState = (page: DiscoveredPage): MonitorState => effectiveState(page);

export function discoveredPageStatus(page: DiscoveredPage, checking: boolean): { label: string; tone: StatusTone } {
  const state = pageState(page);
  if (state === "archived") return { label: "Archived", tone: "quiet" };
  if (state === "paused") return { label: "Paused", tone: "quiet" };
  if (checking) return { label: "Checking", tone: "attention" };
  if (page.lastResult === "error") return { label: "Check failed", tone: "alert" };
  if (page.baseline) return { label: "Active", tone: "active" };
  return { label: "Needs first check", tone: "attention" };
}

/** The time of the page's last retained change: only when its newest record is not its first. */
export function discoveredPageLastChange(page: DiscoveredPage): string | null {
  const { baseline, latest } = page;
  if (!baseline || !latest || baseline.observationId === latest.observationId) return null;
  return latest.retainedAt;
}

export function stateCountsText(pages: readonly DiscoveredPage[]): string {
  const counts = countByState(pages);
  return `${counts.active} active · ${counts.paused} paused · ${counts.archived} archived`;
}

/** The selected URLs that are pages of the list, without repeats, in selection order. */
export function selectedAmong(selected: readonly string[], pages: readonly DiscoveredPage[]): string[] {
  const urls = new Set(pages.map((page) => page.url));
  const kept: string[] = [];
  for (const url of selected) {
    if (urls.has(url) && !kept.includes(url)) kept.push(url);
  }
  return kept;
}

/** The selection with one URL added at the end, or taken out when it is there. */
export function toggleSelected(selected: readonly string[], url: string): string[] {
  return selected.includes(url) ? selected.filter((entry) => entry !== url) : [...selected, url];
}

export interface PageSlice<T> {
  pageCount: number;
  current: number;
  items: T[];
}

/** The page of a list shown for a page number, the number clamped to the pages there are. */
export function pageSlice<T>(items: readonly T[], pageNumber: number, pageSize: number): PageSlice<T> {
  const pageCount = Math.max(1, Math.ceil(items.length / pageSize));
  const asked = Number.isFinite(pageNumber) && pageNumber >= 1 ? Math.floor(pageNumber) : 1;
  const current = Math.min(asked, pageCount);
  return { pageCount, current, items: items.slice((current - 1) * pageSize, current * pageSize) };
}

/** The list after adding a website: first when new, the list as it was when its host is listed. */
export function withWebsite(list: readonly Website[], website: Website): Website[] {
  return list.some((entry) => entry.host === website.host) ? [...list] : [website, ...list];
}
