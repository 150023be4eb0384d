import { callService, withQuery } from "../../../lib/api";
import { intelligenceListSchema, type IntelligenceList } from "./records";

export const INTELLIGENCE_FAILED = "Intelligence could not be loaded.";

/** The workspace's latest intelligence events. */
export function fetchIntelligence(limit: number, signal?: AbortSignal | null): Promise<IntelligenceList> {
  return callService(withQuery("/v1/intelligence", { limit }), intelligenceListSchema, {
    signal: signal ?? null,
    headers: { accept: "application/json" },
    fallback: INTELLIGENCE_FAILED,
  });
}
