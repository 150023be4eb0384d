import type { Company } from "../api/records";
import type { DiscoveredPage, Discovery } from "../api/websites";

export const COMPANY_A = "6a0c1b2d-3e4f-4a5b-8c6d-7e8f9a0b1c2d";
export const COMPANY_B = "0f8fad5b-d9cb-469f-a165-70867728950e";
export const MONITOR = "7d444840-9dc0-41d4-a716-446655440000";
export const OBSERVATION = "9b2e7a44-58c1-4d3e-8f11-2b5c9e0d4a17";

export function company(id: string, fields: Partial<Company> = {}): Company {
  return {
    id,
    name: id === COMPANY_A ? "Northwind" : "Lumen",
    archivedAt: null,
    createdAt: "2026-01-05T10:00:00Z",
    updatedAt: "2026-01-06T10:00:00Z",
    ...fields,
  };
}

export function discovered(url: string, fields: Partial<DiscoveredPage> = {}): DiscoveredPage {
  return { url, classification: "other", monitored: false, monitorId: null, ...fields };
}

export function discovery(pages: DiscoveredPage[], host = "northwind.example"): Discovery {
  return { host, requestedUrl: `https://${host}/`, finalUrl: `https://${host}/`, capturedAt: "2026-01-07T10:00:00Z", pages };
}
