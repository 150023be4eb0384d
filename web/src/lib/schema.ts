import * as z from "zod/mini";
import { isUuid } from "./uuid";

// The page runs under a content-security policy without 'unsafe-eval'; keep zod
// from probing for `new Function` on its first object parse.
z.config({ jitless: true });

export { z };

/** A text member that must be a UUID as the records validate it. */
export const uuidText = z.string().check(z.refine(isUuid, "Expected a UUID"));
