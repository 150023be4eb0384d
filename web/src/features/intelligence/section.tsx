import type { SectionProps } from "../../lib/sections";
import { changeRoute, goTo } from "../changes/navigation";
import { IntelligenceScreen } from "./components/IntelligenceScreen";

export default function Section({ navigate }: SectionProps) {
  return <IntelligenceScreen onOpenChange={(changeId) => goTo(navigate, changeRoute(changeId))} />;
}
