import { useCallback, useId, useRef, useState } from "react";
import { moveFocus } from "../../../components/moveFocus";
import { useDismiss } from "../../../components/useDismiss";
import { isAbortError } from "../../../lib/api/abort";
import { usePoll } from "../../../lib/hooks/usePoll";
import { changePath } from "../../../lib/inPageRoutes";
import { relativeTime } from "../../../lib/relativeTime";
import { hostAndPath } from "../../../lib/urlText";
import {
  loadNotifications,
  markAllNotificationsRead,
  markNotificationRead,
  NOTIFICATION_PAGE_SIZE,
  type NotificationItem,
} from "../api/notifications";

export const BELL_POLL_MS = 15_000;

export function badgeText(unread: number): string | null {
  if (unread <= 0) return null;
  return unread > 99 ? "99+" : String(unread);
}

export function bellLabel(unread: number): string {
  return unread > 0 ? `Notifications, ${unread} unread` : "Notifications";
}

export function kindLabel(kind: string): string {
  return kind === "intelligence" ? "Intelligence" : "Change";
}

function BellIcon() {
  return (
    <svg className="notification-icon" viewBox="0 0 16 16" aria-hidden="true" focusable="false">
      <path d="M8 1.5a4.5 4.5 0 0 0-4.5 4.5v2.6L2.2 11v.8h11.6V11l-1.3-2.4V6A4.5 4.5 0 0 0 8 1.5zM6.2 12.8a1.8 1.8 0 0 0 3.6 0z" />
    </svg>
  );
}

export function NotificationBell({ onOpen }: { onOpen: (path: string) => void }) {
  const [open, setOpen] = useState(false);
  const [unread, setUnread] = useState(0);
  const [items, setItems] = useState<NotificationItem[]>([]);
  const [offset, setOffset] = useState(0);
  const [hasMore, setHasMore] = useState(false);
  const [loading, setLoading] = useState(false);
  const [failed, setFailed] = useState(false);
  const rootRef = useRef<HTMLDivElement>(null);
  const buttonRef = useRef<HTMLButtonElement>(null);
  const panelId = useId();

  const page = open ? offset : 0;
  const cycle = `${open}\n${page}`;
  // A new cycle is loading from its first frame, before its load starts, so a panel that opens
  // on an empty list never shows "No notifications." while the list is on its way.
  const [shownCycle, setShownCycle] = useState(cycle);
  if (shownCycle !== cycle) {
    setShownCycle(cycle);
    setLoading(true);
  }

  // A cycle starts when the bell appears, opens, closes or moves its offset: the page loads at once,
  // then on every visible tick.
  usePoll(
    async (signal) => {
      setLoading(true);
      try {
        const answer = await loadNotifications(page, signal);
        if (signal.aborted) return;
        setUnread(answer.unreadCount);
        setItems(answer.notifications);
        setOffset(answer.offset);
        setHasMore(answer.hasMore);
        setFailed(false);
      } catch (error) {
        if (signal.aborted || isAbortError(error)) return;
        setFailed(true);
      }
      setLoading(false);
    },
    { intervalMs: BELL_POLL_MS, key: cycle, immediate: true },
  );

  // The focus inside the panel goes back to the bell button instead of falling to the body.
  useDismiss(open, [rootRef], () => {
    if (rootRef.current?.contains(document.activeElement) && buttonRef.current) moveFocus(buttonRef.current);
    setOpen(false);
  });

  const choose = useCallback(
    (item: NotificationItem) => {
      markNotificationRead(item.id).catch(() => undefined);
      setItems((current) => current.map((entry) => (entry.id === item.id ? { ...entry, unread: false } : entry)));
      if (item.unread) setUnread((count) => Math.max(0, count - 1));
      setOpen(false);
      onOpen(changePath(item.changeId));
    },
    [onOpen],
  );

  const markAll = () => {
    markAllNotificationsRead().then(
      (ok) => {
        if (!ok) {
          setFailed(true);
          return;
        }
        setItems((current) => current.map((entry) => ({ ...entry, unread: false })));
        setUnread(0);
      },
      () => undefined,
    );
  };

  const badge = badgeText(unread);
  const now = Date.now();

  return (
    <div className="notification-bell" ref={rootRef}>
      <button
        type="button"
        ref={buttonRef}
        className="notification-button"
        aria-label={bellLabel(unread)}
        aria-expanded={open}
        aria-controls={panelId}
        onClick={() => setOpen((value) => !value)}
      >
        <BellIcon />
        {badge !== null && (
          <span className="notification-count" aria-hidden="true">
            {badge}
          </span>
        )}
      </button>
      {open && (
        <div className="notification-panel" id={panelId} role="region" aria-label="Notifications">
          <div className="notification-actions">
            {offset > 0 ? (
              <button type="button" className="notification-text" onClick={() => setOffset(0)}>
                Latest
              </button>
            ) : (
              <span />
            )}
            {unread > 0 && (
              <button type="button" className="notification-text" onClick={markAll}>
                Mark all read
              </button>
            )}
          </div>
          {failed && <p className="notification-empty">Notifications could not be loaded.</p>}
          {!failed && items.length === 0 && (
            <p className="notification-empty">{loading ? "Loading notifications." : "No notifications."}</p>
          )}
          {items.length > 0 && (
            <ol className="notification-list">
              {items.map((item) => (
                <li key={item.id}>
                  <button
                    type="button"
                    className="notification-item"
                    data-unread={item.unread ? "true" : "false"}
                    onClick={() => choose(item)}
                  >
                    <span className="notification-meta">
                      <span className={`notification-kind notification-kind-${item.kind}`}>{kindLabel(item.kind)}</span>
                      {" · "}
                      {item.companyName}
                      {" · "}
                      {hostAndPath(item.canonicalUrl)}
                      {" · "}
                      {relativeTime(item.occurredAt, now)}
                    </span>
                    <span className="notification-title">{item.title}</span>
                    {item.summary !== item.title && <span className="notification-summary">{item.summary}</span>}
                  </button>
                </li>
              ))}
            </ol>
          )}
          {hasMore && (
            <button
              type="button"
              className="notification-text"
              onClick={() => setOffset((value) => value + NOTIFICATION_PAGE_SIZE)}
            >
              Earlier
            </button>
          )}
        </div>
      )}
    </div>
  );
}
