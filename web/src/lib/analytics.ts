import { currentWorkspaceId, hasApiBase } from "./api/client";
import { readSession, writeSession } from "./storage";
import { hasUuidShape } from "./uuid";

export type AnalyticsPlatform = "web" | "desktop" | "server";

export interface TrackProperties {
  eventId: string;
  action?: string | null;
  outcome?: string | null;
  platform?: string;
  workspaceId?: string | null;
}

export interface CleanedProperties {
  workspace_id: string | null;
  plan: null;
  platform: AnalyticsPlatform;
  action: string | null;
  outcome: string | null;
  event_id: string;
}

interface PendingEvent {
  type: string;
  properties: CleanedProperties;
}

declare global {
  interface Window {
    orvelline?: { track?: (type: string, properties: CleanedProperties) => unknown };
  }
}

export const SENT_IDS_KEY = "quorvane.ov.sent";
export const SENT_IDS_LIMIT = 200;
const RETRY_DELAY_MS = 50;
const RETRY_LIMIT = 100;

const EVENT_ID = /^[a-z0-9_:-]{1,80}$/;
const LABEL = /^[a-z0-9_]{1,40}$/;
const PLATFORMS: readonly string[] = ["web", "desktop", "server"];

let pending: PendingEvent[] = [];
let retryPending = false;
let tries = 0;

/** The fixed shape handed to the analytics script, or null when the event must be dropped. */
export function cleanProperties(input: TrackProperties): CleanedProperties | null {
  const eventId = typeof input.eventId === "string" ? input.eventId.toLowerCase() : "";
  if (!EVENT_ID.test(eventId)) return null;
  const platform = input.platform ?? (hasApiBase() ? "desktop" : "web");
  if (!PLATFORMS.includes(platform)) return null;
  const workspace = input.workspaceId !== undefined ? input.workspaceId : currentWorkspaceId();
  const label = (value: unknown) => (typeof value === "string" && LABEL.test(value) ? value : null);
  return {
    workspace_id: hasUuidShape(workspace) ? workspace.toLowerCase() : null,
    plan: null,
    platform: platform as AnalyticsPlatform,
    action: label(input.action),
    outcome: label(input.outcome),
    event_id: eventId,
  };
}

function readSentIds(): string[] {
  try {
    const stored: unknown = JSON.parse(readSession(SENT_IDS_KEY) ?? "[]");
    return Array.isArray(stored) ? stored.filter((id): id is string => typeof id === "string") : [];
  } catch {
    return [];
  }
}

// A list that cannot be saved only risks a repeat; the event still goes on.
function writeSentIds(ids: string[]): void {
  writeSession(SENT_IDS_KEY, JSON.stringify(ids));
}

/** Queues a product event for the analytics script; each event id is sent once per window session. */
export function trackEvent(type: string, properties: TrackProperties): void {
  if (type === "pageview") return;
  const cleaned = cleanProperties(properties);
  if (!cleaned) return;
  const sent = readSentIds();
  if (sent.includes(cleaned.event_id) || sent.length >= SENT_IDS_LIMIT) return;
  sent.push(cleaned.event_id);
  writeSentIds(sent);
  pending.push({ type, properties: cleaned });
  tries = 0;
  flush();
}

/** Lets an event id be sent again in this window session. */
export function forgetEventId(eventId: string): void {
  try {
    if (!window.sessionStorage) return;
  } catch {
    return;
  }
  writeSentIds(readSentIds().filter((id) => id !== eventId));
}

let retryTimer: ReturnType<typeof setTimeout> | undefined;

function flush(): void {
  const track = window.orvelline?.track;
  if (typeof track !== "function") {
    if (!retryPending && pending.length > 0 && tries < RETRY_LIMIT) {
      tries += 1;
      retryPending = true;
      retryTimer = setTimeout(() => {
        retryTimer = undefined;
        retryPending = false;
        flush();
      }, RETRY_DELAY_MS);
    }
    return;
  }
  const batch = pending;
  pending = [];
  for (const event of batch) {
    try {
      track.call(window.orvelline, event.type, event.properties);
    } catch {
      // A fault in the third-party script must not cost the rest of the batch
      // or the screen that tracked.
    }
  }
}

/** Test hook: an empty queue and no retry state. */
export function resetAnalyticsForTests(): void {
  // A retry left running would fire after the test's window is gone.
  clearTimeout(retryTimer);
  retryTimer = undefined;
  pending = [];
  retryPending = false;
  tries = 0;
}

export function pendingEventCountForTests(): number {
  return pending.length;
}
