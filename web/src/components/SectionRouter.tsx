import { lazy, Suspense, type ComponentType, type LazyExoticComponent, type ReactNode } from "react";
import { parseRoute, sectionPath } from "../lib/routes";
import { sectionGroup, type SectionGroup, type SectionProps } from "../lib/sections";
import { AppFrame } from "./AppFrame";
import { ErrorBoundary, ScreenFault } from "./ErrorBoundary";
import { LoadingState } from "./LoadStateView";

export interface SectionRouterProps {
  path: string;
  search: string;
  navigate: (target: string, mode?: unknown) => void;
  account: ReactNode;
  settings: ReactNode;
}

type SectionModule = { default: ComponentType<SectionProps> };

// One chunk per screen group, fetched the first time the group is shown.
const SECTION_LOADERS: Record<SectionGroup, () => Promise<SectionModule>> = {
  dashboard: () => import("../features/dashboard/section"),
  companies: () => import("../features/companies/section"),
  watchlists: () => import("../features/watchlists/section"),
  changes: () => import("../features/changes/section"),
  intelligence: () => import("../features/intelligence/section"),
  reports: () => import("../features/reports/section"),
  monitoring: () => import("../features/monitoring/section"),
  help: () => import("../features/help/section"),
};

const loadedSections = new Map<SectionGroup, LazyExoticComponent<ComponentType<SectionProps>>>();

// A chunk that failed to arrive is forgotten, so "Try again" fetches it anew instead of
// replaying the cached failure.
function sectionComponent(group: SectionGroup): LazyExoticComponent<ComponentType<SectionProps>> {
  let component = loadedSections.get(group);
  if (!component) {
    const created = lazy(() =>
      SECTION_LOADERS[group]().catch((error: unknown) => {
        if (loadedSections.get(group) === created) loadedSections.delete(group);
        throw error;
      }),
    );
    loadedSections.set(group, created);
    component = created;
  }
  return component;
}

/** Test hook: every group is fetched again on its next showing. */
export function forgetLoadedSectionsForTests(): void {
  loadedSections.clear();
}

/** Picks the screen for the route and shows it inside the application frame. */
export function SectionRouter(props: SectionRouterProps) {
  const route = parseRoute(props.path);
  const group = sectionGroup(route.section);
  let screen: ReactNode = props.settings;
  if (group !== null) {
    const Section = sectionComponent(group);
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
