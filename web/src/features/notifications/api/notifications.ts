import { apiFetch } from "../../../lib/api";
import { lazySchema, z } from "../../../lib/schema";
import { isUuid } from "../../../lib/uuid";

const uuid = () => z.string().check(z.refine(isUuid, "Expected a UUID"));

export const notificationItemSchema = lazySchema(() =>
  z.object({
    id: uuid(),
    kind: z.enum(["change", "intelligence"]),
    changeId: uuid(),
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
    unreadCount: z.int().check(z.minimum(0)),
    limit: z.int().check(z.minimum(1)),
    offset: z.int().check(z.minimum(0)),
    hasMore: z.boolean(),
  }),
);

export type NotificationItem = z.infer<ReturnType<typeof notificationItemSchema>>;
export type NotificationPage = z.infer<ReturnType<typeof notificationPageSchema>>;

export const NOTIFICATION_PAGE_SIZE = 20;

export class NotificationLoadError extends Error {
  constructor() {
    super("Notifications could not be loaded.");
    this.name = "NotificationLoadError";
  }
}

/** One page of the user's in-app notifications; any bad status or shape is a failed load. */
export async function loadNotifications(offset: number, signal: AbortSignal): Promise<NotificationPage> {
  const response = await apiFetch(`/v1/notifications?limit=${NOTIFICATION_PAGE_SIZE}&offset=${offset}`, { signal });
  if (!response.ok) throw new NotificationLoadError();
  let body: unknown;
  try {
    body = await response.json();
  } catch {
    throw new NotificationLoadError();
  }
  const parsed = notificationPageSchema().safeParse(body);
  if (!parsed.success) throw new NotificationLoadError();
  return parsed.data;
}

export function markNotificationRead(id: string): Promise<unknown> {
  return apiFetch(`/v1/notifications/${id}/read`, { method: "POST" });
}

/** True when the service accepted the mark; a failed request rejects. */
export async function markAllNotificationsRead(): Promise<boolean> {
  const response = await apiFetch("/v1/notifications/read-all", { method: "POST" });
  return response.ok;
}
