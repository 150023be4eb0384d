import { apiFetch } from "../../../lib/api";
import { lazySchema, z } from "../../../lib/schema";

// Only an exact `true` counts as on; anything else the service sends reads as off.
export const notificationPreferencesSchema = lazySchema(() =>
  z.pipe(
    z.looseObject({ changes: z.optional(z.unknown()), intelligence: z.optional(z.unknown()) }),
    z.transform((value) => ({ changes: value.changes === true, intelligence: value.intelligence === true })),
  ),
);

export interface NotificationPreferences {
  changes: boolean;
  intelligence: boolean;
}

export const PREFERENCES_LOAD_FAILED = "Notification preferences could not be loaded.";
export const PREFERENCES_SAVE_FAILED = "Notification preferences could not be saved.";

export async function loadNotificationPreferences(signal: AbortSignal): Promise<NotificationPreferences> {
  const response = await apiFetch("/v1/notification-preferences", { signal });
  if (!response.ok) throw new Error(PREFERENCES_LOAD_FAILED);
  const parsed = notificationPreferencesSchema().safeParse(await response.json().catch(() => null));
  if (!parsed.success) throw new Error(PREFERENCES_LOAD_FAILED);
  return parsed.data;
}

/** True when the service stored the whole new choice. */
export async function saveNotificationPreferences(choice: NotificationPreferences): Promise<boolean> {
  const response = await apiFetch("/v1/notification-preferences", {
    method: "PUT",
    headers: { "content-type": "application/json" },
    body: JSON.stringify({ changes: choice.changes, intelligence: choice.intelligence }),
  });
  return response.ok;
}
