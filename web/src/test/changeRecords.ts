import type { ChangeDetail, ChangeSummary, IntelligenceEvent } from "../features/changes/api/records";

export const COMPANY = { id: "11111111-1111-4111-8111-111111111111", name: "Northwind Analytics" };
export const CHANGE_A = "aaaaaaaa-0000-4000-8000-00000000000a";
export const CHANGE_B = "bbbbbbbb-0000-4000-8000-00000000000b";
export const BEFORE_OBS = "0b0b0b0b-0000-4000-8000-0000000000b0";
export const AFTER_OBS = "0a0a0a0a-0000-4000-8000-0000000000a0";
const TARGET = "22222222-2222-4222-8222-222222222222";

export function changeSummary(over: Partial<ChangeSummary> = {}): ChangeSummary {
  return {
    id: CHANGE_A,
    createdAt: "2026-03-02T09:30:00.000Z",
    canonicalTargetId: TARGET,
    canonicalUrl: "https://northwind.example/pricing",
    companies: [COMPANY],
    facets: ["text"],
    country: null,
    before: { capturedAt: "2026-03-01T09:00:00.000Z", httpStatus: 200, finalUrl: "https://northwind.example/pricing" },
    after: { capturedAt: "2026-03-02T09:00:00.000Z", httpStatus: 200, finalUrl: "https://northwind.example/pricing" },
    ...over,
  };
}

export function intelligenceEvent(over: Partial<IntelligenceEvent> = {}): IntelligenceEvent {
  return {
    id: "33333333-3333-4333-8333-333333333333",
    createdAt: "2026-03-02T10:00:00.000Z",
    changeId: CHANGE_A,
    canonicalTargetId: TARGET,
    canonicalUrl: "https://northwind.example/pricing",
    companies: [COMPANY],
    category: "pricing",
    importance: "important",
    title: "Prices went up",
    summary: "Starter moved to $59.",
    analysis: "Expect sales to cite it.",
    confidence: "high",
    deterministic: false,
    ...over,
  };
}

const observation = (id: string, capturedAt: string, httpStatus = 200) => ({
  id,
  capturedAt,
  retainedAt: capturedAt,
  requestedUrl: "https://northwind.example/pricing",
  finalUrl: "https://northwind.example/pricing",
  httpStatus,
  contentHash: "c",
  textHash: "t",
});

export function changeDetail(over: Partial<ChangeDetail> = {}): ChangeDetail {
  return {
    id: CHANGE_A,
    createdAt: "2026-03-02T09:30:00.000Z",
    canonicalTargetId: TARGET,
    canonicalUrl: "https://northwind.example/pricing",
    companies: [COMPANY],
    facets: ["text"],
    country: null,
    differVersion: "1",
    noiseRuleVersion: "1",
    factualPayload: {
      text: {
        beforeSha256: "a",
        afterSha256: "b",
        normalizedBeforeSha256: "c",
        normalizedAfterSha256: "d",
        unifiedDiff: "--- before\n+++ after\n@@ -1 +1 @@\n-Starter $49\n+Starter $59\n",
        truncated: false,
      },
    },
    structuredChanges: { algorithmVersion: "1", bounded: false, facts: [] },
    before: observation(BEFORE_OBS, "2026-03-01T09:00:00.000Z"),
    after: observation(AFTER_OBS, "2026-03-02T09:00:00.000Z"),
    intelligence: { interpretation: "current", events: [intelligenceEvent()] },
    ...over,
  };
}
