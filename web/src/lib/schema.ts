import * as z from "zod/mini";

// The page runs under a content-security policy without 'unsafe-eval'; keep zod
// from probing for `new Function` on its first object parse.
z.config({ jitless: true });

export { z };
