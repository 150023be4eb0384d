import type { ChangeFacet } from "./api/records";

/** What the facet texts need: any change record that carries the facets and the two statuses. */
export interface FacetSource {
  facets: readonly ChangeFacet[] | readonly string[];
  before: { httpStatus: number };
  after: { httpStatus: number };
}

/** The change's facet texts in a fixed order, whatever the order the service listed them in. */
export function changeFacetLabels(change: FacetSource): string[] {
  const has = (facet: ChangeFacet) => (change.facets as readonly string[]).includes(facet);
  const labels: string[] = [];
  if (has("text")) labels.push("Text changed");
  if (has("http_status")) labels.push(`HTTP ${change.before.httpStatus} → ${change.after.httpStatus}`);
  if (has("final_url")) labels.push("Final URL changed");
  return labels;
}

/** The signals line of a change row: the region of a geographic capture, then the facets. */
export function changeSignals(change: FacetSource & { country?: string | null }): string {
  const parts = [change.country ? `From ${change.country}` : "", ...changeFacetLabels(change)];
  return parts.filter((part) => part !== "").join(" · ");
}
