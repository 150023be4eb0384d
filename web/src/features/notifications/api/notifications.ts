import { callService } from "../../../lib/api/callService";
import { apiFetch } from "../../../lib/api/client";
import { servicePath } from "../../../lib/api/servicePath";
import { lazySchema, uuidText as uuid, wholeNumberFrom, z } from "../../../lib/schema";

export const notificationItemSchema = lazySchema(() =>
  z.object({
    id: uuid,
    kind: z.enum(["change", "intelligence"]),
    changeId: uuid,
    companyName: z.string(),
    canonicalUrl: z.string(),
    title: z.string(),
    summary: z.string(),
    occurredAt: z.string(),
    unread: z.boolean(),
  }),
);

export const notificationPageSchema = lazySchema(() =>
  z.object({
    notifications: z.array(notificationItemSchema()),
    unreadCount: wholeNumberFrom(0),
    limit: wholeNumberFrom(1),
    offset: wholeNumberFrom(0),
    hasMore: z.boolean(),
  }),
);

export type NotificationItem = z.infer<ReturnType<typeof notificationItemSchema>>;
export type NotificationPage = z.infer<ReturnType<typeof notificationPageSchema>>;

export const NOTIFICATION_PAGE_SIZE = 20;

const LOAD_FAILED = "Notifications could not be loaded.";

/** One page of the user's in-app notifications; any bad status or shape is a failed load. */
export function loadNotifications(offset: number, signal: AbortSignal): Promise<NotificationPage> {
  return callService(servicePath`/v1/notifications?limit=${NOTIFICATION_PAGE_SIZE}&offset=${offset}`, notificationPageSchema(), {
    signal,
    fallback: LOAD_FAILED,
  });
}

export function markNotificationRead(id: string): Promise<unknown> {
  return apiFetch(servicePath`/v1/notifications/${id}/read`, { method: "POST" });
}

/** True when the service accepted the mark; a failed request rejects. */
export async function markAllNotificationsRead(): Promise<boolean> {
  const response = await apiFetch("/v1/notifications/read-all", { method: "POST" });
  return response.ok;
}
