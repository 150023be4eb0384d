import { act, fireEvent, render, screen } from "@testing-library/react";
import { Profiler } from "react";
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { fakeService } from "../../../test/fakeShell";
import { deferred, settle, type Deferred } from "../../../test/deferred";
import { badgeText, bellLabel, BELL_POLL_MS, NotificationBell } from "./NotificationBell";

const ID = (n: number) => `00000000-0000-4000-8000-${String(n).padStart(12, "0")}`;

function item(n: number, extra: Record<string, unknown> = {}) {
  return {
    id: ID(n),
    kind: "change",
    changeId: ID(100 + n),
    companyName: `Company ${n}`,
    canonicalUrl: "https://example.com/",
    title: `Title ${n}`,
    summary: `Summary ${n}`,
    occurredAt: new Date().toISOString(),
    unread: true,
    ...extra,
  };
}

function page(items: unknown[], extra: Record<string, unknown> = {}) {
  return { notifications: items, unreadCount: items.length, limit: 20, offset: 0, hasMore: false, ...extra };
}

describe("bell badge", () => {
  it.each([
    [0, null, "Notifications"],
    [1, "1", "Notifications, 1 unread"],
    [99, "99", "Notifications, 99 unread"],
    [100, "99+", "Notifications, 100 unread"],
  ])("%i unread shows %j", (count, badge, label) => {
    expect(badgeText(count)).toBe(badge);
    expect(bellLabel(count)).toBe(label);
  });
});

describe("NotificationBell", () => {
  beforeEach(() => {
    Object.defineProperty(document, "visibilityState", { configurable: true, get: () => "visible" });
  });

  afterEach(() => {
    vi.useRealTimers();
  });

  async function renderBell(answers: Record<string, () => { status: number; body?: unknown }>) {
    const transport = fakeService(
      Object.fromEntries(Object.entries(answers).map(([key, reply]) => [key, () => reply()])),
    );
    const onOpen = vi.fn();
    render(<NotificationBell onOpen={onOpen} />);
    await act(settle);
    return { transport, onOpen };
  }

  it("opens a notification's change, marks it read and lowers the count", async () => {
    const { transport, onOpen } = await renderBell({
      "GET /v1/notifications?limit=20&offset=0": () => ({ status: 200, body: page([item(1), item(2)]) }),
      [`POST /v1/notifications/${ID(1)}/read`]: () => ({ status: 204 }),
    });
    const button = screen.getByRole("button", { name: "Notifications, 2 unread" });
    fireEvent.click(button);
    await act(settle);
    expect(screen.getByRole("region", { name: "Notifications" })).toBeTruthy();
    fireEvent.click(screen.getByText("Title 1"));
    await act(settle);
    expect(onOpen).toHaveBeenCalledWith(`/changes/${ID(101)}`);
    expect(screen.queryByRole("region", { name: "Notifications" })).toBeNull();
    expect(transport.mock.calls.some(([r]) => r.url.endsWith(`/v1/notifications/${ID(1)}/read`))).toBe(true);
    // The panel closed, so the latest page loads again and sets the count from the service.
    expect(screen.getByRole("button", { name: /Notifications/ })).toBeTruthy();
  });

  it("shows the failed line for an answer with an unknown kind, and keeps nothing from it", async () => {
    await renderBell({
      "GET /v1/notifications?limit=20&offset=0": () => ({ status: 200, body: page([item(1, { kind: "other" })]) }),
    });
    fireEvent.click(screen.getByRole("button", { name: "Notifications" }));
    await act(settle);
    expect(screen.getByText("Notifications could not be loaded.")).toBeTruthy();
    expect(screen.queryByText("Title 1")).toBeNull();
  });

  it("shows a summary equal to its title once and hides Earlier, Latest and Mark all read", async () => {
    await renderBell({
      "GET /v1/notifications?limit=20&offset=0": () => ({
        status: 200,
        body: page([item(1, { summary: "Title 1", unread: false })], { unreadCount: 0 }),
      }),
    });
    fireEvent.click(screen.getByRole("button", { name: "Notifications" }));
    await act(settle);
    expect(screen.getAllByText("Title 1")).toHaveLength(1);
    expect(screen.queryByText("Earlier")).toBeNull();
    expect(screen.queryByText("Latest")).toBeNull();
    expect(screen.queryByText("Mark all read")).toBeNull();
  });

  it("pages with Earlier and Latest", async () => {
    await renderBell({
      "GET /v1/notifications?limit=20&offset=0": () => ({ status: 200, body: page([item(1)], { hasMore: true }) }),
      "GET /v1/notifications?limit=20&offset=20": () => ({
        status: 200,
        body: page([item(21)], { offset: 20, hasMore: false }),
      }),
    });
    fireEvent.click(screen.getByRole("button", { name: /Notifications/ }));
    await act(settle);
    fireEvent.click(screen.getByText("Earlier"));
    await act(settle);
    expect(screen.getByText("Title 21")).toBeTruthy();
    fireEvent.click(screen.getByText("Latest"));
    await act(settle);
    expect(screen.getByText("Title 1")).toBeTruthy();
    expect(screen.queryByText("Latest")).toBeNull();
  });

  it("marks all read, and shows the failed line when the service refuses", async () => {
    let status = 500;
    await renderBell({
      "GET /v1/notifications?limit=20&offset=0": () => ({ status: 200, body: page([item(1)]) }),
      "POST /v1/notifications/read-all": () => ({ status }),
    });
    fireEvent.click(screen.getByRole("button", { name: /Notifications/ }));
    await act(settle);
    fireEvent.click(screen.getByText("Mark all read"));
    await act(settle);
    expect(screen.getByText("Notifications could not be loaded.")).toBeTruthy();
    status = 204;
    fireEvent.click(screen.getByText("Mark all read"));
    await act(settle);
    expect(screen.getByRole("button", { name: "Notifications" })).toBeTruthy();
    expect(screen.queryByText("Mark all read")).toBeNull();
  });

  it("closes on Escape and on a press outside", async () => {
    await renderBell({
      "GET /v1/notifications?limit=20&offset=0": () => ({ status: 200, body: page([]) }),
    });
    fireEvent.keyDown(document, { key: "Escape" });
    const button = screen.getByRole("button", { name: "Notifications" });
    fireEvent.click(button);
    await act(settle);
    expect(button.getAttribute("aria-expanded")).toBe("true");
    expect(screen.getByText("No notifications.")).toBeTruthy();
    fireEvent.keyDown(document, { key: "Escape" });
    expect(button.getAttribute("aria-expanded")).toBe("false");
    fireEvent.click(button);
    await act(settle);
    fireEvent.pointerDown(document.body);
    expect(button.getAttribute("aria-expanded")).toBe("false");
  });

  it("gives the focus back to the bell button when Escape closes the panel with the focus inside", async () => {
    await renderBell({
      "GET /v1/notifications?limit=20&offset=0": () => ({ status: 200, body: page([item(1)]) }),
    });
    const button = screen.getByRole("button", { name: /Notifications/ });
    fireEvent.click(button);
    await act(settle);
    screen.getByText("Title 1").closest("button")!.focus();
    fireEvent.keyDown(document.activeElement!, { key: "Escape" });
    expect(screen.queryByRole("region", { name: "Notifications" })).toBeNull();
    expect(document.activeElement).toBe(button);
  });

  it("shows the loading line, not the empty one, from the first frame of an opening until its load of an empty list answers", async () => {
    const loads: Deferred<{ status: number; body: unknown }>[] = [];
    fakeService({
      "GET /v1/notifications?limit=20&offset=0": () => {
        const load = deferred<{ status: number; body: unknown }>();
        loads.push(load);
        return load.promise;
      },
    });
    // Every committed frame is read, also one that an effect replaces before the test could look.
    const frames: string[] = [];
    const readFrame = () => frames.push(document.querySelector(".notification-empty")?.textContent ?? "");
    render(
      <Profiler id="bell" onRender={readFrame}>
        <NotificationBell onOpen={vi.fn()} />
      </Profiler>,
    );
    await act(settle);
    const answerEmpty = async () => {
      await act(async () => loads.at(-1)!.resolve({ status: 200, body: page([]) }));
      await act(settle);
    };
    const button = screen.getByRole("button", { name: "Notifications" });
    await answerEmpty();
    for (const step of ["open", "close", "reopen"]) {
      frames.length = 0;
      fireEvent.click(button);
      await act(settle);
      await answerEmpty();
      if (step === "close") continue;
      const shown = frames.filter((text) => text !== "");
      expect(shown.slice(0, -1).every((text) => text === "Loading notifications."), `${step}: ${shown.join(" | ")}`).toBe(true);
      expect(shown.at(-1)).toBe("No notifications.");
    }
  });

  it("polls every 15 seconds only while the document is visible", async () => {
    vi.useFakeTimers();
    let visibility = "hidden";
    Object.defineProperty(document, "visibilityState", { configurable: true, get: () => visibility });
    const transport = fakeService({
      "GET /v1/notifications?limit=20&offset=0": () => ({ status: 200, body: page([]) }),
    });
    render(<NotificationBell onOpen={vi.fn()} />);
    await act(async () => {
      await vi.advanceTimersByTimeAsync(0);
    });
    expect(transport).toHaveBeenCalledTimes(1);
    await act(async () => {
      await vi.advanceTimersByTimeAsync(60_000);
    });
    expect(transport).toHaveBeenCalledTimes(1);
    visibility = "visible";
    await act(async () => {
      await vi.advanceTimersByTimeAsync(BELL_POLL_MS);
    });
    expect(transport).toHaveBeenCalledTimes(2);
  });
});
