import { lazySchema, z } from "../lib/schema";

/** The shell's answer to desktop_config, or its rejection, kept until the view can show it. */
export type ConfigAnswer = { ok: true; value: unknown } | { ok: false; error: unknown };

export const desktopConfigSchema = lazySchema(() =>
  z.object({
    apiBaseUrl: z.nullable(z.string()),
    oauthConfigured: z.boolean(),
    signedIn: z.boolean(),
    automaticSignIn: z.boolean(),
    backgroundRunning: z.boolean(),
    platform: z.string(),
    backgroundSupported: z.boolean(),
    nativeNotificationsSupported: z.boolean(),
  }),
);

export type DesktopConfig = z.infer<ReturnType<typeof desktopConfigSchema>>;

export const signInAnswerSchema = lazySchema(() =>
  z.object({
    outcome: z.string(),
    message: z.optional(z.nullable(z.string())),
  }),
);

export const signOutAnswerSchema = lazySchema(() => z.object({ revocation: z.string() }));
