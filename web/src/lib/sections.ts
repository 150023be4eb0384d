import type { ParsedRoute, SectionId } from "./inPageRoutes";

/** What the router hands every screen group. */
export interface SectionProps {
  route: ParsedRoute;
  path: string;
  search: string;
  navigate: (target: string, mode?: "push" | "replace") => void;
}

/** The screen groups, each one module loaded on demand. */
export type SectionGroup =
  | "dashboard"
  | "companies"
  | "watchlists"
  | "changes"
  | "intelligence"
  | "reports"
  | "monitoring"
  | "help";

/** The group that shows a section; settings belongs to the root and has none. */
export function sectionGroup(section: SectionId): SectionGroup | null {
  switch (section) {
    case "pages":
    case "activity":
      return "monitoring";
    case "settings":
      return null;
    default:
      return section;
  }
}
