import { Unavailable } from "../../components/Unavailable";
import type { SectionProps } from "../../lib/sections";

export default function Section({ route }: SectionProps) {
  if (route.companyId !== undefined && route.companyChanges) return <Unavailable title="Company changes" />;
  if (route.companyId !== undefined) return <Unavailable title="Company" />;
  return <Unavailable title="Companies" />;
}
