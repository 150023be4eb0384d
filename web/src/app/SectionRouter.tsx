import { Suspense, type ComponentType, type ReactNode } from "react";
import { retryableLazy } from "../lib/retryableLazy";
import { parseRoute, sectionPath } from "../lib/inPageRoutes";
import { sectionGroup, type SectionGroup, type SectionProps } from "../lib/sections";
import { AppFrame } from "./AppFrame";
import { ErrorBoundary, ScreenFault } from "../components/ErrorBoundary";
import { LoadingState } from "../components/LoadingState";

export interface SectionRouterProps {
  path: string;
  search: string;
  navigate: (target: string, mode?: unknown) => void;
  account: ReactNode;
  settings: ReactNode;
}

// One chunk per screen group, fetched the first time the group is shown.
const SECTIONS: Record<SectionGroup, ComponentType<SectionProps>> = {
  dashboard: retryableLazy(() => import("../features/dashboard/section")),
  companies: retryableLazy(() => import("../features/companies/section")),
  watchlists: retryableLazy(() => import("../features/watchlists/section")),
  changes: retryableLazy(() => import("../features/changes/section")),
  intelligence: retryableLazy(() => import("../features/intelligence/section")),
  reports: retryableLazy(() => import("../features/reports/section")),
  monitoring: retryableLazy(() => import("../features/monitoring/section")),
  help: retryableLazy(() => import("../features/help/section")),
};

/** Picks the screen for the route and shows it inside the application frame. */
export function SectionRouter(props: SectionRouterProps) {
  const route = parseRoute(props.path);
  const group = sectionGroup(route.section);
  let screen: ReactNode = props.settings;
  if (group !== null) {
    const Section = SECTIONS[group];
    screen = <Section route={route} path={props.path} search={props.search} navigate={props.navigate} />;
  }
  return (
    <AppFrame
      section={route.section}
      onSection={(id) => props.navigate(sectionPath(id))}
      account={props.account}
      onOpen={(path) => props.navigate(path)}
    >
      {/* Keyed by the path alone: a new query (a live search, a report link) keeps the screen and what was typed. */}
      <ErrorBoundary key={props.path} fallback={(retry) => <ScreenFault retry={retry} />}>
        <Suspense fallback={<LoadingState text="Loading…" />}>{screen}</Suspense>
      </ErrorBoundary>
    </AppFrame>
  );
}
