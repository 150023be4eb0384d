import { act, fireEvent, render, screen, waitFor, within } from "@testing-library/react";
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import type { ApiRequestRecord } from "../../../lib/api";
import { OrganizationScopeContext } from "../../../lib/organizationScope";
import { fakeInvoke, fakeService } from "../../../test/fakeShell";
import { installPageBridge } from "../../../lib/shell";
import type { CaptureRecord, MonitoringAttempt } from "../api/records";
import { fakeIntervals, until, visibleDocument } from "../test/service";
import { CaptureHistoryPanel } from "./CaptureHistoryPanel";
import { MonitoringActivityScreen } from "./MonitoringActivityScreen";

const OBS = "33333333-3333-4333-8333-333333333333";
const CHANGE = "44444444-4444-4444-8444-444444444444";

function attempt(fields: Partial<MonitoringAttempt> = {}): MonitoringAttempt {
  return {
    id: "a1",
    url: "https://northwind.example/pricing",
    host: "northwind.example",
    trigger: "scheduled",
    action: "check",
    status: "completed",
    outcome: "unchanged",
    startedAt: "2026-12-01T10:00:00Z",
    finishedAt: "2026-12-01T10:00:02Z",
    durationMs: 1250,
    errorCode: null,
    errorMessage: null,
    observationId: null,
    changeId: null,
    backfilled: false,
    ...fields,
  };
}

function capture(fields: Partial<CaptureRecord> = {}): CaptureRecord {
  return {
    id: "c1",
    kind: "standard",
    occurredAt: "2026-12-01T10:00:00Z",
    status: "completed",
    country: null,
    message: null,
    url: "https://northwind.example/pricing",
    trigger: "manual",
    action: "check",
    outcome: "retained",
    observationId: OBS,
    changeId: null,
    errorCode: null,
    finishedAt: "2026-12-01T10:00:02Z",
    durationMs: 640,
    backfilled: false,
    evidenceAvailable: true,
    ...fields,
  };
}

const query = (request: ApiRequestRecord) => new URL(request.url).searchParams;

beforeEach(() => {
  visibleDocument();
});
afterEach(() => {
  vi.useRealTimers();
});

describe("Monitoring Activity", () => {
  it("shows attempts with their labels, filters from offset 0 and pages by the answer's limit", async () => {
    const transport = fakeService({
      "GET /v1/monitoring/attempts": (request) => {
        const q = query(request);
        const offset = Number(q.get("offset"));
        return {
          status: 200,
          body: {
            attempts:
              q.get("status") === "failed"
                ? []
                : [
                    attempt({ id: `a${offset}`, changeId: CHANGE, observationId: OBS }),
                    attempt({ id: `b${offset}`, trigger: "webhook", action: "baseline", status: "processing", outcome: null, durationMs: 99, backfilled: true, errorMessage: "Slow answer." }),
                  ],
            limit: 25,
            offset,
            hasMore: offset === 0,
          },
        };
      },
    });
    const onOpenChange = vi.fn();
    render(<MonitoringActivityScreen onOpenChange={onOpenChange} />);
    expect(screen.getByText("Loading monitoring activity…")).toBeTruthy();
    const [first, second] = await screen.findAllByRole("listitem");
    expect(first!.querySelector(".attempt-summary")!.textContent).toContain("ScheduledCheckCompletedNo change1.3 s");
    expect(second!.querySelector(".attempt-summary")!.textContent).toContain("ScheduledBaselineProcessingIn progress");
    expect(within(second!).getByText("Slow answer.")).toBeTruthy();
    expect(within(second!).getByText("Earlier manual request")).toBeTruthy();
    fireEvent.click(within(first!).getByRole("link", { name: "View change" }));
    expect(onOpenChange).toHaveBeenCalledWith(CHANGE);
    expect(within(first!).getByRole("link", { name: "https://northwind.example/pricing" })).toBeTruthy();

    fireEvent.click(screen.getByRole("button", { name: "Next" }));
    await until(() => query(transport.mock.calls.at(-1)![0]).get("offset") === "25");
    fireEvent.change(screen.getByLabelText("Status"), { target: { value: "failed" } });
    expect(await screen.findByText("No monitoring executions yet.")).toBeTruthy();
    const last = query(transport.mock.calls.at(-1)![0]);
    expect([...last.keys()]).toEqual(["status", "limit", "offset"]);
    expect(last.get("offset")).toBe("0");
  });

  it("keeps the page under the error line when a load fails", async () => {
    let fail = false;
    fakeService({
      "GET /v1/monitoring/attempts": () =>
        fail ? { status: 500, body: { message: "Database busy." } } : { status: 200, body: { attempts: [attempt()], limit: 25, offset: 0, hasMore: true } },
    });
    render(<MonitoringActivityScreen />);
    await screen.findByRole("listitem");
    fail = true;
    fireEvent.click(screen.getByRole("button", { name: "Next" }));
    expect((await screen.findByRole("alert")).textContent).toBe("Database busy.");
    expect(screen.getAllByRole("listitem")).toHaveLength(1);
  });

  it("starts over on an organisation switch", async () => {
    const transport = fakeService({
      "GET /v1/monitoring/attempts": () => ({ status: 200, body: { attempts: [attempt()], limit: 25, offset: 0, hasMore: false } }),
    });
    const { rerender } = render(
      <OrganizationScopeContext.Provider value="signed-in">
        <MonitoringActivityScreen />
      </OrganizationScopeContext.Provider>,
    );
    await screen.findByRole("listitem");
    fireEvent.change(screen.getByLabelText("Trigger"), { target: { value: "manual" } });
    await until(() => query(transport.mock.calls.at(-1)![0]).get("trigger") === "manual");
    rerender(
      <OrganizationScopeContext.Provider value="organization-1">
        <MonitoringActivityScreen />
      </OrganizationScopeContext.Provider>,
    );
    await until(() => query(transport.mock.calls.at(-1)![0]).get("trigger") === null);
    expect(screen.getByLabelText("Trigger")).toHaveProperty("value", "");
  });
});

describe("Capture History", () => {
  it("polls, filters by kind and country, and offers evidence only where its ids exist", async () => {
    fakeIntervals();
    let captures = [
      capture({ id: "std", changeId: CHANGE }),
      capture({ id: "nobs", observationId: null, evidenceAvailable: true }),
      capture({ id: "geo", kind: "geographic", country: "DE", outcome: "retained", durationMs: 2000, observationId: null }),
      capture({ id: "queued", status: "queued", durationMs: null, evidenceAvailable: false, outcome: null }),
    ];
    const transport = fakeService({
      "GET /v1/monitoring/captures": (request) => {
        const kind = query(request).get("kind");
        return {
          status: 200,
          body: { captures: captures.filter((c) => !kind || c.kind === kind), countries: ["DE", "XX1"], limit: 25, offset: 0, hasMore: false },
        };
      },
    });
    render(<CaptureHistoryPanel subscriptionId="sub-1" url="https://northwind.example/pricing" onClose={() => {}} />);
    const items = await screen.findAllByRole("listitem");
    const byId = (i: number) => items[i]!;
    expect(within(byId(0)).getAllByRole("button").map((b) => b.textContent)).toEqual(["Screenshot", "Rendered text", "HTML", "Extraction"]);
    expect(within(byId(1)).queryByRole("button")).toBeNull();
    expect(byId(2).querySelector(".attempt-summary")!.textContent).toBe(`${byId(2).querySelector("time")!.textContent}GeographicGermanyManualCheckCompleted`);
    expect(byId(3).querySelector(".attempt-summary")!.textContent).not.toContain("In progress");
    expect(screen.getByRole("option", { name: "XX1" })).toBeTruthy();

    // The next poll shows what changed.
    captures = [capture({ id: "new", status: "processing", durationMs: null, outcome: null, evidenceAvailable: false }), ...captures];
    await act(async () => vi.advanceTimersByTime(5000));
    await waitFor(() => expect(screen.getAllByRole("listitem")).toHaveLength(5));
    expect(screen.getAllByRole("listitem")[0]!.textContent).toContain("ProcessingIn progress");

    fireEvent.change(screen.getByLabelText("Show"), { target: { value: "standard" } });
    expect(screen.getByLabelText("Country")).toHaveProperty("disabled", true);
    await until(() => query(transport.mock.calls.at(-1)![0]).get("kind") === "standard");
    await waitFor(() => expect(screen.getAllByRole("listitem")).toHaveLength(4));
    expect(screen.getAllByRole("listitem").some((row) => row.textContent!.includes("Germany"))).toBe(false);
    const params = query(transport.mock.calls.at(-1)![0]);
    expect([...params.keys()]).toEqual(["subscriptionId", "kind", "limit", "offset"]);
  });

  it("shows a failed evidence download in the error line until the next successful poll", async () => {
    fakeIntervals();
    fakeService({
      "GET /v1/monitoring/captures": () => ({ status: 200, body: { captures: [capture()], countries: [], limit: 25, offset: 0, hasMore: false } }),
      [`GET /v1/observations/${OBS}/artifacts/rendered_text`]: () => ({ status: 404, body: { error: "not_found", message: "Gone." } }),
    });
    render(<CaptureHistoryPanel subscriptionId="sub-1" url="u" onClose={() => {}} />);
    fireEvent.click(await screen.findByRole("button", { name: "Rendered text" }));
    expect((await screen.findByRole("alert")).textContent).toBe("Evidence could not be downloaded.");
    expect(screen.queryByLabelText("Country")).toBeNull();
    await act(async () => vi.advanceTimersByTime(5000));
    await waitFor(() => expect(screen.queryByRole("alert")).toBeNull());
  });

  it("saves a capture's rendered text under its capture name", async () => {
    fakeService({
      "GET /v1/monitoring/captures": () => ({ status: 200, body: { captures: [capture()], countries: [], limit: 25, offset: 0, hasMore: false } }),
      [`GET /v1/observations/${OBS}/artifacts/rendered_text`]: () => ({ status: 200, body: "text" }),
    });
    const invoke = fakeInvoke({ save_download: () => "/home/u/Downloads/capture.txt" });
    installPageBridge();
    render(<CaptureHistoryPanel subscriptionId="sub-1" url="u" onClose={() => {}} />);
    fireEvent.click(await screen.findByRole("button", { name: "Rendered text" }));
    await waitFor(() => expect(invoke).toHaveBeenCalledWith("save_download", expect.objectContaining({ filename: "capture.txt" })));
    expect(screen.queryByRole("alert")).toBeNull();
  });

  it.each([
    ["kind", "Show", "geographic", "No captures match these filters."],
    ["nothing", null, null, "No captures yet."],
  ])("an empty page with %s chosen", async (_, label, value, text) => {
    fakeService({
      "GET /v1/monitoring/captures": () => ({ status: 200, body: { captures: [], countries: [], limit: 25, offset: 0, hasMore: false } }),
    });
    render(<CaptureHistoryPanel subscriptionId="sub-1" url="u" onClose={() => {}} />);
    await screen.findByText("No captures yet.");
    if (label && value) fireEvent.change(screen.getByLabelText(label), { target: { value } });
    expect(await screen.findByText(text)).toBeTruthy();
  });
});
