import type { IntelligenceEvent, InterpretationState } from "../changes/api/records";

const IMPORTANCE_RANKS: Record<string, number> = { critical: 0, important: 1, interesting: 2 };
const CONFIDENCE_WORDS = new Set(["low", "medium", "high"]);

const own = (table: Record<string, string | number>, word: string) => Object.hasOwn(table, word);
const capitalized = (word: string) => word.charAt(0).toUpperCase() + word.slice(1);

/** critical 0, important 1, interesting 2, every other word 3. */
export function importanceRank(importance: string): number {
  return own(IMPORTANCE_RANKS, importance) ? IMPORTANCE_RANKS[importance]! : 3;
}

export function importanceLabel(importance: string): string {
  return own(IMPORTANCE_RANKS, importance) ? capitalized(importance) : importance;
}

export function confidenceLabel(confidence: string): string {
  return `${CONFIDENCE_WORDS.has(confidence) ? capitalized(confidence) : confidence} confidence`;
}

export const categoryLabels: Readonly<Record<string, string>> = {
  pricing: "Pricing",
  product: "Product",
  positioning: "Positioning",
  messaging: "Messaging",
  cta: "CTA",
  promotion: "Promotion",
  design: "Design",
  content: "Content",
  seo: "SEO",
  customer_proof: "Customer proof",
  navigation: "Navigation",
  availability: "Availability",
  technical: "Technical",
};

export function categoryLabel(category: string): string {
  return own(categoryLabels, category) ? categoryLabels[category]! : category;
}

// A service word becomes part of a class name only when it cannot add a class or
// escape its prefix; anything else gets the neutral look.
const CLASS_WORD = /^[a-z_]+$/;

/** "<prefix> <prefix>-<word>", or "<prefix> <prefix>-other" for a word outside a-z and "_". */
export function wordClass(prefix: string, word: string): string {
  return `${prefix} ${prefix}-${CLASS_WORD.test(word) ? word : "other"}`;
}

export const importanceClass = (importance: string) => wordClass("importance", importance);
export const categoryClass = (category: string) => wordClass("category", category);

const INTERPRETATION_TEXTS: Record<InterpretationState, string | null> = {
  queued: "Queued for analysis.",
  pending: "Queued for analysis.",
  analyzing: "Analyzing.",
  current: "Analysis complete.",
  not_needed: "Analysis not required.",
  unavailable: "Analysis unavailable.",
  none: "Analysis unavailable.",
  provider_unavailable: "Provider temporarily unavailable.",
  failed: "Analysis could not be completed.",
  allowance: null,
};

/** The state line of a change's interpretation, or null when the state has none. */
export function interpretationText(state: InterpretationState): string | null {
  return INTERPRETATION_TEXTS[state];
}

export interface KindTexts {
  tag: string;
  summaryLead: string;
  analysisLead: string;
  note: string;
}

const OBSERVED: KindTexts = {
  tag: "Observed change",
  summaryLead: "Observed change. ",
  analysisLead: "What changed. ",
  note: "This reading records the structured comparison. It does not infer business significance.",
};

const INTERPRETED: KindTexts = {
  tag: "AI interpretation",
  summaryLead: "AI interpretation. ",
  analysisLead: "Potential business significance. ",
  note: "Recommended actions: this reading does not verify a business fact or recommend an action.",
};

export function kindTexts(deterministic: boolean): KindTexts {
  return deterministic ? OBSERVED : INTERPRETED;
}

/** Feed order: the later `createdAt` first; equal times by importance. */
export function feedOrder(events: readonly IntelligenceEvent[]): IntelligenceEvent[] {
  return [...events].sort((a, b) => {
    if (a.createdAt !== b.createdAt) return a.createdAt < b.createdAt ? 1 : -1;
    return importanceRank(a.importance) - importanceRank(b.importance);
  });
}

/** Analysis order: by importance; equal ranks keep the service's order. */
export function importanceOrder<T extends { importance: string }>(events: readonly T[]): T[] {
  return [...events].sort((a, b) => importanceRank(a.importance) - importanceRank(b.importance));
}
