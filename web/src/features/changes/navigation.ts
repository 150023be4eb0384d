import { checkedUuid } from "../../lib/api";
import { changePath } from "../../lib/inPageRoutes";
import { companyPath } from "../../lib/screenPaths";

// Ids come from routes and answers; only a UUID ever becomes part of a route.

export function changeRoute(id: unknown): string | null {
  const checked = checkedUuid(id);
  return checked === null ? null : changePath(checked);
}

export function companyRoute(id: unknown): string | null {
  const checked = checkedUuid(id);
  return checked === null ? null : companyPath(checked);
}

/** Navigates to a route when there is one; an id that fails its check leads nowhere. */
export function goTo(navigate: (target: string) => void, route: string | null): void {
  if (route !== null) navigate(route);
}
