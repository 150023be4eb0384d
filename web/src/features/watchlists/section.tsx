import type { SectionProps } from "../../lib/sections";
import { watchlistPath } from "../../lib/screenPaths";
import { companyRoute, goTo } from "../changes/navigation";
import { WatchlistScreen } from "./components/WatchlistScreen";
import { WatchlistsScreen } from "./components/WatchlistsScreen";

export default function Section({ route, navigate }: SectionProps) {
  if (route.watchlistId !== undefined) {
    return (
      <WatchlistScreen
        watchlistId={route.watchlistId}
        onWatchlists={() => navigate("/watchlists")}
        onOpenCompany={(companyId) => goTo(navigate, companyRoute(companyId))}
        onCompanies={() => navigate("/companies")}
      />
    );
  }
  return <WatchlistsScreen onOpenWatchlist={(id) => navigate(watchlistPath(encodeURIComponent(id)))} />;
}
