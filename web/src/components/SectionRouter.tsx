import type { ReactNode } from "react";
import { parseRoute, sectionPath, type SectionId } from "../lib/routes";
import { AppFrame } from "./AppFrame";
import { ErrorBoundary, ScreenFault } from "./ErrorBoundary";
import { Unavailable } from "./Unavailable";

export interface SectionRouterProps {
  path: string;
  search: string;
  navigate: (target: string, mode?: unknown) => void;
  account: ReactNode;
  settings: ReactNode;
}

const TITLES: Record<SectionId, string> = {
  dashboard: "Dashboard",
  companies: "Companies",
  watchlists: "Watchlists",
  changes: "Changes",
  intelligence: "Intelligence",
  reports: "Reports",
  pages: "Monitored Pages",
  activity: "Monitoring Activity",
  settings: "Settings",
  help: "Help & Support",
};

function screenFor(props: SectionRouterProps): ReactNode {
  const route = parseRoute(props.path);
  if (route.section === "changes" && route.changeId !== undefined) return <Unavailable title="Change" />;
  if (route.section === "changes") return <Unavailable title={TITLES.changes} />;
  if (route.companyId !== undefined && route.companyChanges) return <Unavailable title="Company changes" />;
  if (route.companyId !== undefined) return <Unavailable title="Company" />;
  if (route.section === "watchlists" && route.watchlistId !== undefined) return <Unavailable title="Watchlist" />;
  if (route.section === "settings") return props.settings;
  return <Unavailable title={TITLES[route.section]} />;
}

/** Picks the screen for the route and shows it inside the application frame. */
export function SectionRouter(props: SectionRouterProps) {
  const { section } = parseRoute(props.path);
  const routeKey = props.path + props.search;
  return (
    <AppFrame
      section={section}
      onSection={(id) => props.navigate(sectionPath(id))}
      account={props.account}
      onOpen={(path) => props.navigate(path)}
    >
      <ErrorBoundary key={routeKey} fallback={(retry) => <ScreenFault retry={retry} />}>
        {screenFor(props)}
      </ErrorBoundary>
    </AppFrame>
  );
}
