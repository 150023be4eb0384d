import { render, screen, waitFor } from "@testing-library/react";
import userEvent from "@testing-library/user-event";
import { describe, expect, it, vi } from "vitest";
import { resetSession } from "../../../lib/api";
import { DashboardSessionCache } from "../api/sessionCache";
import { deferred } from "../../../test/deferred";
import { fakeService, type ServiceAnswer } from "../../../test/fakeShell";
import type { DashboardSummary } from "../api/records";
import { DashboardScreen } from "./DashboardScreen";

const ID = "3f2b9c1e-8a47-4d2b-9e1f-0c6a5b7d8e91";

function summary(title: string): DashboardSummary {
  return {
    generatedAt: "2025-03-10T15:00:00.000Z",
    windowStart: "2025-03-04T00:00:00.000Z",
    offsetMinutes: 0,
    companies: { monitored: 2, addedThisWeek: 1 },
    pages: { monitored: 5 },
    changes: { inWindow: 4, inLast24Hours: 1 },
    intelligence: { inWindow: 0, inLast24Hours: 0 },
    recentChanges: [
      {
        id: ID,
        createdAt: "2025-03-10T13:00:00.000Z",
        canonicalUrl: "https://northwind.example/pricing",
        companies: [],
        facets: ["text"],
        kind: "pricing",
        title,
        beforeText: "$20",
        afterText: "$24",
        beforeCapturedAt: "2025-03-09T10:00:00.000Z",
        afterCapturedAt: "2025-03-10T13:00:00.000Z",
        beforeHttpStatus: 200,
        afterHttpStatus: 200,
        beforeFinalUrl: "https://northwind.example/pricing",
        afterFinalUrl: "https://northwind.example/pricing",
      },
    ],
    companyActivity: [{ id: ID, name: "Northwind", hosts: ["northwind.example"], changes: 1, latestKind: "pricing", trend: [0, 0, 1] }],
    changeTypes: [
      { kind: "pricing", count: 3 },
      { kind: "seo", count: 1 },
    ],
    days: ["2025-03-04", "2025-03-05", "2025-03-06", "2025-03-07", "2025-03-08", "2025-03-09", "2025-03-10"].map((date, i) => ({ date, count: i % 2 })),
  };
}

describe("DashboardScreen", () => {
  it("loads with the browser's offset, draws the view and opens a change", async () => {
    const transport = fakeService({ "GET /v1/dashboard": () => ({ status: 200, body: summary("Price raised") }) });
    const onOpenChange = vi.fn();
    render(<DashboardScreen onOpenChange={onOpenChange} />);
    expect(screen.getByText("Loading dashboard…")).toBeTruthy();
    await userEvent.click(await screen.findByRole("button", { name: "Price raised" }));
    expect(onOpenChange).toHaveBeenCalledWith(ID);
    expect(transport.mock.calls[0]![0].url).toBe(`https://api.example.test/v1/dashboard?offsetMinutes=${new Date().getTimezoneOffset()}`);
    expect(screen.getByRole("group", { name: "$20 to $24" })).toBeTruthy();
    expect(screen.getByRole("img", { name: "4 meaningful changes by type" })).toBeTruthy();
    expect(screen.getByText("75%")).toBeTruthy();
    expect(screen.getByText("1 with changes of 2 monitored")).toBeTruthy();
    expect(screen.getByText("Monitored page: Price raised")).toBeTruthy();
    const bars = [...document.querySelectorAll(".bars .bar")];
    expect(bars.map((bar) => bar.className)).toEqual([...Array(6).fill("bar"), "bar bar-latest"]);
    expect(DashboardSessionCache.dashboardView.get()?.changes[0]!.title).toBe("Price raised");
  });

  it("shows the cached view at once and keeps it, with the error, when the refresh fails", async () => {
    fakeService({ "GET /v1/dashboard": () => ({ status: 200, body: summary("First") }) });
    const first = render(<DashboardScreen onOpenChange={() => {}} />);
    await screen.findByRole("button", { name: "First" });
    first.unmount();

    let answer: { status: number; body?: unknown } = { status: 503, body: { error: "down", message: "Service down." } };
    fakeService({ "GET /v1/dashboard": () => answer });
    render(<DashboardScreen onOpenChange={() => {}} />);
    expect(screen.getByRole("button", { name: "First" })).toBeTruthy();
    expect(await screen.findByText("Service down.")).toBeTruthy();
    expect(screen.getByRole("button", { name: "First" })).toBeTruthy();

    answer = { status: 200, body: summary("Second") };
    await userEvent.click(screen.getByRole("button", { name: "Try again" }));
    await screen.findByRole("button", { name: "Second" });
    expect(screen.queryByText("Service down.")).toBeNull();
  });

  it.each([
    ["an error status without an error body", { status: 500, body: { message: "no code" } }],
    ["an answer that does not match", { status: 200, body: { ...summary("x"), pages: { monitored: 1.5 } } }],
  ])("without a cached view, %s shows the fallback and Try again", async (_, reply) => {
    resetSession();
    fakeService({ "GET /v1/dashboard": () => reply });
    render(<DashboardScreen onOpenChange={() => {}} />);
    expect(await screen.findByText("The dashboard could not be loaded.")).toBeTruthy();
    expect(screen.getByRole("button", { name: "Try again" })).toBeTruthy();
    expect(DashboardSessionCache.dashboardView.get()).toBeUndefined();
  });

  it("empty lists show their sentences", async () => {
    const empty = { ...summary("x"), recentChanges: [], companyActivity: [], changeTypes: [{ kind: "seo", count: 0 }] };
    fakeService({ "GET /v1/dashboard": () => ({ status: 200, body: empty }) });
    render(<DashboardScreen onOpenChange={() => {}} />);
    expect(await screen.findByText("No meaningful changes in the last 7 days.")).toBeTruthy();
    expect(screen.getByText("None monitored")).toBeTruthy();
    expect(screen.getByText("No companies are monitored yet.")).toBeTruthy();
    expect(screen.getAllByText("No changes in the last 7 days.")).toHaveLength(2);
  });

  it("leaving the screen drops its answer: nothing is cached and no error shows", async () => {
    resetSession();
    const answer = deferred<ServiceAnswer>();
    fakeService({ "GET /v1/dashboard": () => answer.promise });
    const view = render(<DashboardScreen onOpenChange={() => {}} />);
    view.unmount();
    answer.resolve({ status: 200, body: summary("Late") });
    await new Promise((resolve) => setTimeout(resolve, 20));
    expect(DashboardSessionCache.dashboardView.get()).toBeUndefined();
  });
});
