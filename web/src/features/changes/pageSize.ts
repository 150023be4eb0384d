export const PAGE_SIZES = [10, 15, 20, 25, 50] as const;
export const DEFAULT_PAGE_SIZE = 20;
const KEY_PREFIX = "quorvane.page-size.";

/** A list's remembered page size survives restarts; anything unexpected reads as the default. */
export type PageSizeListId = string;

export function normalizePageSize(value: number): number {
  return (PAGE_SIZES as readonly number[]).includes(value) ? value : DEFAULT_PAGE_SIZE;
}

function storage(): Storage | null {
  try {
    return window.localStorage ?? null;
  } catch {
    return null;
  }
}

export function readPageSize(listId: PageSizeListId): number {
  const store = storage();
  if (!store) return DEFAULT_PAGE_SIZE;
  try {
    return normalizePageSize(Number(store.getItem(KEY_PREFIX + listId)));
  } catch {
    return DEFAULT_PAGE_SIZE;
  }
}

/** Stores the kept value (storage trouble only costs the memory) and returns it. */
export function writePageSize(listId: PageSizeListId, value: number): number {
  const kept = normalizePageSize(value);
  try {
    storage()?.setItem(KEY_PREFIX + listId, String(kept));
  } catch {
    // The choice still holds for this visit.
  }
  return kept;
}

export const pageSizeListIds = {
  workspaceChanges: "workspace-changes",
  companyChanges: (companyId: string) => `company-changes:${companyId}`,
  discoveredPages: (companyId: string, host: string) => `discovered-pages:${companyId}:${host}`,
  intelligence: "intelligence",
} as const;
