import type { SectionProps } from "../../lib/sections";
import { ChangeDetailScreen } from "./components/ChangeDetailScreen";
import { ChangesScreen } from "./components/ChangesScreen";
import { changeRoute, companyRoute, goTo } from "./navigation";

export default function Section({ route, navigate }: SectionProps) {
  if (route.changeId !== undefined) {
    return (
      <ChangeDetailScreen
        changeId={route.changeId}
        onChanges={() => navigate("/changes")}
        onOpenCompany={(companyId) => goTo(navigate, companyRoute(companyId))}
      />
    );
  }
  return <ChangesScreen onOpenChange={(changeId) => goTo(navigate, changeRoute(changeId))} />;
}
