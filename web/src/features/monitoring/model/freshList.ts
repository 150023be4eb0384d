import type { MonitoredPage, MonitoredPagesAnswer } from "../api/records";

const FIELDS: readonly (keyof MonitoredPage)[] = [
  "id",
  "companyId",
  "companyName",
  "url",
  "active",
  "state",
  "companyArchived",
  "hasBaseline",
  "busy",
  "eligible",
  "status",
  "message",
  "pageClassification",
  "lastCheckedAt",
  "lastChangeAt",
];

const samePage = (a: MonitoredPage, b: MonitoredPage) => FIELDS.every((field) => a[field] === b[field]);

/**
 * The new answer, reusing every page record (and the whole answer) that did not change, so that
 * a poll that brings nothing new leaves the screen as it is and re-renders no row.
 */
export function mergeAnswer(previous: MonitoredPagesAnswer | null, next: MonitoredPagesAnswer): MonitoredPagesAnswer {
  if (previous === null || previous === next) return next;
  const byId = new Map(previous.pages.map((page) => [page.id, page]));
  let changed = previous.pages.length !== next.pages.length || previous.canManage !== next.canManage;
  const pages = next.pages.map((page, index) => {
    const before = byId.get(page.id);
    if (before && samePage(before, page)) {
      if (previous.pages[index] !== before) changed = true;
      return before;
    }
    changed = true;
    return page;
  });
  return changed ? { canManage: next.canManage, pages } : previous;
}
