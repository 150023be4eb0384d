import { afterEach, beforeEach, describe, expect, it, vi, type Mock } from "vitest";
import {
  cleanProperties,
  type CleanedProperties,
  forgetEventId,
  pendingEventCountForTests,
  SENT_IDS_KEY,
  trackEvent,
  type TrackProperties,
} from "./analytics";
import { setApiBase } from "./api/client";

const WORKSPACE = "0F8FAD5B-D9CB-469F-A165-70867728950E";

describe("cleanProperties", () => {
  it.each<[string, TrackProperties, Record<string, unknown> | null]>([
    [
      "a full event",
      { eventId: "Change_Viewed:ABC", action: "view_change", outcome: "viewed", platform: "desktop", workspaceId: WORKSPACE },
      {
        workspace_id: WORKSPACE.toLowerCase(),
        plan: null,
        platform: "desktop",
        action: "view_change",
        outcome: "viewed",
        event_id: "change_viewed:abc",
      },
    ],
    ["an upper-case action", { eventId: "x", action: "View" }, { action: null }],
    ["an action of 41 characters", { eventId: "x", action: "a".repeat(41) }, { action: null }],
    ["an event id of 80 characters", { eventId: "e".repeat(80) }, { event_id: "e".repeat(80) }],
    ["an event id of 81 characters", { eventId: "e".repeat(81) }, null],
    ["an event id with a space", { eventId: "a b" }, null],
    ["an empty event id", { eventId: "" }, null],
    ["an unknown platform", { eventId: "x", platform: "mobile" }, null],
    ["no platform and no API base", { eventId: "x" }, { platform: "web" }],
    ["a malformed workspace id", { eventId: "x", workspaceId: "ws-1" }, { workspace_id: null }],
    ["a null workspace id", { eventId: "x", workspaceId: null }, { workspace_id: null }],
  ])("%s", (_name, input, expected) => {
    const cleaned = cleanProperties(input);
    if (expected === null) expect(cleaned).toBeNull();
    else expect(cleaned).toMatchObject(expected);
  });

  it("defaults the platform to desktop once an API base is set", () => {
    setApiBase("https://api.example.test");
    expect(cleanProperties({ eventId: "x" })?.platform).toBe("desktop");
  });

  it("hands the members over in their fixed order", () => {
    expect(Object.keys(cleanProperties({ eventId: "x" })!)).toEqual([
      "workspace_id",
      "plan",
      "platform",
      "action",
      "outcome",
      "event_id",
    ]);
  });
});

describe("trackEvent", () => {
  let track: Mock<(type: string, properties: CleanedProperties) => unknown>;

  beforeEach(() => {
    vi.useFakeTimers();
    track = vi.fn();
  });

  afterEach(() => {
    vi.useRealTimers();
  });

  const sentIds = () => JSON.parse(window.sessionStorage.getItem(SENT_IDS_KEY) ?? "[]") as string[];

  it("sends each event id once per window session", () => {
    window.orvelline = { track };
    trackEvent("change_viewed", { eventId: "change_viewed:1" });
    trackEvent("change_viewed", { eventId: "CHANGE_VIEWED:1" });
    expect(track).toHaveBeenCalledTimes(1);
    expect(track.mock.calls[0]![1]).toMatchObject({ event_id: "change_viewed:1" });
  });

  it("never sends a pageview", () => {
    window.orvelline = { track };
    trackEvent("pageview", { eventId: "pageview" });
    expect(track).not.toHaveBeenCalled();
    expect(sentIds()).toEqual([]);
  });

  it("stops taking new ids at 200 while old ids stay sent", () => {
    window.sessionStorage.setItem(SENT_IDS_KEY, JSON.stringify(Array.from({ length: 200 }, (_, i) => `id-${i}`)));
    window.orvelline = { track };
    trackEvent("x", { eventId: "new-id" });
    trackEvent("x", { eventId: "id-7" });
    expect(track).not.toHaveBeenCalled();
    expect(sentIds()).toHaveLength(200);
  });

  it.each([["not json"], ['{"a":1}'], ["[1, 2, null]"]])("treats a stored list %j as empty", (stored) => {
    window.sessionStorage.setItem(SENT_IDS_KEY, stored);
    window.orvelline = { track };
    trackEvent("x", { eventId: "fresh" });
    expect(track).toHaveBeenCalledTimes(1);
  });

  it("lets a forgotten id be sent again", () => {
    window.orvelline = { track };
    trackEvent("desktop_authenticated", { eventId: "desktop_authenticated" });
    forgetEventId("desktop_authenticated");
    trackEvent("desktop_authenticated", { eventId: "desktop_authenticated" });
    trackEvent("desktop_authenticated", { eventId: "desktop_authenticated" });
    expect(track).toHaveBeenCalledTimes(2);
  });

  it("hands over pending events on a retry once the script loads", () => {
    trackEvent("desktop_session_started", { eventId: "desktop_session_started", platform: "desktop" });
    vi.advanceTimersByTime(2000);
    window.orvelline = { track };
    vi.advanceTimersByTime(50);
    expect(track).toHaveBeenCalledWith("desktop_session_started", {
      workspace_id: null,
      plan: null,
      platform: "desktop",
      action: null,
      outcome: null,
      event_id: "desktop_session_started",
    });
  });

  it("gives up after 100 retries and hands both over, in order, with the next event", () => {
    trackEvent("first", { eventId: "first" });
    vi.advanceTimersByTime(8000);
    window.orvelline = { track };
    vi.advanceTimersByTime(1000);
    expect(track).not.toHaveBeenCalled();
    expect(pendingEventCountForTests()).toBe(1);
    trackEvent("second", { eventId: "second" });
    expect(track.mock.calls.map(([type]) => type)).toEqual(["first", "second"]);
  });

  it("keeps handing over the batch when the script's track throws", () => {
    trackEvent("a", { eventId: "a" });
    trackEvent("b", { eventId: "b" });
    track.mockImplementationOnce(() => {
      throw new Error("script fault");
    });
    window.orvelline = { track };
    expect(() => trackEvent("c", { eventId: "c" })).not.toThrow();
    expect(track.mock.calls.map(([type]) => type)).toEqual(["a", "b", "c"]);
    expect(pendingEventCountForTests()).toBe(0);
  });

  it("still queues the event when session storage refuses the write", () => {
    const setItem = vi.spyOn(Storage.prototype, "setItem").mockImplementation(() => {
      throw new Error("quota");
    });
    window.orvelline = { track };
    trackEvent("x", { eventId: "x" });
    expect(track).toHaveBeenCalledTimes(1);
    setItem.mockRestore();
  });
});
