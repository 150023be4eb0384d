import { changePath } from "../../lib/inPageRoutes";
import type { SectionProps } from "../../lib/sections";
import { ReportsScreen } from "./components/ReportsScreen";

export default function Section({ search, navigate }: SectionProps) {
  return <ReportsScreen search={search} onOpenChange={(id) => navigate(changePath(id))} />;
}
