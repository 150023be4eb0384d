import { changePath } from "../../lib/inPageRoutes";
import type { SectionProps } from "../../lib/sections";
import { DashboardScreen } from "./components/DashboardScreen";

export default function Section({ navigate }: SectionProps) {
  return <DashboardScreen onOpenChange={(id) => navigate(changePath(id))} />;
}
