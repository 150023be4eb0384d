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
