import { uuidText, z } from "../../../lib/schema";
import { queueSummarySchema } from "../../monitoring";

export const websiteSchema = z.object({
  host: z.string(),
  associatedAt: z.string(),
});

export type Website = z.infer<typeof websiteSchema>;

export const observationReferenceSchema = z.object({
  observationId: uuidText,
  capturedAt: z.string(),
  retainedAt: z.string(),
});

export type ObservationReference = z.infer<typeof observationReferenceSchema>;

export const discoveredPageSchema = z.object({
  url: z.string(),
  classification: z.string(),
  monitored: z.boolean(),
  monitorId: z.optional(z.nullable(uuidText)),
  state: z.optional(z.enum(["available", "active", "paused", "archived"])),
  baseline: z.optional(z.nullable(observationReferenceSchema)),
  latest: z.optional(z.nullable(observationReferenceSchema)),
  lastCheckedAt: z.optional(z.nullable(z.string())),
  lastResult: z.optional(z.nullable(z.enum(["unchanged", "retained", "error"]))),
});

export type DiscoveredPage = z.infer<typeof discoveredPageSchema>;

export const discoverySchema = z.object({
  host: z.string(),
  requestedUrl: z.string(),
  finalUrl: z.string(),
  capturedAt: z.string(),
  pages: z.array(discoveredPageSchema),
});

export type Discovery = z.infer<typeof discoverySchema>;

const checkFacetSchema = z.enum(["text", "http_status", "final_url"]);

export const checkResultSchema = z.union([
  z.object({ result: z.enum(["unchanged"]), observationId: uuidText, checkedAt: z.string() }),
  z.object({
    result: z.enum(["retained"]),
    observationId: uuidText,
    changeId: uuidText,
    capturedAt: z.string(),
    httpStatus: z.int(),
    facets: z.array(checkFacetSchema),
  }),
  z.object({ result: z.enum(["discarded"]), observationId: uuidText }),
]);

export type CheckResult = z.infer<typeof checkResultSchema>;

export const capturedObservationSchema = z.object({
  observation: z.object({ observationId: uuidText, capturedAt: z.string(), retainedAt: z.string(), httpStatus: z.int() }),
});

export type CapturedObservation = z.infer<typeof capturedObservationSchema>;

export const websiteListAnswerSchema = z.object({ domains: z.array(websiteSchema) });
export const addedWebsiteAnswerSchema = z.object({ domain: websiteSchema });
export const discoveryAnswerSchema = z.object({ discovery: z.nullable(discoverySchema) });
export const selectionAnswerSchema = z.object({ pages: z.array(discoveredPageSchema) });
// A queue summary is recognised first: an answer with numeric counts is one, whatever else it holds.
export const baselineAnswerSchema = z.union([queueSummarySchema, capturedObservationSchema]);
export const checkAnswerSchema = z.union([queueSummarySchema, checkResultSchema]);
