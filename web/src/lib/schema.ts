import * as z from "zod/mini";
import { isUuid } from "./uuid";

// The page runs under a content-security policy without 'unsafe-eval'; keep zod
// from probing for `new Function` on its first object parse.
z.config({ jitless: true });

export { z };

/** A text member that must be a UUID as the records validate it. */
export const uuidText = z.string().check(z.refine(isUuid, "Expected a UUID"));

/**
 * A schema built on its first use. Building one runs code for every member, so a module that
 * only declares schemas costs nothing at start-up until a call reads an answer with them.
 */
export function lazySchema<T>(build: () => T): () => T {
  let schema: T | undefined;
  return () => (schema ??= build());
}

/**
 * A whole number from `least` up. A refine rather than zod's range checks: start-up code reads
 * counts too, and every zod function a screen uses lands in the module start-up loads.
 */
export const wholeNumberFrom = (least: number) => z.int().check(z.refine((value: number) => value >= least));
