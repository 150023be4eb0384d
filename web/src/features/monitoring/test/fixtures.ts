import type { MonitoredPage } from "../api/records";

/** A monitored page that is active, ready and has its baseline, changed by `fields`. */
export function page(fields: Partial<MonitoredPage> = {}): MonitoredPage {
  return {
    id: "p",
    companyId: "c",
    companyName: "Northwind",
    url: "https://northwind.example/pricing",
    active: true,
    state: "active",
    companyArchived: false,
    hasBaseline: true,
    busy: false,
    eligible: true,
    status: null,
    message: null,
    pageClassification: null,
    lastCheckedAt: null,
    lastChangeAt: null,
    ...fields,
  };
}
