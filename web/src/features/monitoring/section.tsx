import type { SectionProps } from "../../lib/sections";
import { changePath } from "../../lib/inPageRoutes";
import { MonitoredPagesScreen } from "./components/MonitoredPagesScreen";
import { MonitoringActivityScreen } from "./components/MonitoringActivityScreen";

export default function Section({ route, navigate }: SectionProps) {
  const openChange = (changeId: string) => navigate(changePath(encodeURIComponent(changeId)));
  return route.section === "activity" ? (
    <MonitoringActivityScreen onOpenChange={openChange} />
  ) : (
    <MonitoredPagesScreen onOpenChange={openChange} />
  );
}
