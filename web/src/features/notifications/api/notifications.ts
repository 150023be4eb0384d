import { callService } from "../../../lib/api/callService";
import { apiFetch } from "../../../lib/api/client";
import { servicePath } from "../../../lib/api/servicePath";
import { lazySchema, uuidText as uuid, z } from "../../../lib/schema";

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

// A whole number from `least` up. A refine rather than zod's range check: the bell is part of
// start-up, and no other start-up record needs the range checks.
const wholeFrom = (least: number) => z.int().check(z.refine((value: number) => value >= least));

export const notificationPageSchema = lazySchema(() =>
  z.object({
    notifications: z.array(notificationItemSchema()),
    unreadCount: wholeFrom(0),
    limit: wholeFrom(1),
    offset: wholeFrom(0),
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
