import { readLocal, writeLocal } from "../../lib/storage";

export const PAGE_SIZES = [10, 15, 20, 25, 50] as const;
export const DEFAULT_PAGE_SIZE = 20;
const KEY_PREFIX = "quorvane.page-size.";

/** A list's remembered page size survives restarts; anything unexpected reads as the default. */
export type PageSizeListId = string;

export function normalizePageSize(value: number): number {
  return (PAGE_SIZES as readonly number[]).includes(value) ? value : DEFAULT_PAGE_SIZE;
}

export function readPageSize(listId: PageSizeListId): number {
  // A missing key reads as 0, and so as the default.
  return normalizePageSize(Number(readLocal(KEY_PREFIX + listId)));
}

/** Stores the kept value (storage trouble only costs the memory) and returns it. */
export function writePageSize(listId: PageSizeListId, value: number): number {
  const kept = normalizePageSize(value);
  writeLocal(KEY_PREFIX + listId, String(kept));
  return kept;
}

export const pageSizeListIds = {
  workspaceChanges: "workspace-changes",
  companyChanges: (companyId: string) => `company-changes:${companyId}`,
  discoveredPages: (companyId: string, host: string) => `discovered-pages:${companyId}:${host}`,
  intelligence: "intelligence",
} as const;
