import { Unavailable } from "../../components/Unavailable";
import type { SectionProps } from "../../lib/sections";

export default function Section(_props: SectionProps) {
  return <Unavailable title="Reports" />;
}
