import { act, fireEvent, render, screen } from "@testing-library/react";
import { beforeEach, describe, expect, it, vi } from "vitest";
import { settle } from "../test/deferred";
import { fakeService } from "../test/fakeShell";
import { SectionRouter } from "./SectionRouter";

function Broken(): never {
  throw new Error("bad answer");
}

describe("SectionRouter", () => {
  beforeEach(() => {
    fakeService({
      "GET /v1/notifications": () => ({
        status: 200,
        body: { notifications: [], unreadCount: 0, limit: 20, offset: 0, hasMore: false },
      }),
    });
  });

  it.each([
    ["/app", "Dashboard", "Dashboard"],
    ["/companies/c1/changes", "Companies", "Company changes"],
    ["/changes/x", "Changes", "Change"],
    ["/help/what-watchlists-are", "Help & Support", "Help & Support"],
    ["/unknown", "Dashboard", "Dashboard"],
  ])("%s marks %s current and shows %s", async (path, current, heading) => {
    render(<SectionRouter path={path} search="" navigate={vi.fn()} account={null} settings={null} />);
    await act(settle);
    expect(screen.getByRole("button", { name: current }).getAttribute("aria-current")).toBe("page");
    expect(screen.getByRole("heading", { name: heading })).toBeTruthy();
  });

  it("navigates to a section's path", async () => {
    const navigate = vi.fn();
    render(<SectionRouter path="/app" search="" navigate={navigate} account={null} settings={null} />);
    await act(settle);
    fireEvent.click(screen.getByRole("button", { name: "Monitoring Activity" }));
    fireEvent.click(screen.getByRole("button", { name: "Dashboard" }));
    expect(navigate.mock.calls).toEqual([["/activity"], ["/app"]]);
  });

  it("keeps the frame when a screen fails, and recovers on the next route", async () => {
    const quiet = vi.spyOn(console, "error").mockImplementation(() => undefined);
    const { rerender } = render(
      <SectionRouter path="/settings" search="" navigate={vi.fn()} account={null} settings={<Broken />} />,
    );
    await act(settle);
    expect(screen.getByText("This screen could not be shown.")).toBeTruthy();
    expect(screen.getByRole("navigation", { name: "Primary" })).toBeTruthy();
    rerender(<SectionRouter path="/pages" search="" navigate={vi.fn()} account={null} settings={<Broken />} />);
    expect(screen.getByRole("heading", { name: "Monitored Pages" })).toBeTruthy();
    quiet.mockRestore();
  });
});
