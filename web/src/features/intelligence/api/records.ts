import { intelligenceEventSchema } from "../../changes";
import { z } from "../../../lib/schema";

/** The feed call's answer: the workspace's latest readings and the row limit the service applied. */
export const intelligenceListSchema = z.object({
  events: z.array(intelligenceEventSchema),
  limit: z.int(),
});
export type IntelligenceList = z.infer<typeof intelligenceListSchema>;
