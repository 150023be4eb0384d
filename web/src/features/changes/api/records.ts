import { uuidText, z } from "../../../lib/schema";

export const changeFacetSchema = z.enum(["text", "http_status", "final_url"]);
export type ChangeFacet = z.infer<typeof changeFacetSchema>;

export const changeCompanySchema = z.object({ id: uuidText, name: z.string() });

export const observationSideSchema = z.object({
  capturedAt: z.string(),
  httpStatus: z.int(),
  finalUrl: z.string(),
});

export const changeSummarySchema = z.object({
  id: uuidText,
  createdAt: z.string(),
  canonicalTargetId: uuidText,
  canonicalUrl: z.string(),
  companies: z.array(changeCompanySchema),
  facets: z.array(changeFacetSchema),
  country: z.optional(z.nullable(z.string())),
  before: observationSideSchema,
  after: observationSideSchema,
});

export type ChangeSummary = z.infer<typeof changeSummarySchema>;

export const changeListAnswerSchema = z.object({
  changes: z.array(changeSummarySchema),
  limit: z.int(),
});

export type ChangeListAnswer = z.infer<typeof changeListAnswerSchema>;

export type ChangeCompany = z.infer<typeof changeCompanySchema>;

/** One retained capture. */
export const observationSchema = z.object({
  id: uuidText,
  capturedAt: z.string(),
  retainedAt: z.string(),
  requestedUrl: z.string(),
  finalUrl: z.string(),
  httpStatus: z.int(),
  contentHash: z.string(),
  textHash: z.string(),
});
export type Observation = z.infer<typeof observationSchema>;

export const factualPayloadSchema = z.object({
  text: z.optional(
    z.object({
      beforeSha256: z.string(),
      afterSha256: z.string(),
      normalizedBeforeSha256: z.string(),
      normalizedAfterSha256: z.string(),
      unifiedDiff: z.string(),
      truncated: z.boolean(),
    }),
  ),
  http_status: z.optional(z.object({ before: z.int(), after: z.int() })),
  final_url: z.optional(z.object({ before: z.string(), after: z.string() })),
});
export type FactualPayload = z.infer<typeof factualPayloadSchema>;

export const structuredChangeFactSchema = z.object({
  kind: z.enum(["document_title", "h1", "h2", "primary_action", "navigation"]),
  change: z.enum(["changed", "added", "removed", "label_changed", "destination_changed"]),
  before: z.nullable(z.string()),
  after: z.nullable(z.string()),
  beforeHref: z.nullable(z.string()),
  afterHref: z.nullable(z.string()),
});
export type StructuredChangeFact = z.infer<typeof structuredChangeFactSchema>;

export const structuredChangesSchema = z.object({
  // Only the first version of the comparison is known; any other fails validation.
  algorithmVersion: z.enum(["1"]),
  bounded: z.boolean(),
  facts: z.array(structuredChangeFactSchema),
});
export type StructuredChanges = z.infer<typeof structuredChangesSchema>;

/** One reading of a change; also a row of the Intelligence feed. */
export const intelligenceEventSchema = z.object({
  id: uuidText,
  createdAt: z.string(),
  changeId: uuidText,
  canonicalTargetId: uuidText,
  canonicalUrl: z.string(),
  companies: z.array(changeCompanySchema),
  category: z.string(),
  importance: z.string(),
  title: z.string(),
  summary: z.string(),
  analysis: z.string(),
  confidence: z.string(),
  deterministic: z.boolean(),
});
export type IntelligenceEvent = z.infer<typeof intelligenceEventSchema>;

export const interpretationStateSchema = z.enum([
  "pending",
  "queued",
  "analyzing",
  "current",
  "failed",
  "none",
  "not_needed",
  "allowance",
  "unavailable",
  "provider_unavailable",
]);
export type InterpretationState = z.infer<typeof interpretationStateSchema>;

/** How an interpretation was produced; validated, never shown. */
export const interpretationProvenanceSchema = z.object({
  id: uuidText,
  promptVersion: z.string(),
  outputSchemaVersion: z.string(),
  taxonomyVersion: z.string(),
  provider: z.string(),
  model: z.string(),
  status: z.string(),
  createdAt: z.string(),
  supersededAt: z.nullable(z.string()),
});
export type InterpretationProvenance = z.infer<typeof interpretationProvenanceSchema>;

export const changeIntelligenceSchema = z.object({
  interpretation: interpretationStateSchema,
  provenance: z.optional(interpretationProvenanceSchema),
  events: z.array(intelligenceEventSchema),
});
export type ChangeIntelligence = z.infer<typeof changeIntelligenceSchema>;

export const changeDetailSchema = z.object({
  id: uuidText,
  createdAt: z.string(),
  canonicalTargetId: uuidText,
  canonicalUrl: z.string(),
  companies: z.array(changeCompanySchema),
  facets: z.array(changeFacetSchema),
  country: z.optional(z.nullable(z.string())),
  differVersion: z.string(),
  noiseRuleVersion: z.string(),
  factualPayload: factualPayloadSchema,
  structuredChanges: z.nullable(structuredChangesSchema),
  before: observationSchema,
  after: observationSchema,
  intelligence: changeIntelligenceSchema,
});
export type ChangeDetail = z.infer<typeof changeDetailSchema>;

export const changeDetailAnswerSchema = z.object({ change: changeDetailSchema });
