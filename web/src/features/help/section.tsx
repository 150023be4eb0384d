import type { SectionProps } from "../../lib/sections";
import { HelpCenter } from "./components/HelpCenter";

export default function Section({ route, search, navigate }: SectionProps) {
  return <HelpCenter articleId={route.articleId} search={search} navigate={navigate} />;
}
