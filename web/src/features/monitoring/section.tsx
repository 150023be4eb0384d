import { Unavailable } from "../../components/Unavailable";
import type { SectionProps } from "../../lib/sections";

export default function Section({ route }: SectionProps) {
  return <Unavailable title={route.section === "activity" ? "Monitoring Activity" : "Monitored Pages"} />;
}
