export {
  categoryClass,
  categoryLabel,
  categoryLabels,
  confidenceLabel,
  feedOrder,
  importanceClass,
  importanceLabel,
  importanceOrder,
  importanceRank,
  interpretationText,
  kindTexts,
  wordClass,
  type KindTexts,
} from "./labels";
export { AnalysisSection } from "./components/AnalysisSection";
export { EventTags } from "./components/EventTags";
export { fetchIntelligence, INTELLIGENCE_FAILED } from "./api/intelligence";
export { intelligenceListSchema, type IntelligenceList } from "./api/records";
