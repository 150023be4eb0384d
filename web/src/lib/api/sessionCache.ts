import type { ChangeSummary } from "../../features/changes/api/records";
import type { Company } from "../../features/companies/api/records";
import type { Discovery, Website } from "../../features/companies/api/websites";
import type { DashboardView } from "../../features/dashboard/api/records";
import { onSessionReset } from "./client";

/** One cache slot keyed by text. A stored null is a value, distinct from an absent key. */
export class CacheSlot<V> {
  private readonly values = new Map<string, V>();

  has(key: string): boolean {
    return this.values.has(key);
  }

  get(key: string): V | undefined {
    return this.values.get(key);
  }

  set(key: string, value: V): void {
    this.values.set(key, value);
  }

  clear(): void {
    this.values.clear();
  }
}

/** A slot that holds one value. */
export class SingleSlot<V> {
  private present = false;
  private value: V | undefined;

  get(): V | undefined {
    return this.present ? this.value : undefined;
  }

  has(): boolean {
    return this.present;
  }

  set(value: V): void {
    this.value = value;
    this.present = true;
  }

  clear(): void {
    this.value = undefined;
    this.present = false;
  }
}

/** Joins the parts of a composite key. */
export function cacheKey(...parts: (string | number)[]): string {
  return parts.map(String).join("\n");
}

// Each slot holds the records exactly as the screen that stored them validated them.
export const SessionCache = {
  companyById: new CacheSlot<Company>(),
  websitesByCompany: new CacheSlot<Website[]>(),
  /** A stored null is the service's answer before a first discovery, not a missing entry. */
  discoveryByWebsite: new CacheSlot<Discovery | null>(),
  pageChangesByPage: new CacheSlot<ChangeSummary[]>(),
  dashboardView: new SingleSlot<DashboardView>(),
};

export function clearSessionCache(): void {
  SessionCache.companyById.clear();
  SessionCache.websitesByCompany.clear();
  SessionCache.discoveryByWebsite.clear();
  SessionCache.pageChangesByPage.clear();
  SessionCache.dashboardView.clear();
}

onSessionReset(clearSessionCache);
