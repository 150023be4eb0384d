import { act, fireEvent, render, screen } from "@testing-library/react";
import { useState } from "react";
import { beforeEach, describe, expect, it, vi } from "vitest";
import { settle } from "../test/deferred";
import { fakeService } from "../test/fakeShell";
import type { SectionProps } from "../lib/sections";
import { SectionRouter } from "./SectionRouter";

const gates = vi.hoisted(() => {
  let open!: () => void;
  const reports = new Promise<void>((resolve) => (open = resolve));
  return { reports, openReports: () => open() };
});

// A help screen with a live search box, as the help center has.
vi.mock("../features/help/section", () => ({
  default: function HelpSection({ search, navigate }: SectionProps) {
    const [text, setText] = useState("");
    return (
      <section>
        <h1>Help & Support</h1>
        <input
          aria-label="Search help"
          value={text}
          onChange={(event) => {
            setText(event.target.value);
            navigate(`/help?q=${encodeURIComponent(event.target.value)}`, "replace");
          }}
        />
        <p>Query {search}</p>
      </section>
    );
  },
}));

vi.mock("../features/reports/section", async () => {
  await gates.reports;
  return { default: () => <h1>Reports arrived</h1> };
});

function Broken(): never {
  throw new Error("bad answer");
}

function renderRouter(path: string, search = "", settings: React.ReactNode = null) {
  const navigate = vi.fn();
  const view = render(<SectionRouter path={path} search={search} navigate={navigate} account={null} settings={settings} />);
  const rerender = (nextPath: string, nextSearch = "", nextSettings: React.ReactNode = settings) =>
    view.rerender(
      <SectionRouter path={nextPath} search={nextSearch} navigate={navigate} account={null} settings={nextSettings} />,
    );
  return { navigate, rerender };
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
    ["/companies", "Companies", "Companies"],
    ["/companies/c1", "Companies", "Company"],
    ["/companies/c1/changes", "Companies", "Changes"],
    ["/watchlists/w1", "Watchlists", "Watchlist"],
    ["/changes", "Changes", "Changes"],
    ["/changes/x", "Changes", "Change"],
    ["/intelligence", "Intelligence", "Intelligence"],
    ["/pages", "Monitored Pages", "Monitored Pages"],
    ["/activity", "Monitoring Activity", "Monitoring Activity"],
    ["/help/what-watchlists-are", "Help & Support", "Help & Support"],
    ["/unknown", "Dashboard", "Dashboard"],
  ])("%s marks %s current and shows %s", async (path, current, heading) => {
    renderRouter(path);
    expect(await screen.findByRole("heading", { name: heading })).toBeTruthy();
    // A screen may carry a button of the same name (a detail's way back); the frame's is the nav button.
    const navButton = screen.getAllByRole("button", { name: current }).find((b) => b.classList.contains("nav-button"));
    expect(navButton?.getAttribute("aria-current")).toBe("page");
  });

  it("shows the loading look while a section's module arrives", async () => {
    renderRouter("/reports");
    await act(settle);
    expect(screen.getByRole("status").textContent).toBe("Loading…");
    expect(screen.getByRole("navigation", { name: "Primary" })).toBeTruthy();
    gates.openReports();
    expect(await screen.findByRole("heading", { name: "Reports arrived" })).toBeTruthy();
    expect(screen.queryByText("Loading…")).toBeNull();
  });

  it("navigates to a section's path", async () => {
    const { navigate } = renderRouter("/app");
    await screen.findByRole("heading", { name: "Dashboard" });
    fireEvent.click(screen.getByRole("button", { name: "Monitoring Activity" }));
    fireEvent.click(screen.getByRole("button", { name: "Dashboard" }));
    expect(navigate.mock.calls).toEqual([["/activity"], ["/app"]]);
  });

  it("keeps the screen and its typed text when only the query changes", async () => {
    const { navigate, rerender } = renderRouter("/help");
    const box = (await screen.findByRole("textbox", { name: "Search help" })) as HTMLInputElement;
    fireEvent.change(box, { target: { value: "pause" } });
    expect(navigate).toHaveBeenLastCalledWith("/help?q=pause", "replace");
    rerender("/help", "?q=pause");
    await act(settle);
    expect(screen.getByText("Query ?q=pause")).toBeTruthy();
    expect((screen.getByRole("textbox", { name: "Search help" }) as HTMLInputElement).value).toBe("pause");
  });

  it("keeps the settings screen's typed text across a tab query", async () => {
    const settings = <input aria-label="Typed" />;
    const { rerender } = renderRouter("/settings", "?tab=account", settings);
    fireEvent.change(screen.getByRole("textbox", { name: "Typed" }), { target: { value: "kept" } });
    rerender("/settings", "?tab=organization");
    expect((screen.getByRole("textbox", { name: "Typed" }) as HTMLInputElement).value).toBe("kept");
  });

  it("keeps the frame when a screen fails, and recovers on the next route", async () => {
    const quiet = vi.spyOn(console, "error").mockImplementation(() => undefined);
    const { rerender } = renderRouter("/settings", "", <Broken />);
    await act(settle);
    expect(screen.getByText("This screen could not be shown.")).toBeTruthy();
    expect(screen.getByRole("navigation", { name: "Primary" })).toBeTruthy();
    rerender("/pages");
    expect(await screen.findByRole("heading", { name: "Monitored Pages" })).toBeTruthy();
    quiet.mockRestore();
  });
});
