import { describe, expect, it } from "vitest";
import { notificationPageSchema } from "./notifications";

const PAGE = { notifications: [], unreadCount: 3, limit: 20, offset: 40, hasMore: false };

describe("notificationPageSchema", () => {
  it.each([
    ["the lowest counts", { unreadCount: 0, limit: 1, offset: 0 }, true],
    ["a negative unread count", { unreadCount: -1 }, false],
    ["a zero limit", { limit: 0 }, false],
    ["a negative offset", { offset: -20 }, false],
    ["a fractional offset", { offset: 1.5 }, false],
    ["a count given as text", { unreadCount: "3" }, false],
  ])("%s: accepted %s", (_name, change, accepted) => {
    expect(notificationPageSchema().safeParse({ ...PAGE, ...change }).success).toBe(accepted);
  });
});
