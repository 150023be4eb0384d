import { createContext, useContext } from "react";

/** Changes only with a completed organisation switch; screens reload when it does. */
export const INITIAL_ORGANIZATION_SCOPE = "signed-in";

export const OrganizationScopeContext = createContext<string>(INITIAL_ORGANIZATION_SCOPE);

export function useOrganizationScope(): string {
  return useContext(OrganizationScopeContext);
}

export function nextOrganizationScope(now: number = Date.now()): string {
  return `organization-${now}`;
}
